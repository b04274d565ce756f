# What a release of the terminal program is made of: the files installed
# beside the program (the man page, the copyright and changelog files), the
# .deb and the source tarball CPack makes, and the release folder that
# gathers them with the browser page and the Windows program, with their
# SHA-256 sums.

# A placeholder until the project has an address of its own: the release
# warns while the address is under a reserved domain (example.org and the
# like). Set it with -DMVQ_PACKAGE_MAINTAINER="Name <address>".
set(MVQ_PACKAGE_MAINTAINER "The Mirvaket Quiz developers <mirvaket-quiz@example.org>"
  CACHE STRING "The .deb's Maintainer field and its changelog's signature")

# The release date is the one CHANGELOG.md gives the version, so that no
# version is packaged before its changes are written down.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md mvq_release_heading
  REGEX "^## ${PROJECT_VERSION} \\([0-9]+-[0-9]+-[0-9]+\\)$")
if(NOT mvq_release_heading MATCHES "\\(([0-9]+-[0-9]+-[0-9]+)\\)")
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## ${PROJECT_VERSION} (YYYY-MM-DD)\"")
endif()
set(MVQ_RELEASE_DATE ${CMAKE_MATCH_1})
# The same date as the changelog's signature wants it ("Fri, 25 Dec 2026
# 12:00:00 +0000"), the weekday by Zeller's congruence (0 is Saturday).
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ ${MVQ_RELEASE_DATE})
set(day ${CMAKE_MATCH_3})
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR year "${CMAKE_MATCH_1}")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR month_index "${month} - 1")
list(GET month_names ${month_index} month_name)
if(month LESS 3)
  math(EXPR month "${month} + 12")
  math(EXPR year "${year} - 1")
endif()
math(EXPR weekday
  "(${day} + (13 * (${month} + 1)) / 5 + ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400) % 7")
set(weekday_names Sat Sun Mon Tue Wed Thu Fri)
list(GET weekday_names ${weekday} weekday_name)
set(MVQ_RELEASE_DATE_RFC2822 "${weekday_name}, ${day} ${month_name} ${CMAKE_MATCH_1} 12:00:00 +0000")

# The time of every file in the .deb and the source tarball (SOURCE_DATE_EPOCH,
# as Debian's reproducible builds have it): the given one, else the same noon
# of the release date, in seconds since 1970 (the days counted from the March
# based year and month above). It comes from the sources alone, so that a
# build of the same sources, from git or from the source tarball, gives the
# same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MVQ_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR days "${era} * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100
    + (153 * (${month} - 3) + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR MVQ_SOURCE_DATE_EPOCH "${days} * 86400 + 43200")
endif()

