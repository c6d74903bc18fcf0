# Writes the THIRD-PARTY text of a built program from its link map: every
# object the linker took from outside the program's own build, grouped by
# the library it belongs to, then that library's licence and notices (the
# texts in packaging/third-party/).  An object of no known library stops
# it, named: its licence has to be found and its notice added here first.
#
#   cmake -DMAP=build/tarvek.map -DPROGRAM=bin/tarvek [-DOUTPUT=THIRD-PARTY]
#         [-DVERSION=1.0] [-DCONTACT="name <address>"] [-DLICENSE_FILE=LICENSE.txt]
#         [-DNOTHING_EXPECTED=ON] [-DLIBRARIES=libraries.txt]
#         -P packaging/third-party.cmake
#
# MAP is GNU ld's map (-Map); PROGRAM is the program's name in the archive.
# Where dpkg knows the files, each library is named with the Debian
# package and the source package (with their versions) it came from.  A
# program that holds nothing from outside gets no text: OUTPUT is removed,
# and with NOTHING_EXPECTED that is the only outcome that passes.
# LIBRARIES gets the same list for a program to read, one library file a
# line (empty when the program holds nothing from outside):
#   KIND|TITLE|SPDX licence|file|Debian package|its version|source package|its version|members
# the Debian fields empty where dpkg does not know the file; the bill of
# materials is made from it (cmake/release/sbom.cmake).
cmake_minimum_required(VERSION 3.20)
set(notices ${CMAKE_CURRENT_LIST_DIR}/third-party)
get_filename_component(build_folder ${MAP} DIRECTORY)
get_filename_component(build_folder ${build_folder} REALPATH)

# What the program may hold of others, by the name of the file the linker
# read: the C library's start-up files and archives (glibc's, or musl's in
# its folder of musl-dev), GCC's runtime (with,
# on some machines such as RISC-V, GCC's own crti.o and crtn.o), and the
# mingw-w64 runtime's start-up code and import libraries.  A name is looked
# up with its folder's kind, so that an archive of the same name from
# elsewhere (a libpthread.a of winpthreads, a libz.a) is no match.
set(glibc_files crt1.o rcrt1.o Scrt1.o crti.o crtn.o libc.a libc_nonshared.a libm.a libmvec.a
                libpthread.a libdl.a librt.a)
set(musl_files crt1.o rcrt1.o Scrt1.o crti.o crtn.o libc.a)
set(gcc_files libgcc.a libgcc_eh.a libstdc++.a libsupc++.a crtbegin.o crtbeginS.o crtbeginT.o
              crtend.o crtendS.o crtfastmath.o crti.o crtn.o)
set(mingw_files crt1.o crt1u.o crt2.o crt2u.o libmingw32.a libmingwex.a libmsvcrt.a libmoldname.a
                libkernel32.a libuser32.a libadvapi32.a libshell32.a libntdll.a)

function(library_of path variable)
    get_filename_component(name ${path} NAME)
    if(path MATCHES "/usr/lib/gcc(-cross)?/[^/]+/[^/]+/[^/]+$")
        set(kinds gcc)
    elseif(path MATCHES "-w64-mingw32/lib/[^/]+$")
        set(kinds mingw)
    elseif(path MATCHES "/usr/lib/[^/]+-linux-musl[^/]*/[^/]+$")
        set(kinds musl)
    else()
        set(kinds glibc)
    endif()
    # glibc's libm.a of a version: libm-2.36.a.
    string(REGEX REPLACE "^libm-[0-9.]+\\.a$" "libm.a" name "${name}")
    set(${variable} "" PARENT_SCOPE)
    if(name IN_LIST ${kinds}_files)
        set(${variable} ${kinds} PARENT_SCOPE)
    endif()
endfunction()

set(glibc_title "The GNU C Library (glibc)")
set(musl_title "musl, the C library (its start-up files and libc.a)")
set(gcc_title "The GCC runtime library (libgcc and GCC's start-up files)")
set(mingw_title "The mingw-w64 runtime (its start-up code and import libraries)")
# Each library's licence as SPDX names it, for tools that read it.
set(glibc_spdx "LGPL-2.1-or-later")
set(musl_spdx "MIT")
set(gcc_spdx "GPL-3.0-or-later WITH GCC-exception-3.1")
set(mingw_spdx "ZPL-2.1")

