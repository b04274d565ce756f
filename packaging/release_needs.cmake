# What the release's .deb needs before CPack makes it: `file`, with which
# CPack finds the programs among the packaged files, and dpkg-shlibdeps
# (Debian's dpkg-dev), which works out the Depends field from the libraries
# they load; without it CPack would make a .deb that depends on nothing. And
# a warning while the maintainer's address is a placeholder.
#   cmake -DMAINTAINER="Name <address>" -P release_needs.cmake
set(missing)
foreach(entry IN ITEMS "file|file" "dpkg-shlibdeps|dpkg-dev")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 command)
  list(GET entry 1 package)
  find_program(found_${command} ${command} NO_CACHE)
  if(NOT found_${command})
    list(APPEND missing "${command} (Debian's package ${package})")
    list(APPEND packages ${package})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  list(JOIN packages " " packages)
  message(FATAL_ERROR "release: the .deb needs ${missing}: "
    "apt-get install ${packages}, or run tools/release, which installs them")
endif()

# The reserved domains of examples and tests (RFC 2606, RFC 6761).
if(NOT MAINTAINER MATCHES "<[^<>@ ]+@[^<>@ ]+>"
    OR MAINTAINER MATCHES "@([^>]*\\.)?(example\\.(com|net|org)|example|invalid|test|localhost)>")
  message(WARNING "release: the .deb's Maintainer is \"${MAINTAINER}\", a placeholder, "
    "which the package names as the address for its faults; set the project's "
    "with -DMVQ_PACKAGE_MAINTAINER=\"Name <address>\" at configure time.")
endif()
