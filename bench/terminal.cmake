# The benchmarks that run the real binary on a pseudo-terminal and read it
# through libvterm, as the pty tests do: the terminal figures, the editor's
# echo and the start-up.
if(NOT TARGET mvq_pty_harness)
  return()
endif()
foreach(bench terminal_bench editor_echo_bench startup_bench)
  mvq_bench(${bench} mvq_pty_harness)
  mvq_runs_binary(${bench})
endforeach()