# The map's first section names each archive member taken, at the start of
# a line: ARCHIVE(MEMBER).  Each LOAD line names a file read whole: an
# object, or an archive whose members the first section lists, or a shared
# library, which the program loads at run time and does not hold.
file(STRINGS ${MAP} members REGEX "^[^ \t]+\\.a\\([^)]+\\)")
file(STRINGS ${MAP} loads REGEX "^LOAD [^ \t]+\\.(o|obj|res)$")
set(linked)
foreach(line IN LISTS members)
    string(REGEX MATCH "^([^ \t]+\\.a)\\(([^)]+)\\)" _ "${line}")
    list(APPEND linked "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
endforeach()
foreach(line IN LISTS loads)
    string(REGEX REPLACE "^LOAD " "" path "${line}")
    list(APPEND linked "${path}|")
endforeach()

set(libraries)
set(unknown)
foreach(entry IN LISTS linked)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 path)
    list(LENGTH entry parts)
    set(member)
    if(parts GREATER 1)
        list(GET entry 1 member)
    endif()
    # The program's own objects are in its build folder, named from there.
    if(NOT IS_ABSOLUTE "${path}")
        continue()
    endif()
    get_filename_component(path ${path} REALPATH)
    string(FIND "${path}" "${build_folder}/" at)
    if(at EQUAL 0)
        continue()
    endif()
    library_of(${path} kind)
    if(NOT kind)
        if(member)
            set(member "(${member})")
        endif()
        list(APPEND unknown "${path}${member}")
        continue()
    endif()
    if(NOT path IN_LIST libraries)
        list(APPEND libraries ${path})
        set(kind_of_${path} ${kind})
        set(members_of_${path})
    endif()
    if(member)
        list(APPEND members_of_${path} ${member})
    endif()
endforeach()
if(unknown)
    list(REMOVE_DUPLICATES unknown)
    list(JOIN unknown "\n  " unknown)
    message(FATAL_ERROR "${PROGRAM} holds objects of no library with a notice in "
                        "packaging/third-party.cmake:\n  ${unknown}")
endif()

if(NOT libraries)
    if(LIBRARIES)
        file(WRITE ${LIBRARIES} "")
    endif()
    message(STATUS "${PROGRAM} links nothing from outside its own source: no THIRD-PARTY text")
    if(OUTPUT)
        file(REMOVE ${OUTPUT})
    endif()
    return()
endif()
if(NOTHING_EXPECTED)
    list(JOIN libraries "\n  " libraries)
    message(FATAL_ERROR "${PROGRAM} should link nothing from outside its own source, and links:\n"
                        "  ${libraries}")
endif()

# Words wrapped into lines of at most 72 columns, each indented by PREFIX.
function(wrapped variable prefix)
    set(text "")
    set(line "${prefix}")
    foreach(word IN LISTS ARGN)
        string(LENGTH "${line} ${word}" length)
        if(length GREATER 72 AND NOT line STREQUAL prefix)
            string(APPEND text "${line}\n")
            set(line "${prefix}")
        endif()
        if(line STREQUAL prefix)
            string(APPEND line "${word}")
        else()
            string(APPEND line " ${word}")
        endif()
    endforeach()
    set(${variable} "${text}${line}\n" PARENT_SCOPE)
endfunction()

# The Debian package that installed each library, with its source
# package, where dpkg knows the file, into debian_origin_of_PATH: one
# question to dpkg for all the files, as each question takes it a while.
# It answers "PACKAGE[:ARCH]: PATH" for each file it knows (and fails when
# it knows one of them not), "A, B: PATH" for a file of several packages.
find_program(DPKG_QUERY dpkg-query)
foreach(path IN LISTS libraries)
    set(debian_origin_of_${path} "")
