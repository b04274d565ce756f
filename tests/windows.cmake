# The Windows build's own tests, under wine: the console's key records, and
# the program itself in a console and with redirected streams.
mvq_tests(mvq_platform_windows_tests
  SOURCES platform/windows/key_map_test.cpp
  LINK mvq_console mvq_platform_windows)
mvq_reads_documents(mvq_platform_windows_tests)

# The console test bed: the .exe typed into and read back in a console, and
# the platform and input contracts on the side itself in that console.
mvq_binary_tests(mvq_windows_console_tests OWN_MAIN
  SOURCES
    windows/console_bed.cpp
    windows/console_test.cpp
    windows/echo_bench.cpp
    windows/fault_test.cpp
    windows/windows_contract_test.cpp
    windows/windows_input_contract_test.cpp
  LINK mvq_console mvq_platform_windows)

# The redirected end-to-end cases against the .exe: the same bytes as the
# native program's.
mvq_binary_tests(mvq_windows_e2e_tests
  SOURCES e2e/redirected_test.cpp)
