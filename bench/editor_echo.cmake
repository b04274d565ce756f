# The editor echo benchmark runs the real binary on a pseudo-terminal and
# reads it through libvterm, as the pty tests do.
if(TARGET editor_echo_bench)
  include(${CMAKE_SOURCE_DIR}/tests/pty/harness.cmake)
  if(TARGET mvq_pty_harness)
    target_link_libraries(editor_echo_bench PRIVATE mvq_pty_harness)
    target_compile_definitions(editor_echo_bench PRIVATE MVQ_BINARY="$<TARGET_FILE:mirvaket-quiz>")
    add_dependencies(editor_echo_bench mirvaket-quiz)
  endif()
endif()