endforeach()
if(DPKG_QUERY)
    execute_process(COMMAND ${DPKG_QUERY} -S ${libraries} OUTPUT_VARIABLE owners ERROR_QUIET)
    string(REPLACE "\n" ";" owners "${owners}")
    foreach(line IN LISTS owners)
        if(NOT line MATCHES "^([^:, ]+)(:[^:, ]+)?: (.+)$")
            continue()
        endif()
        set(path ${CMAKE_MATCH_3})
        set(package ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
        if(NOT path IN_LIST libraries)
            continue()
        endif()
        execute_process(COMMAND ${DPKG_QUERY} -W -f "\${Version} \${source:Package} \${source:Version}"
                                ${package}
                        OUTPUT_VARIABLE versions RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT failed AND versions MATCHES "^([^ ]+) ([^ ]+) ([^ ]+)$")
            set(debian_origin_of_${path} "${package} ${CMAKE_MATCH_1}|${CMAKE_MATCH_2}=${CMAKE_MATCH_3}")
        endif()
    endforeach()
endif()

set(kinds)
foreach(path IN LISTS libraries)
    list(APPEND kinds ${kind_of_${path}})
endforeach()
list(REMOVE_DUPLICATES kinds)

if(NOT LICENSE_FILE)
    set(LICENSE_FILE LICENSE)
endif()
set(source_archive tarvek.tar.gz)
set(titled tarvek)
if(VERSION)
    set(source_archive tarvek-${VERSION}.tar.gz)
    set(titled "tarvek ${VERSION}")
endif()
string(CONCAT text
    "${titled}: the code of others in ${PROGRAM}\n"
    "\n"
    "${PROGRAM} is tarvek's own code (MIT licence: see ${LICENSE_FILE}) linked with the\n"
    "objects below, which come from outside tarvek's source.  They are listed\n"
    "as the link that made this program recorded them, each under the library\n"
    "it belongs to and the Debian package it was taken from; each library's\n"
    "licence and notices follow the list.\n")
set(number 0)
foreach(kind IN LISTS kinds)
    math(EXPR number "${number} + 1")
    string(APPEND text "\n\n${number}. ${${kind}_title}\n")
    # The files of one Debian package together: the objects it gave whole,
    # then each archive with the members taken from it.
    set(origins)
    foreach(path IN LISTS libraries)
        if(kind_of_${path} STREQUAL kind)
            set(origin "${debian_origin_of_${path}}")
            if(NOT origin)
                set(origin "-")
            endif()
            set(origin_of_${path} "${origin}")
            list(APPEND origins "${origin}")
            if(origin MATCHES "[|](.+)$")
                list(APPEND sources_of_${kind} ${CMAKE_MATCH_1})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES origins)
    foreach(origin IN LISTS origins)
        if(origin STREQUAL "-")
            string(APPEND text "\n")
        else()
            string(REGEX REPLACE "^(.+)[|](.+)=(.+)$" "\\1, source package \\2 \\3" words "${origin}")
            string(REPLACE " " ";" words "From Debian's package ${words}:")
            wrapped(from "   " ${words})
            string(APPEND text "\n${from}")
        endif()
        set(whole)
        foreach(path IN LISTS libraries)
            if(origin_of_${path} STREQUAL origin AND NOT members_of_${path})
                get_filename_component(name ${path} NAME)
                list(APPEND whole ${name})
            endif()
        endforeach()
        if(whole)
            wrapped(list "   - " ${whole} "(whole)")
            string(APPEND text "${list}")
        endif()
        foreach(path IN LISTS libraries)
            if(origin_of_${path} STREQUAL origin AND members_of_${path})
                get_filename_component(name ${path} NAME)
                list(REMOVE_DUPLICATES members_of_${path})
                list(SORT members_of_${path})
                list(LENGTH members_of_${path} count)
                wrapped(list "       " ${members_of_${path}})
                string(APPEND text "   - ${name}, ${count} of its members:\n${list}")
            endif()
        endforeach()
    endforeach()
endforeach()

