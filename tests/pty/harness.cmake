# The pseudo-terminal harness: a pty with libvterm on its master side. Shared
# by the pty end-to-end tests and the terminal benchmark.
if(NOT TARGET mvq_pty_harness)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM IMPORTED_TARGET vterm)
  if(VTERM_FOUND)
    add_library(mvq_pty_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/pty_harness.cpp)
    target_include_directories(mvq_pty_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
    target_link_libraries(mvq_pty_harness PUBLIC PkgConfig::VTERM util)
  else()
    message(WARNING "libvterm not found (install libvterm-dev): no pty tests or terminal benchmark")
  endif()
endif()
