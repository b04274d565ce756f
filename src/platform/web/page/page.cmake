# The quiz as a web page: a static folder (index.html, mirvaket-quiz.js,
# mirvaket-quiz.wasm) to serve from any static server, and one HTML file with
# everything inside it that opens from disk (file://), where a browser does
# not let a page load its .wasm.
set(page_dir ${CMAKE_CURRENT_LIST_DIR})
find_program(MVQ_NODE node REQUIRED)
set(site_dir ${CMAKE_BINARY_DIR}/site)

add_library(mvq_platform_browser STATIC ${CMAKE_SOURCE_DIR}/src/platform/web/browser_page.cpp)
target_link_libraries(mvq_platform_browser PUBLIC mvq_platform_web)

# The constants that the page's script shares with the program, written from
# the program's header before page.js, which reads them.
set(page_constants_header ${CMAKE_SOURCE_DIR}/src/platform/web/page_constants.h)
set(page_constants_js ${CMAKE_CURRENT_BINARY_DIR}/page_constants.js)
add_custom_command(
  OUTPUT ${page_constants_js}
  COMMAND ${MVQ_NODE} ${page_dir}/constants.cjs ${page_constants_header} ${page_constants_js}
  DEPENDS ${page_dir}/constants.cjs ${page_constants_header})
add_custom_target(mvq_page_constants DEPENDS ${page_constants_js})

# The waits for a key and the exit prompt's pause suspend the program
# (Asyncify) until the page's promise settles. Each --pre-js is one SHELL:
# option, since CMake drops an option that is repeated.
set(page_link_options
    --no-entry
    "SHELL:--pre-js \"${page_constants_js}\""
    "SHELL:--pre-js \"${page_dir}/page.js\""
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=16384
    -sEXPORTED_FUNCTIONS=_mvqRun,_mvqKeyDoesNothing
    -sEXPORTED_RUNTIME_METHODS=ccall
    -sENVIRONMENT=web
    -sFILESYSTEM=0
    -sMALLOC=emmalloc
    -sTOTAL_STACK=1048576
    -sINITIAL_MEMORY=4194304
    -sTEXTDECODER=2)

# Asyncify instruments only the functions that can be on the stack in a
# wait (suspending_calls.cjs), found in two links of the same program with
# its names: one unoptimised, whose calls are followed, and one optimised as
# the page's program is, whose functions are the ones left to name. Each
# instruments mvqRun alone (any function would do).
find_program(MVQ_WASM_DIS wasm-dis REQUIRED)
set(suspending_dir ${CMAKE_CURRENT_BINARY_DIR}/suspending)
file(WRITE ${suspending_dir}/entry.txt "mvqRun\n")
# The three links share one compile of the program's entry.
add_library(mvq_page_main OBJECT ${CMAKE_SOURCE_DIR}/src/web_main.cpp)
target_link_libraries(mvq_page_main PUBLIC mvq_frame mvq_platform_browser)
foreach(variant unoptimised optimised)
  add_executable(mvq_page_${variant} $<TARGET_OBJECTS:mvq_page_main>)
  target_link_libraries(mvq_page_${variant} PRIVATE mvq_page_main)
  target_link_options(mvq_page_${variant} PRIVATE ${page_link_options} --profiling-funcs
                      -sASYNCIFY_ONLY=@${suspending_dir}/entry.txt)
  add_dependencies(mvq_page_${variant} mvq_page_constants)
  set_target_properties(mvq_page_${variant} PROPERTIES OUTPUT_NAME ${variant}
                                                       RUNTIME_OUTPUT_DIRECTORY ${suspending_dir})
endforeach()
# The last optimisation level given wins.
target_link_options(mvq_page_unoptimised PRIVATE -O0)
set(suspending_list ${suspending_dir}/suspending.txt)
add_custom_command(
  OUTPUT ${suspending_list}
  COMMAND ${MVQ_WASM_DIS} ${suspending_dir}/unoptimised.wasm -o ${suspending_dir}/unoptimised.wat
  COMMAND ${MVQ_WASM_DIS} ${suspending_dir}/optimised.wasm -o ${suspending_dir}/optimised.wat
  COMMAND ${MVQ_NODE} ${page_dir}/suspending_calls.cjs ${suspending_dir}/unoptimised.wat
          ${suspending_dir}/optimised.wat ${suspending_list}
  DEPENDS mvq_page_unoptimised mvq_page_optimised ${page_dir}/suspending_calls.cjs)
add_custom_target(mvq_page_suspending DEPENDS ${suspending_list})

add_executable(mvq_page $<TARGET_OBJECTS:mvq_page_main>)
target_link_libraries(mvq_page PRIVATE mvq_page_main)
target_link_options(mvq_page PRIVATE ${page_link_options} -sASYNCIFY_ONLY=@${suspending_list})
add_dependencies(mvq_page mvq_page_constants mvq_page_suspending)
set_target_properties(mvq_page PROPERTIES LINK_DEPENDS "${page_constants_js};${page_dir}/page.js;${suspending_list}"
                                          OUTPUT_NAME mirvaket-quiz RUNTIME_OUTPUT_DIRECTORY ${site_dir})

add_custom_command(
  OUTPUT ${site_dir}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${page_dir}/index.html ${site_dir}/index.html
  DEPENDS ${page_dir}/index.html)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/mirvaket-quiz.html
  COMMAND ${MVQ_NODE} ${page_dir}/single_file.cjs ${page_dir}/index.html $<TARGET_FILE:mvq_page>
          ${site_dir}/mirvaket-quiz.wasm ${CMAKE_BINARY_DIR}/mirvaket-quiz.html
  DEPENDS ${page_dir}/index.html ${page_dir}/single_file.cjs mvq_page)
add_custom_target(mvq_site ALL DEPENDS ${site_dir}/index.html ${CMAKE_BINARY_DIR}/mirvaket-quiz.html
                                       mvq_page)
