# Where the project lives and where a fault is reported, one fact each.
# Empty while there is no public address: then no document gives a link
# or a place to report to, and none promises one.  A release for the
# public sets both first (docs/RELEASING.md).  The build takes the
# homepage as project()'s HOMEPAGE_URL; the .deb's Homepage, the RPM's
# URL, the LSM's Primary-site, the manual, README.md and every read-me
# follow them.  Run as a script, this prints one:
#
#   cmake -DPRINT=homepage|bugs -P cmake/modules/contact.cmake

set(tarvek_homepage "")
set(tarvek_bug_address "")
# The fingerprint of the OpenPGP key that signs each release's SHA256SUMS
# (cmake -DSIGNING_KEY=... -P cmake/release.cmake): a release signed by
# another key stops (cmake/release/signature.cmake).  A signed release's
# read-mes print the fingerprint read from the key that signed it.  Empty
# while the project has no key.
set(tarvek_signing_fingerprint "")

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED PRINT)
    if(PRINT STREQUAL "homepage")
        set(value "${tarvek_homepage}")
    elseif(PRINT STREQUAL "bugs")
        set(value "${tarvek_bug_address}")
    else()
        message(FATAL_ERROR "cmake/modules/contact.cmake: PRINT is homepage or bugs")
    endif()
    # message() writes to standard error; echo, to standard output.
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${value}")
endif()
