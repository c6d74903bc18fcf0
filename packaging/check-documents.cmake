# Makes every read-me of the release as the release makes it, unsigned and
# signed, in WORK, and holds each to what its release holds, from its
# command blocks (the lines four blanks in, under a heading) alone:
# - unsigned, no block gives a gpg or gpgv command (the release has no
#   signature to check);
# - signed, "Checking the signature" gives gpgv the binary key,
#   tarvek-signing-key.gpg, and shows the fingerprint it was made with;
# - no read-me is longer than its reader's page: 100 lines on Linux, 150
#   for Windows and DOS, whose read-mes explain the messages;
# - a Windows or DOS read-me gives a PowerShell command only after
#   PowerShell's prompt (PS C:\...>), never where cmd would take it;
# - docs/RELEASING.md names the CMake version cmake/release.cmake needs.
#   cmake -DSOURCE=DIR -DWORK=DIR -P packaging/check-documents.cmake
#   cmake -DSOURCE=DIR -DPRINT=KIND -P packaging/check-documents.cmake
# prints what the package KIND carries (debian or install), one a line.
cmake_minimum_required(VERSION 3.20)
include(${SOURCE}/cmake/release/common.cmake)
include(${SOURCE}/cmake/release/contents.cmake)

release_debian_contents(release_contents_debian ${SOURCE})
set(release_contents_install bin/tarvek share/man/man1/tarvek.1)
if(DEFINED PRINT)
    # As dpkg-deb lists them, without the leading /.
    string(REGEX REPLACE "(^|;)/" "\\1" files "${release_contents_${PRINT}}")
    string(REPLACE ";" "\n" files "${files}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${files}")
    return()
endif()

set(failures "")
# The blocks of the made read-me FILE, one item each, its lines joined by
# \1 ("sections" holds each block's heading).
function(command_blocks variable file)
    file(STRINGS ${file} lines)
    set(blocks "")
    set(block "")
    set(heading "")
    set(previous "")
    foreach(line IN LISTS lines)
        string(REPLACE "\r" "" line "${line}")
        if(line MATCHES "^    (.*)")
            string(APPEND block "[${heading}] ${CMAKE_MATCH_1}\n")
        else()
            if(NOT block STREQUAL "")
                list(APPEND blocks "${block}")
            endif()
            set(block "")
            if(line MATCHES "^-+$" AND NOT previous STREQUAL "")
                set(heading "${previous}")
            endif()
        endif()
        set(previous "${line}")
    endforeach()
    list(APPEND blocks "${block}")
    list(LENGTH lines count)
    set(${variable} "${blocks}" PARENT_SCOPE)
    set(${variable}_lines ${count} PARENT_SCOPE)
endfunction()

set(version 1.0)
set(machine linux-x86_64)
set(processor x86_64)
set(package tarvek-1.0-1.x86_64.rpm)
set(arch_package tarvek-1.0-1-x86_64.pkg.tar.zst)
set(release 1)
set(windows 64-bit)
set(fingerprint_given 0123456789ABCDEF0123456789ABCDEF01234567)
foreach(signed FALSE TRUE)
    set(TARVEK_SIGNED ${signed})
    set(TARVEK_FINGERPRINT "")
    if(signed)
        set(TARVEK_FINGERPRINT ${fingerprint_given})
    endif()
    foreach(readme linux/README:linux:100 rpm/README:linux:100 arch/README:linux:100
                   windows/README.txt:windows:150 dos/README.TXT:dos:150)
        string(REPLACE ":" ";" readme "${readme}")
        list(GET readme 0 name)
        list(GET readme 1 terms)
        list(GET readme 2 most)
        set(made ${WORK}/${signed}/${name})
        readme_text_lf(${SOURCE}/packaging/${name}.in ${made} ${version} ${terms})
        command_blocks(blocks ${made})
        if(blocks_lines GREATER most)
            string(APPEND failures "${name}: ${blocks_lines} lines, more than ${most}\n")
        endif()
        set(gpgv_keyring "")
        set(fingerprint_shown "")
        foreach(block IN LISTS blocks)
            if(NOT signed AND block MATCHES "\\] gpgv? ")
                string(APPEND failures "${name}, unsigned: a block checks a signature the release does not have:\n${block}")
            endif()
            # A PowerShell command stands after PowerShell's prompt, PS.
            if(terms MATCHES "windows|dos" AND block MATCHES "(^|\n)\\[[^]\n]*\\] [A-Z][a-z]+-[A-Z][A-Za-z]+")
                string(APPEND failures "${name}: a PowerShell command without PowerShell's prompt, where cmd would take it:\n${block}")
            endif()
            if(block MATCHES "\\[Checking the signature\\] gpgv --keyring ([^ ]+) ")
                set(gpgv_keyring "${CMAKE_MATCH_1}")
            endif()
            if(block MATCHES "^\\[Checking the signature\\] ([0-9A-F]+)\n$")
                set(fingerprint_shown "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        if(signed AND NOT gpgv_keyring MATCHES "^[.][/\\]tarvek-signing-key[.]gpg$")
            string(APPEND failures "${name}, signed: gpgv is given \"${gpgv_keyring}\", not the binary key tarvek-signing-key.gpg\n")
        endif()
        if(signed AND NOT fingerprint_shown STREQUAL fingerprint_given)
            string(APPEND failures "${name}, signed: the fingerprint shown is \"${fingerprint_shown}\", not the key's\n")
        endif()
    endforeach()
endforeach()
# docs/RELEASING.md names the CMake the release needs.
file(STRINGS ${SOURCE}/cmake/release.cmake needed REGEX "^cmake_minimum_required")
string(REGEX MATCH "[0-9.]+" needed "${needed}")
file(READ ${SOURCE}/docs/RELEASING.md releasing)
string(FIND "${releasing}" "CMake ${needed} or later" at)
if(at LESS 0)
    string(APPEND failures "docs/RELEASING.md does not say: CMake ${needed} or later\n")
endif()
if(failures)
    message(NOTICE "${failures}")
    message(FATAL_ERROR "the read-mes say what their release does not hold (packaging/check-documents.cmake)")
endif()
