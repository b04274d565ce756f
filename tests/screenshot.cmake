# The program that draws the README's picture of the quiz from the cells the
# pty harness reads back: `cmake --build <dir> --target screenshot`.
if(NOT TARGET mvq_pty_harness)
  return()
endif()
add_executable(mvq_screenshot ${PROJECT_SOURCE_DIR}/tools/screenshot.cpp)
target_link_libraries(mvq_screenshot PRIVATE mvq_pty_harness)
add_custom_target(screenshot
  COMMAND mvq_screenshot $<TARGET_FILE:mirvaket-quiz> ${PROJECT_SOURCE_DIR}/docs/screenshot.svg
  DEPENDS mvq_screenshot mirvaket-quiz
  COMMENT "Drawing docs/screenshot.svg from the quiz on a pseudo-terminal")

# The checked-in picture must be what the quiz draws now.
add_test(NAME screenshot_is_current
  COMMAND sh -c "'$<TARGET_FILE:mvq_screenshot>' '$<TARGET_FILE:mirvaket-quiz>' \"$TMPDIR/mvq-shot-$$.svg\" && cmp \"$TMPDIR/mvq-shot-$$.svg\" '${PROJECT_SOURCE_DIR}/docs/screenshot.svg'; status=$?; rm -f \"$TMPDIR/mvq-shot-$$.svg\"; exit $status")
set_tests_properties(screenshot_is_current PROPERTIES LABELS e2e ENVIRONMENT "TMPDIR=/tmp")
