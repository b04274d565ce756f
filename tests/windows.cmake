# The Windows build's own tests, under wine: the console's key records, and
# the program itself in a console and with redirected streams.
mvq_tests(mvq_platform_windows_tests
  SOURCES platform/windows/key_map_test.cpp
  LINK mvq_platform_windows)

# The console test bed: the .exe typed into and read back in a console, and
# the platform contract on the side itself in that console.
add_executable(mvq_windows_console_tests
  windows/console_bed.cpp
  windows/console_test.cpp
  windows/echo_bench.cpp
  windows/fault_test.cpp
  windows/windows_contract_test.cpp)
target_include_directories(mvq_windows_console_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mvq_windows_console_tests PRIVATE mvq_platform_windows GTest::gtest GTest::gmock)
target_compile_definitions(mvq_windows_console_tests PRIVATE
                           MVQ_BINARY="$<TARGET_FILE:mirvaket-quiz>")
add_dependencies(mvq_windows_console_tests mirvaket-quiz)
mvq_discover_tests(mvq_windows_console_tests LABELS e2e)

# The redirected end-to-end cases against the .exe: the same bytes as the
# native program's.
add_executable(mvq_windows_e2e_tests e2e/redirected_test.cpp)
target_include_directories(mvq_windows_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mvq_windows_e2e_tests PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(mvq_windows_e2e_tests PRIVATE MVQ_BINARY="$<TARGET_FILE:mirvaket-quiz>")
add_dependencies(mvq_windows_e2e_tests mirvaket-quiz)
mvq_discover_tests(mvq_windows_e2e_tests LABELS e2e)
