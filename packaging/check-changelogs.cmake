# Holds debian/changelog to CHANGELOG.md: every version of CHANGELOG.md,
# newest first, has a Debian entry of revision 1 with the same bullets (as
# packaging/changelog-entry.awk words them) and the same day, and the
# newest entry of each is that of the version being built.
#   cmake -DSOURCE=DIR -DVERSION=VERSION -DAWK=awk -P packaging/check-changelogs.cmake
set(failures "")
function(fail text)
    set(failures "${failures}${text}\n" PARENT_SCOPE)
endfunction()

file(STRINGS ${SOURCE}/CHANGELOG.md headings REGEX "^## ")
file(READ ${SOURCE}/debian/changelog debian)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT headings)
    fail("CHANGELOG.md has no entry")
else()
    list(GET headings 0 newest)
    if(NOT newest MATCHES "^## ${version_pattern} ")
        fail("CHANGELOG.md's newest entry is not ${VERSION}: ${newest}")
    endif()
endif()
if(NOT debian MATCHES "^tarvek \\(${version_pattern}-[0-9]+\\) ")
    fail("debian/changelog's newest entry is not a revision of ${VERSION}")
endif()

set(previous -1)
foreach(heading IN LISTS headings)
    if(NOT heading MATCHES "^## ([0-9][0-9.]*) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        fail("CHANGELOG.md: not '## VERSION - YYYY-MM-DD': ${heading}")
        continue()
    endif()
    set(upstream ${CMAKE_MATCH_1})
    math(EXPR month "${CMAKE_MATCH_3} - 1")
    list(GET months ${month} month)
    math(EXPR day "${CMAKE_MATCH_4}")
    set(day "0?${day} ${month} ${CMAKE_MATCH_2}")

    string(FIND "${debian}" "tarvek (${upstream}-1) " at)
    if(at LESS 0)
        fail("debian/changelog has no entry tarvek (${upstream}-1)")
        continue()
    endif()
    if(NOT at GREATER previous)
        fail("debian/changelog: tarvek (${upstream}-1) is not in CHANGELOG.md's order")
    endif()
    set(previous ${at})
    string(SUBSTRING "${debian}" ${at} -1 entry)
    string(FIND "${entry}" "\n" header_end)
    string(FIND "${entry}" "\n -- " trailer)
    if(header_end LESS 0 OR trailer LESS header_end)
        fail("debian/changelog: tarvek (${upstream}-1) has no trailer line")
        continue()
    endif()
    math(EXPR body_start "${header_end} + 1")
    math(EXPR body_length "${trailer} - ${body_start}")
    string(SUBSTRING "${entry}" ${body_start} ${body_length} body)
    string(SUBSTRING "${entry}" ${trailer} -1 trailer_line)
    string(REGEX MATCH "^\n -- [^\n]*" trailer_line "${trailer_line}")

    execute_process(COMMAND ${AWK} -v v=${upstream} -f ${SOURCE}/packaging/changelog-entry.awk
                            ${SOURCE}/CHANGELOG.md
                    OUTPUT_VARIABLE bullets RESULT_VARIABLE awk_failed)
    if(awk_failed)
        message(FATAL_ERROR "${AWK} failed on packaging/changelog-entry.awk")
    endif()
    if(NOT body STREQUAL "\n${bullets}")
        fail("debian/changelog: tarvek (${upstream}-1) should say, between its first and last lines,\n\n${bullets}\nbut says\n${body}")
    endif()
    if(NOT trailer_line MATCHES ">  [A-Z][a-z][a-z], ${day} [0-9][0-9]:")
        fail("debian/changelog: tarvek (${upstream}-1) is not dated as CHANGELOG.md says (${heading}):${trailer_line}")
    endif()
endforeach()

# The first entry names every kind of file the first release ships, by
# the words its users know it by.
# Kills: the 1.0 entry without the Arch packages, the bills of materials or the signature.
file(READ ${SOURCE}/CHANGELOG.md changelog)
string(REGEX REPLACE ".*\n## ([^\n]*)\n" "" first_entry "${changelog}")
foreach(kind "Debian packages" "RPM packages" "Arch Linux packages" "Windows program" "FreeDOS package"
             "bill of materials" "signs it")
    string(FIND "${first_entry}" "${kind}" at)
    if(at LESS 0)
        fail("CHANGELOG.md: the first release's entry does not say: ${kind}")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}(packaging/changelog-entry.awk gives an entry's bullets:"
                        " awk -v v=VERSION -f packaging/changelog-entry.awk CHANGELOG.md)")
endif()
