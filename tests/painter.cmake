# The painter's tests read its output back through a terminal emulator
# (libvterm): the picture tests and the round trip.
mvq_tests(mvq_painter_tests
  SOURCES
    platform/painter_test.cpp
    platform/painter_round_trip_test.cpp
  LINK mvq_picture)
