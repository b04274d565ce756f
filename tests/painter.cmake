# The painter's tests read its output back through a terminal emulator
# (libvterm).
find_package(PkgConfig REQUIRED)
pkg_check_modules(PICTURE_VTERM REQUIRED IMPORTED_TARGET vterm)
add_library(mvq_painter_picture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/platform/terminal_picture.cpp)
target_include_directories(mvq_painter_picture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mvq_painter_picture PUBLIC mvq_platform_posix PkgConfig::PICTURE_VTERM)

mvq_tests(mvq_painter_tests
  SOURCES
    platform/painter_test.cpp
  LINK mvq_painter_picture)
