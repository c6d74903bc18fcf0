# The version lives in one place, the project() call of CMakeLists.txt;
# these read it, and the day CHANGELOG.md gives it, for the scripts that
# cannot ask project() itself: the release, the new-version command and
# shell (cmake/print-version.cmake).

# The version project() declares in the file CMAKELISTS.
function(project_version variable cmakelists)
    file(READ ${cmakelists} text)
    if(NOT text MATCHES "project\\([^)]*[ \t\r\n]VERSION[ \t\r\n]+([0-9]+(\\.[0-9]+)*)[ \t\r\n)]")
        message(FATAL_ERROR "${cmakelists}: no VERSION in project()")
    endif()
    set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The day, as YYYY-MM-DD, of VERSION's entry in the file CHANGELOG
# ("## VERSION - YYYY-MM-DD").
function(changelog_day variable changelog version)
    string(REPLACE "." "\\." version_pattern "${version}")
    file(STRINGS ${changelog} heading REGEX "^## ${version_pattern} - ")
    if(NOT heading MATCHES "^## ${version_pattern} - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
        message(FATAL_ERROR "${changelog} has no entry '## ${version} - YYYY-MM-DD' "
                            "(cmake -DVERSION=${version} -DCHANGE=... -P cmake/new-version.cmake makes one)")
    endif()
    set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
