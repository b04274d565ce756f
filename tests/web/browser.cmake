# The page in real browsers, Debian's Chromium and Firefox ESR, driven
# headless by puppeteer-core, whose version the lockfile pins. npm installs it
# into the build folder; Firefox ESR is installed here when it is missing.
find_program(MVQ_NPM npm REQUIRED)
find_program(MVQ_NODE node REQUIRED)
set(MVQ_CHROMIUM /usr/bin/chromium CACHE FILEPATH "The Chromium that the browser tests drive")
set(MVQ_FIREFOX /usr/bin/firefox-esr CACHE FILEPATH "The Firefox that the browser tests drive")

if(NOT EXISTS ${MVQ_FIREFOX} AND MVQ_FIREFOX STREQUAL /usr/bin/firefox-esr)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/tools/install-packages --for "the browser tests" firefox-esr
    RESULT_VARIABLE installed)
  if(NOT installed EQUAL 0)
    message(WARNING "firefox-esr could not be installed: the Firefox suite will fail")
  endif()
endif()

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

# The same suite in each browser, its files one after the other.
foreach(browser chromium firefox)
  add_test(NAME browser_suite_${browser}
           COMMAND ${MVQ_NODE} --test --test-concurrency=1 ${CMAKE_CURRENT_LIST_DIR}/quiz.test.cjs
                   ${CMAKE_CURRENT_LIST_DIR}/page.test.cjs ${CMAKE_CURRENT_LIST_DIR}/every_user.test.cjs)
  set_tests_properties(
    browser_suite_${browser}
    PROPERTIES LABELS browser
               TIMEOUT 600
               ENVIRONMENT
               "NODE_PATH=${npm_dir}/node_modules;MVQ_BROWSER=${browser};MVQ_CHROMIUM=${MVQ_CHROMIUM};MVQ_FIREFOX=${MVQ_FIREFOX};MVQ_SITE=${CMAKE_BINARY_DIR}/site;MVQ_SINGLE_PAGE=${CMAKE_BINARY_DIR}/mirvaket-quiz.html;MVQ_MESSAGE_TEXTS=${mvq_message_texts}"
  )
endforeach()
# The picture of the README is Chromium's.
set_property(TEST browser_suite_chromium APPEND PROPERTY ENVIRONMENT
                                                         "MVQ_PICTURE=${CMAKE_BINARY_DIR}/quiz-in-browser.png")

# The README's picture of the quiz, as each browser draws it.
foreach(browser chromium firefox)
  add_test(NAME readme_picture_${browser} COMMAND ${MVQ_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/readme_picture.test.cjs)
  set_tests_properties(
    readme_picture_${browser}
    PROPERTIES LABELS browser
               TIMEOUT 120
               ENVIRONMENT
               "NODE_PATH=${npm_dir}/node_modules;MVQ_BROWSER=${browser};MVQ_CHROMIUM=${MVQ_CHROMIUM};MVQ_FIREFOX=${MVQ_FIREFOX};MVQ_README_PICTURE=${PROJECT_SOURCE_DIR}/docs/screenshot.svg;MVQ_README_SCREEN=${PROJECT_SOURCE_DIR}/docs/screenshot.txt"
  )
endforeach()