# Debian's documentation files, compressed as its policy wants them (-n: no
# name or time stamp inside, so that every build gives the same bytes).
set(mvq_doc_dir ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${mvq_doc_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${mvq_doc_dir}/mirvaket-quiz.6.gz ${mvq_doc_dir}/changelog.gz
  COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/docs/mirvaket-quiz.6 > ${mvq_doc_dir}/mirvaket-quiz.6.gz
  COMMAND gzip -n -9 -c ${mvq_doc_dir}/changelog > ${mvq_doc_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/mirvaket-quiz.6 ${mvq_doc_dir}/changelog
  VERBATIM)
add_custom_target(mvq_docs ALL DEPENDS ${mvq_doc_dir}/mirvaket-quiz.6.gz ${mvq_doc_dir}/changelog.gz)

install(FILES ${mvq_doc_dir}/mirvaket-quiz.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${mvq_doc_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mirvaket-quiz)

set(CPACK_PACKAGE_NAME mirvaket-quiz)
set(CPACK_PACKAGE_VENDOR "The Mirvaket Quiz developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ten-question text-mode quiz with a DOS-style line editor")
set(CPACK_PACKAGE_CONTACT ${MVQ_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
# Debian's name of the machine's architecture (amd64 where the processor is
# x86_64).
find_program(MVQ_DPKG dpkg)
if(MVQ_DPKG)
  execute_process(COMMAND ${MVQ_DPKG} --print-architecture
    OUTPUT_VARIABLE mvq_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  set(mvq_deb_arch ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${mvq_deb_arch})
set(MVQ_DEB_FILE mirvaket-quiz_${PROJECT_VERSION}_${mvq_deb_arch}.deb)
set(CPACK_DEBIAN_FILE_NAME ${MVQ_DEB_FILE})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MVQ_PACKAGE_MAINTAINER})
# Debian's dependency fields as dpkg-shlibdeps works them out from the
# libraries the program loads.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Mirvaket Quiz clears the terminal, shows its title and asks ten stored
multiple-choice questions, reading a typed reply to each in a line editor
with the keys of the DOS command line (insert and overwrite mode, word moves,
the key line), and shows the score out of ten. With redirected input and
output it reads its keys from the input and writes its texts as bytes, so
scripts can drive it.")

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME mirvaket-quiz-${PROJECT_VERSION})
# The source tarball holds the sources, without what .gitignore leaves out
# (build folders, caches, compiled Python) and git's own files. (The patterns
# are regular expressions over whole paths, passed to cpack as written here.)
set(CPACK_VERBATIM_VARIABLES ON)
string(REPLACE "." "\\." mvq_source_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
  "^${mvq_source_pattern}/build(/|$)"
  "^${mvq_source_pattern}/\\.git(/|$)"
  "^${mvq_source_pattern}/\\.cache(/|$)"
  "/compile_commands\\.json$"
  "/__pycache__(/|$)")

include(CPack)

# The release folder: the .deb, the source tarball, the browser page's
# single file and the Windows program where their builds are there, and
# SHA256SUMS over them. First the commands the .deb needs are looked for (and
# the maintainer's address); the packages are made so that the same sources
# give the same bytes (make_packages.sh).
set(MVQ_RELEASE_DIR ${CMAKE_BINARY_DIR}/dist)
add_custom_target(release-files
  COMMAND ${CMAKE_COMMAND} -DMAINTAINER=${MVQ_PACKAGE_MAINTAINER}
    -P ${CMAKE_CURRENT_LIST_DIR}/release_needs.cmake
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_packages.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
    ${MVQ_SOURCE_DATE_EPOCH} ${CPACK_SOURCE_PACKAGE_FILE_NAME}
  COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DBUILD=${CMAKE_BINARY_DIR}
    -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${MVQ_RELEASE_DIR}
    -P ${CMAKE_CURRENT_LIST_DIR}/gather.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  USES_TERMINAL
  VERBATIM)
add_dependencies(release-files mirvaket-quiz mvq_docs)

# The packages' own checks: the .deb unpacked into a scratch root and the
# quiz run from there, the tarball's files against git's, the release made
# again from the unpacked tarball (the same bytes; refused without the
# commands the .deb needs), and the README naming the version packaged.
option(MVQ_TEST_PACKAGES "Test the .deb and the source tarball (build the release-files target first)" OFF)
if(MVQ_TEST_PACKAGES)
  enable_testing()
  add_test(NAME deb_installs
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/deb_test.sh
      ${CMAKE_BINARY_DIR}/${MVQ_DEB_FILE}
      ${PROJECT_VERSION} $<TARGET_FILE:mirvaket-quiz>)
  add_test(NAME source_tarball_holds_the_tracked_files
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tarball_test.sh
      ${CMAKE_BINARY_DIR}/${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz ${PROJECT_SOURCE_DIR})
  add_test(NAME release_gives_the_same_bytes_and_needs_its_tools
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/release_test.sh
      ${CMAKE_BINARY_DIR}/${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz ${MVQ_RELEASE_DIR}/SHA256SUMS)
  add_test(NAME readme_names_the_version
    COMMAND grep -q -F "Mirvaket Quiz ${PROJECT_VERSION}" ${PROJECT_SOURCE_DIR}/README.md)
  # Outside a git checkout there is no list of tracked files to compare.
  set_tests_properties(source_tarball_holds_the_tracked_files PROPERTIES SKIP_RETURN_CODE 77)
endif()
