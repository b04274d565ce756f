# The page in a real Chromium (Debian's), driven headless by puppeteer-core,
# whose version the lockfile pins. npm installs it into the build folder.
find_program(MVQ_NPM npm REQUIRED)
find_program(MVQ_NODE node REQUIRED)
set(MVQ_CHROMIUM /usr/bin/chromium CACHE FILEPATH "The Chromium that the browser tests drive")

set(npm_dir ${CMAKE_BINARY_DIR}/npm)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package.json ${npm_dir}/package.json COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package-lock.json ${npm_dir}/package-lock.json COPYONLY)
add_custom_command(
  OUTPUT ${npm_dir}/node_modules/.package-lock.json
  COMMAND ${MVQ_NPM} ci --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${npm_dir}
  DEPENDS ${npm_dir}/package-lock.json
  COMMENT "npm ci: puppeteer-core for the browser tests")
add_custom_target(mvq_browser_test_packages ALL DEPENDS ${npm_dir}/node_modules/.package-lock.json)

add_test(NAME browser_suite COMMAND ${MVQ_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/quiz.test.cjs)
set_tests_properties(
  browser_suite
  PROPERTIES LABELS browser
             TIMEOUT 300
             ENVIRONMENT
             "NODE_PATH=${npm_dir}/node_modules;MVQ_CHROMIUM=${MVQ_CHROMIUM};MVQ_SITE=${CMAKE_BINARY_DIR}/site;MVQ_SINGLE_PAGE=${CMAKE_BINARY_DIR}/mirvaket-quiz.html;MVQ_PICTURE=${CMAKE_BINARY_DIR}/quiz-in-browser.png"
)

# The README's picture of the quiz, as Chromium draws it.
add_test(NAME readme_picture COMMAND ${MVQ_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/readme_picture.test.cjs)
set_tests_properties(
  readme_picture
  PROPERTIES LABELS browser
             TIMEOUT 120
             ENVIRONMENT
             "NODE_PATH=${npm_dir}/node_modules;MVQ_CHROMIUM=${MVQ_CHROMIUM};MVQ_README_PICTURE=${PROJECT_SOURCE_DIR}/docs/screenshot.svg;MVQ_README_SCREEN=${PROJECT_SOURCE_DIR}/docs/screenshot.txt"
)
