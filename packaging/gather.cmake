# Gathers the release's files into OUT and writes SHA256SUMS over them:
# the .deb (refused when it depends on nothing) and the source tarball from
# BUILD, and, where their builds are there, the browser page's single file
# (build/web) and the Windows program (build/windows, stripped), named with
# the VERSION.
#   cmake -DVERSION=... -DBUILD=... -DSOURCE=... -DOUT=... -P gather.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(GLOB packages ${BUILD}/mirvaket-quiz_${VERSION}_*.deb)
list(APPEND packages ${BUILD}/mirvaket-quiz-${VERSION}.tar.gz)
set(names)
foreach(file IN LISTS packages)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "release: ${file} was not made")
  endif()
  get_filename_component(name ${file} NAME)
  # A .deb whose Depends field is empty would install where its libraries
  # are missing; dpkg-shlibdeps fills it in when it finds them.
  if(name MATCHES "\\.deb$")
    execute_process(COMMAND dpkg-deb --field ${file} Depends
      OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(depends STREQUAL "")
      message(FATAL_ERROR "release: ${name} has no Depends field (dpkg-shlibdeps found no libraries)")
    endif()
  endif()
  file(COPY_FILE ${file} ${OUT}/${name})
  list(APPEND names ${name})
endforeach()

# The files of other builds: their place, and the name they get here.
set(others
  "${SOURCE}/build/web/mirvaket-quiz.html|mirvaket-quiz-${VERSION}.html"
  "${SOURCE}/build/windows/mirvaket-quiz.exe|mirvaket-quiz-${VERSION}.exe")
foreach(entry IN LISTS others)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  list(GET entry 1 name)
  if(EXISTS ${file})
    file(COPY_FILE ${file} ${OUT}/${name})
    # The Windows program without its symbols (a third of its size), where
    # the cross toolchain's strip is there.
    find_program(mingw_strip x86_64-w64-mingw32-strip)
    if(name MATCHES "\\.exe$" AND mingw_strip)
      execute_process(COMMAND ${mingw_strip} ${OUT}/${name} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    list(APPEND names ${name})
  else()
    message(STATUS "release: no ${file}; left out")
  endif()
endforeach()

set(sums "")
foreach(name IN LISTS names)
  file(SHA256 ${OUT}/${name} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${OUT}/SHA256SUMS "${sums}")
message(STATUS "release: ${OUT}")
foreach(name IN LISTS names)
  message(STATUS "  ${name}")
endforeach()
