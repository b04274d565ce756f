# The Windows build's own tests, under wine: the console's key records, and
# the program itself in a console and with redirected streams.
mvq_tests(mvq_platform_windows_tests
  SOURCES platform/windows/key_map_test.cpp
  LINK mvq_platform_windows)
