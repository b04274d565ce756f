# End-to-end tests of the real binary on a pseudo-terminal, read back through
# a real terminal emulator (libvterm).

mvq_binary_tests(mvq_pty_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pty/editor_keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pty/hostile_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pty/hostile_terminal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pty/pty_harness_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pty/terminal_answers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pty/terminal_e2e_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pty/terminal_situations_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pty/transcript_test.cpp
  LINK mvq_pty_harness)
# The generated locales, where they could be made; the tests that type in
# them are skipped without.
if(TARGET mvq_test_locales)
  add_dependencies(mvq_pty_tests mvq_test_locales)
  target_compile_definitions(mvq_pty_tests PRIVATE MVQ_TEST_LOCALES="${MVQ_TEST_LOCALES}")
else()
  target_compile_definitions(mvq_pty_tests PRIVATE MVQ_TEST_LOCALES="")
endif()

# The platform and input contracts on the POSIX side, on a pseudo-terminal.
add_executable(mvq_posix_contract_tests
  ${CMAKE_CURRENT_LIST_DIR}/platform/contract/posix_contract_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/contract/posix_input_contract_test.cpp)
target_include_directories(mvq_posix_contract_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mvq_posix_contract_tests PRIVATE mvq_pty_harness mvq_console mvq_platform_posix
                                                       GTest::gtest GTest::gtest_main)
mvq_discover_tests(mvq_posix_contract_tests LABELS e2e)

# The end's give-back by the undo stack, on a pseudo-terminal.
add_executable(mvq_posix_give_back_tests ${CMAKE_CURRENT_LIST_DIR}/pty/give_back_test.cpp)
target_include_directories(mvq_posix_give_back_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mvq_posix_give_back_tests PRIVATE mvq_pty_harness mvq_platform_posix
                                                        GTest::gtest GTest::gtest_main)
mvq_discover_tests(mvq_posix_give_back_tests LABELS e2e)
