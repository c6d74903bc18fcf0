# Makes a new version in one step: sets it in project(), its one place,
# and adds its entries, dated today, to CHANGELOG.md and debian/changelog,
# each in its own form (the changelogs_in_step test holds the two to each
# other):
#
#   cmake -DVERSION=1.1 -DCHANGE="What changed, in a sentence." -P cmake/new-version.cmake
#
# CHANGE is the entry's one bullet; more go into CHANGELOG.md and, worded
# by packaging/changelog-entry.awk, into debian/changelog.  The manual,
# the read-mes of the Windows and DOS archives, the LSM and every release
# file name take the version from project().
cmake_minimum_required(VERSION 3.20)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
include(${CMAKE_CURRENT_LIST_DIR}/modules/version.cmake)

if(NOT VERSION MATCHES "^[0-9]+(\\.[0-9]+)+$" OR NOT CHANGE)
    message(FATAL_ERROR "usage: cmake -DVERSION=X.Y -DCHANGE=\"text\" -P cmake/new-version.cmake")
endif()
find_program(awk_program awk)
if(NOT awk_program)
    message(FATAL_ERROR "new-version: awk is needed to word debian/changelog's entry")
endif()
project_version(current ${root}/CMakeLists.txt)
file(STRINGS ${root}/CHANGELOG.md headings REGEX "^## ")
foreach(heading IN LISTS headings)
    if(heading MATCHES "^## ([0-9.]+) " AND CMAKE_MATCH_1 VERSION_GREATER_EQUAL VERSION)
        message(FATAL_ERROR "new-version: CHANGELOG.md already has ${CMAKE_MATCH_1}, "
                            "not older than ${VERSION}")
    endif()
endforeach()
string(TIMESTAMP day "%Y-%m-%d" UTC)
string(TIMESTAMP debian_time "%a, %d %b %Y %H:%M:%S +0000" UTC)

# project(): the number after VERSION, whatever the layout around it.
file(READ ${root}/CMakeLists.txt text)
string(REPLACE "." "\\." current_pattern "${current}")
string(REGEX REPLACE "(project\\([^)]*[ \t\r\n]VERSION[ \t\r\n]+)${current_pattern}([ \t\r\n)])"
       "\\1${VERSION}\\2" text "${text}")
file(WRITE ${root}/CMakeLists.txt "${text}")
project_version(written ${root}/CMakeLists.txt)
if(NOT written STREQUAL VERSION)
    message(FATAL_ERROR "new-version: CMakeLists.txt's project() did not take ${VERSION}")
endif()

# CHANGELOG.md: the new entry above the newest.
file(READ ${root}/CHANGELOG.md text)
set(entry "## ${VERSION} - ${day}\n\n- ${CHANGE}\n\n")
string(FIND "${text}" "\n## " newest)
if(newest LESS 0)
    string(APPEND text "\n${entry}")
else()
    math(EXPR newest "${newest} + 1")
    string(SUBSTRING "${text}" 0 ${newest} before)
    string(SUBSTRING "${text}" ${newest} -1 after)
    set(text "${before}${entry}${after}")
endif()
file(WRITE ${root}/CHANGELOG.md "${text}")

# debian/changelog: revision 1 of the version, its bullets as
# packaging/changelog-entry.awk words them from CHANGELOG.md, and the
# distribution, urgency and maintainer of the newest entry.
file(READ ${root}/debian/changelog debian)
if(NOT debian MATCHES "^tarvek \\([^)]*\\) ([^\n]*)\n"
   OR NOT debian MATCHES "\n -- ([^\n]*>)  [^\n]*\n")
    message(FATAL_ERROR "new-version: debian/changelog's newest entry has no header or trailer")
endif()
string(REGEX MATCH "^tarvek \\([^)]*\\) ([^\n]*)\n" header "${debian}")
set(distribution "${CMAKE_MATCH_1}")
string(REGEX MATCH "\n -- ([^\n]*>)  " trailer "${debian}")
set(maintainer "${CMAKE_MATCH_1}")
execute_process(COMMAND ${awk_program} -v v=${VERSION} -f ${root}/packaging/changelog-entry.awk
                        ${root}/CHANGELOG.md
                OUTPUT_VARIABLE bullets RESULT_VARIABLE failed)
if(failed OR NOT bullets)
    message(FATAL_ERROR "new-version: packaging/changelog-entry.awk gave no entry for ${VERSION}")
endif()
file(WRITE ${root}/debian/changelog
     "tarvek (${VERSION}-1) ${distribution}\n\n${bullets}\n -- ${maintainer}  ${debian_time}\n\n${debian}")
message(STATUS "new-version: ${current} -> ${VERSION} in CMakeLists.txt, CHANGELOG.md and debian/changelog")
