# End-to-end tests of the real binary on a pseudo-terminal, read back through
# a real terminal emulator (libvterm).
if(NOT TARGET mvq_pty_harness)
  return()
endif()

add_executable(mvq_pty_tests
  ${CMAKE_CURRENT_LIST_DIR}/pty/editor_keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty/hostile_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty/hostile_terminal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty/terminal_answers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty/terminal_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty/terminal_situations_test.cpp)
target_include_directories(mvq_pty_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mvq_pty_tests PRIVATE mvq_pty_harness GTest::gtest GTest::gmock
                                            GTest::gtest_main)
target_compile_definitions(mvq_pty_tests PRIVATE MVQ_BINARY="$<TARGET_FILE:mirvaket-quiz>")
add_dependencies(mvq_pty_tests mirvaket-quiz)
# The generated locales, where they could be made; the tests that type in
# them are skipped without.
if(TARGET mvq_test_locales)
  add_dependencies(mvq_pty_tests mvq_test_locales)
  target_compile_definitions(mvq_pty_tests PRIVATE MVQ_TEST_LOCALES="${MVQ_TEST_LOCALES}")
else()
  target_compile_definitions(mvq_pty_tests PRIVATE MVQ_TEST_LOCALES="")
endif()
mvq_discover_tests(mvq_pty_tests LABELS e2e)

# The platform contract on the POSIX side, on a pseudo-terminal.
add_executable(mvq_posix_contract_tests
  ${CMAKE_CURRENT_LIST_DIR}/platform/contract/posix_contract_test.cpp)
target_include_directories(mvq_posix_contract_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mvq_posix_contract_tests PRIVATE mvq_pty_harness mvq_platform_posix
                                                       GTest::gtest GTest::gtest_main)
mvq_discover_tests(mvq_posix_contract_tests LABELS e2e)
