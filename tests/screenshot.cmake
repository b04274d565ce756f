# The program that draws the README's picture of the quiz from the cells the
# pty harness reads back, and writes the screen it shows as text beside it:
# `cmake --build <dir> --target screenshot`.
add_executable(mvq_screenshot ${PROJECT_SOURCE_DIR}/tools/screenshot.cpp)
target_link_libraries(mvq_screenshot PRIVATE mvq_pty_harness)
add_custom_target(screenshot
  COMMAND mvq_screenshot $<TARGET_FILE:mirvaket-quiz> ${PROJECT_SOURCE_DIR}/docs/screenshot.svg
    ${PROJECT_SOURCE_DIR}/docs/screenshot.txt
  DEPENDS mvq_screenshot mirvaket-quiz
  COMMENT "Drawing docs/screenshot.svg and docs/screenshot.txt from the quiz on a pseudo-terminal")

# The checked-in picture and its screen must be what the quiz draws now (the
# browser suite checks that Chromium shows that screen in the picture).
add_test(NAME screenshot_is_current
  COMMAND sh -c "shot=\"$TMPDIR/mvq-shot-$$\"; '$<TARGET_FILE:mvq_screenshot>' '$<TARGET_FILE:mirvaket-quiz>' \"$shot.svg\" \"$shot.txt\" && cmp \"$shot.svg\" '${PROJECT_SOURCE_DIR}/docs/screenshot.svg' && cmp \"$shot.txt\" '${PROJECT_SOURCE_DIR}/docs/screenshot.txt'; status=$?; rm -f \"$shot.svg\" \"$shot.txt\"; exit $status")
set_tests_properties(screenshot_is_current PROPERTIES LABELS e2e ENVIRONMENT "TMPDIR=/tmp")