# What each library's licence asks of a program that holds it, then its
# texts.
set(glibc_terms [[
The GNU C Library is under the GNU Lesser General Public License,
version 2.1 or later (its text is below, after Debian's notices for the
library).  The program is linked with it statically; section 6 of that
licence is met in its form (c), with the source named exactly:

- The program's own source, under the MIT licence, is the release's
  source archive, @source_archive@, published with this one.  Its
  build links the program anew, with the library as you have changed it
  or with another C library: cmake -S . -B build -DTARVEK_STATIC=ON and
  cmake --build build (its README says more).
- The library's complete source is the source of the Debian package
  named above, in that exact version, which either of these fetches:
@sources@
- For at least three years after this release, the tarvek authors will
  give anyone who asks for it a complete machine-readable copy of that
  source, the library's and the program's, for no more than the cost of
  making the copy@CONTACT@.
]])
set(musl_terms [[
musl is under the MIT licence, which asks that its copyright notice and
permission notice be included with every copy of it, this program's
too.  Debian's copyright file for musl follows as it is: it names the
authors and the licence of every file of the library.
]])
set(gcc_terms [[
These files are part of GCC, under the GNU General Public License,
version 3 or later, with the GCC Runtime Library Exception, version 3.1,
below.  The program was compiled by GCC alone, which the Exception calls
an Eligible Compilation Process, so it may be conveyed under the terms of
its own licence.
]])
set(mingw_terms [[
The mingw-w64 runtime's start-up code and libraries are under the Zope
Public License 2.1, whose second condition asks a binary distribution to
reproduce the copyright notice, the conditions and the disclaimer; some of
its files are in the public domain or under the other permissive licences
named below.  Debian's copyright file for mingw-w64 follows as it is: it
names the licence of every file of the runtime.
]])
set(glibc_texts glibc-copyright LGPL-2.1)
set(gcc_texts gcc-runtime-exception)
set(mingw_texts mingw-w64-copyright)
set(musl_texts musl-copyright)
if(CONTACT)
    set(CONTACT ": write to ${CONTACT}")
endif()
set(number 0)
foreach(kind IN LISTS kinds)
    math(EXPR number "${number} + 1")
    # The commands that fetch each source named, or else the words for it.
    set(sources "    the GNU C Library's source of the version this program holds")
    if(sources_of_${kind})
        list(REMOVE_DUPLICATES sources_of_${kind})
        set(sources)
        foreach(source IN LISTS sources_of_${kind})
            list(APPEND sources "    apt-get source ${source}")
        endforeach()
        list(JOIN sources "\n" sources)
    endif()
    string(CONFIGURE "${${kind}_terms}" terms @ONLY)
    string(APPEND text "\n\n${number}. ${${kind}_title}: licence and notices\n\n${terms}")
    foreach(name IN LISTS ${kind}_texts)
        file(READ ${notices}/${name} notice)
        string(APPEND text "\n\n${notice}")
    endforeach()
endforeach()

list(LENGTH libraries count)
foreach(path IN LISTS libraries)
    get_filename_component(name ${path} NAME)
    list(LENGTH members_of_${path} members)
    if(members EQUAL 0)
        set(members whole)
    else()
        set(members "${members} members")
    endif()
    message(STATUS "${PROGRAM} holds ${name} (${kind_of_${path}}): ${members}")
endforeach()
if(LIBRARIES)
    set(lines "")
    foreach(path IN LISTS libraries)
        set(kind ${kind_of_${path}})
        set(package "|||")
        if(origin_of_${path} MATCHES "^([^ ]+) ([^|]+)[|](.+)=(.+)$")
            set(package "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}")
        endif()
        list(LENGTH members_of_${path} members)
        string(APPEND lines "${kind}|${${kind}_title}|${${kind}_spdx}|${path}|${package}|${members}\n")
    endforeach()
    file(WRITE ${LIBRARIES} "${lines}")
endif()
if(OUTPUT)
    file(WRITE ${OUTPUT} "${text}")
    message(STATUS "${OUTPUT}: the notices of ${count} libraries")
endif()
