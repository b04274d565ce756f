# The check of formatSingle over all 2^32 single-precision bit patterns
# against an independent big-integer reference. It takes minutes on all
# cores, so it is registered only in the build that asks for it
# (MVQ_EXHAUSTIVE, set by the "exhaustive" presets) and carries the label
# "exhaustive":
#   cmake --preset exhaustive && cmake --build --preset exhaustive && ctest --preset exhaustive
if(NOT MVQ_EXHAUSTIVE)
  return()
endif()
find_package(Threads REQUIRED)

add_executable(mvq_number_format_exhaustive
  ${CMAKE_CURRENT_SOURCE_DIR}/console/exhaustive/number_format_exhaustive.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/console/exhaustive/reference_format.cpp)
target_include_directories(mvq_number_format_exhaustive PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mvq_number_format_exhaustive PRIVATE mvq_console Threads::Threads)
# The reference does billions of big-integer conversions: optimise it in
# every build type.
target_compile_options(mvq_number_format_exhaustive PRIVATE -O2)

add_test(NAME number_format_exhaustive COMMAND mvq_number_format_exhaustive)
set_tests_properties(number_format_exhaustive PROPERTIES
  LABELS exhaustive
  RUN_SERIAL TRUE
  TIMEOUT 3600)
