# Holds every document a user reads to the program and to the packages,
# made as the build and the release make them (README.md's made parts are
# packaging/readme.cmake's to hold):
# - each made one shows every message of src/tarvek.h, with the words of
#   packaging/messages.cmake;
# - wherever a document shows a message, on lines of their own, it shows
#   the bytes the program writes: each bell as (bell), each empty line as
#   (empty line), every line of the message;
# - every path a document names of a package is a file or folder the
#   package carries (cmake/release/contents.cmake, and debian/ for the
#   Debian package), every list of a package's contents names all of
#   them, and whatever says what SHA256SUMS covers says what it leaves
#   out;
# - the manual made for each package names that package's paths alone;
# - the LSM is dated by CHANGELOG.md;
# - with cmake/modules/contact.cmake's addresses empty no document gives or
#   promises a link or a tracker, and with them set every one gives them.
# The documents are made as the build and the release make them, in WORK.
#   cmake -DSOURCE=DIR -DWORK=DIR -P packaging/check-documents.cmake
#   cmake -DSOURCE=DIR -DPRINT=KIND -P packaging/check-documents.cmake
# prints what the package KIND carries, as the check takes it.
cmake_minimum_required(VERSION 3.20)
include(${SOURCE}/cmake/release/common.cmake)
include(${SOURCE}/cmake/release/contents.cmake)
include(${SOURCE}/cmake/modules/machines.cmake)
include(${SOURCE}/cmake/modules/version.cmake)
include(${SOURCE}/cmake/release/dos.cmake)
include(${SOURCE}/cmake/release/rpm.cmake)
include(${SOURCE}/cmake/release/arch.cmake)
include(${SOURCE}/packaging/manual.cmake)
project_version(version ${SOURCE}/CMakeLists.txt)
tarvek_read_messages(${SOURCE}/src/tarvek.h)
set(failures "")
macro(fail text)
    string(APPEND failures "${text}\n")
endmacro()

# The documents, one entry each: the file, how it is made, and what it
# names of the packages.
#   MADE AS_IS | MANUAL KIND (made for that package) | LSM
#        | TERMS linux|windows|dos   (a read-me of the release)
#   MESSAGES TEXT | ROFF | NONE                    (how it shows them)
#   NAMES KIND...       the packages whose paths it names (path_naming()
#                       below): debian, rpm, linux_archive, install, dos_zip,
#                       release (its file names)
#   LIST KIND START END a list of the package KIND's contents, from the
#                       line that matches START to the one before END
#                       (PARAGRAPH: the paragraph's end; "^": START's line)
set(documents)
function(document path)
    list(APPEND documents ${path})
    set(documents ${documents} PARENT_SCOPE)
    set(document_${path} "${ARGN}" PARENT_SCOPE)
endfunction()
document(README.md MADE AS_IS MESSAGES NONE NAMES debian linux_archive dos_zip release)
document(docs/USING.md MADE AS_IS MESSAGES NONE NAMES debian linux_archive dos_zip release
         LIST dos_zip "^- The release zip is a FreeDOS package" "^- ")
document(man/tarvek.1.in:install MADE MANUAL install MESSAGES ROFF NAMES install)
document(man/tarvek.1.in:debian MADE MANUAL debian MESSAGES ROFF NAMES debian)
document(man/tarvek.1.in:linux_archive MADE MANUAL linux_archive MESSAGES ROFF NAMES linux_archive)
document(man/tarvek.1.in:rpm MADE MANUAL rpm MESSAGES ROFF NAMES rpm)
document(man/tarvek.1.in:arch MADE MANUAL arch MESSAGES ROFF NAMES arch)
document(packaging/dos/TARVEK.LSM.in MADE LSM MESSAGES NONE)
document(packaging/linux/README.in MADE TERMS linux MESSAGES TEXT NAMES linux_archive release
         LIST linux_archive "^This archive holds" "^The program is linked")
document(packaging/windows/README.txt.in MADE TERMS windows MESSAGES TEXT NAMES release
         LIST windows_zip "^This zip holds" "^The release has two")
document(packaging/dos/README.TXT.in MADE TERMS dos MESSAGES TEXT NAMES dos_zip release
         LIST dos_zip "^The zip is a FreeDOS package" "^TARVEK.COM is TARVEK's own")
document(packaging/rpm/README.in MADE TERMS linux MESSAGES TEXT NAMES rpm release
         LIST rpm "^The package .* installs:" "^and rpm -ql")
document(packaging/arch/README.in MADE TERMS linux MESSAGES TEXT NAMES arch release
         LIST arch "^The package .* installs:" "^and pacman -Ql")
document(docs/RELEASING.md MADE AS_IS MESSAGES NONE NAMES release
         LIST linux_archive "^A Linux archive is laid out" PARAGRAPH
         LIST linux_archive "^\\| `tarvek-VERSION-linux-x86_64" "^"
         LIST windows_zip "^\\| `tarvek-VERSION-windows-x86_64" "^"
         LIST dos_zip "^\\| `tarvek-VERSION-dos.zip" "^")

# How a document names a path of each package (with / for DOS's \): FIND
# finds it, the first group of PATH is the path in the package (a full stop
# or colon after it apart), and none that matches SKIP is one.
function(path_naming kind)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FIND;PATH;SKIP" "")
    set(naming_${kind}_find "${arg_FIND}" PARENT_SCOPE)
    set(naming_${kind}_path "${arg_PATH}" PARENT_SCOPE)
    set(naming_${kind}_skip "${arg_SKIP}" PARENT_SCOPE)
endfunction()
path_naming(debian FIND "/usr/(share|bin)/[A-Za-z0-9_./-]*" PATH "^(.*)$")
path_naming(linux_archive FIND "[^ \t\n]*(bin|share)/[A-Za-z0-9_./-]*" PATH "((bin|share)/.*)$"
            SKIP "^/usr/(share|bin)/")
path_naming(rpm FIND "/usr/(share|bin)/[A-Za-z0-9_./-]*" PATH "^(.*)$")
path_naming(arch FIND "/usr/(share|bin)/[A-Za-z0-9_./-]*" PATH "^(.*)$")
path_naming(install FIND "[^ \t\n]*(bin|share)/[A-Za-z0-9_./-]*" PATH "((bin|share)/.*)$")
path_naming(dos_zip FIND "(APPINFO|BIN|DOC|SOURCE)/[A-Za-z0-9_./]*" PATH "^(.*)$")
path_naming(release FIND "tarvek[-_][A-Za-z0-9_.-]*[A-Za-z0-9_]" PATH "^(.*VERSION.*)$" SKIP "MACHINE|PROCESSOR|ARCH")

# ---------------------------------------------------------------------------
# What each package carries.

release_debian_contents(release_contents_debian ${SOURCE})
# What the build's own cmake --install puts under its prefix.
set(release_contents_install bin/tarvek share/man/man1/tarvek.1)

release_file_names(release_contents_release ${SOURCE})

# Asked for one package's list (tests/release/check_debian_contents.sh
# holds the .deb files to it), prints it and checks nothing.
if(DEFINED PRINT)
    # As dpkg-deb lists them, without the leading /.
    string(REGEX REPLACE "(^|;)/" "\\1" files "${release_contents_${PRINT}}")
    string(REPLACE ";" "\n" files "${files}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${files}")
    return()
endif()

# Whether PATH is a file of the package KIND, or a folder of one.
function(carried variable kind path)
    string(REGEX REPLACE "/$" "" path "${path}")
    set(found FALSE)
    foreach(file IN LISTS release_contents_${kind})
        string(FIND "${file}/" "${path}/" at)
        if(at EQUAL 0)
            set(found TRUE)
        endif()
        # DOS runs a program named without its .COM.
        if(kind STREQUAL "dos_zip" AND file STREQUAL "${path}.COM")
            set(found TRUE)
        endif()
    endforeach()
    set(${variable} ${found} PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------
# Reading a document's text.  A line's ; [ and ] are \1 \3 \4 here, so that
# its lines make a list.

# TEXT with ; [ and ] as \1 \3 \4 (HOW encoded) or back (HOW decoded).
function(coded variable how text)
    string(ASCII 1 semicolon)
    string(ASCII 3 open)
    string(ASCII 4 close)
    if(how STREQUAL "encoded")
        string(REPLACE ";" "${semicolon}" text "${text}")
        string(REPLACE "[" "${open}" text "${text}")
        string(REPLACE "]" "${close}" text "${text}")
    else()
        string(REPLACE "${semicolon}" ";" text "${text}")
        string(REPLACE "${open}" "[" text "${text}")
        string(REPLACE "${close}" "]" text "${text}")
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
function(encoded variable text)
    coded(text encoded "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
function(decoded variable text)
    coded(text decoded "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# TEXT as a regular expression that matches it alone.
function(literal variable text)
    string(REGEX REPLACE "([][\\\\.*+?|()^$])" "\\\\\\1" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The document PATH as its user gets it, into the variable TEXT; what it
# shows of messages in roff is taken as it reads.
function(made_document variable path how)
    string(REGEX REPLACE ":.*" "" path "${path}")
    get_filename_component(name ${path} NAME)
    set(made ${WORK}/${name})
    if(how STREQUAL "AS_IS")
        file(READ ${SOURCE}/${path} text)
    elseif(how STREQUAL "MANUAL")
        set(made ${WORK}/tarvek-${ARGV3}.1)
        tarvek_manual(TO ${made} SOURCE ${SOURCE} VERSION ${version} FOR ${ARGV3}
                      FILES ${release_contents_install})
        file(READ ${made} text)
        string(REGEX REPLACE "\\\\f[BIPR]" "" text "${text}")
        string(REPLACE "\\-" "-" text "${text}")
        string(REPLACE "\\e" "\\" text "${text}")
        string(REPLACE "\\ " " " text "${text}")
        string(REPLACE "\\(aq" "'" text "${text}")
    elseif(how STREQUAL "LSM")
        dos_lsm(${made} ${SOURCE} ${version})
        file(READ ${made} text)
    else()
        # The Windows read-me's words for its program's Windows and zip.
        set(windows "64-bit")
        set(processor PROCESSOR)
        # The RPM read-me's words for its package and machine.
        set(release ${release_rpm_release})
        set(machine linux-MACHINE)
        set(package tarvek-${version}-${release}.ARCH.rpm)
        # The Arch read-me's, for its package and the machines' archives.
        set(arch_package tarvek-${version}-${release_arch_release}-ARCH.pkg.tar.zst)
        arch_machines_text(arch_machines ${version})
        readme_text_lf(${SOURCE}/${path} ${made} ${version} ${ARGN})
        file(READ ${made} text)
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------
# The checks.

# Every message shown where it is shown, and every message shown somewhere.
# Kills: a read-me's list of messages that leaves out the damaged-header
# line; the rejection in "Trying it" without its bell or its empty line;
# the success line of the manual's example without its bell.
function(check_shown path text)
    encoded(text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    list(LENGTH lines line_count)
    set(found_names)
    set(faults "")
    # Every line that reads as a line of a message, bells and empty lines
    # apart, starts a look at the lines around it.
    set(index 0)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " ?\\(bell\\) ?" "" plain "${line}")
        string(STRIP "${plain}" plain)
        if(plain STREQUAL "" OR plain STREQUAL "(empty line)")
            math(EXPR index "${index} + 1")
            continue()
        endif()
        set(candidate "")
        set(matched FALSE)
        foreach(name IN LISTS tarvek_said_names)
            tarvek_shown_lines(shown "${tarvek_said_${name}}")
            list(LENGTH shown count)
            math(EXPR last "${count} - 1")
            foreach(at RANGE ${last})
                list(GET shown ${at} wanted)
                string(REGEX REPLACE " ?\\(bell\\) ?" "" wanted_plain "${wanted}")
                if(wanted_plain STREQUAL "" OR wanted_plain STREQUAL "(empty line)")
                    continue()
                endif()
                literal(pattern "${wanted_plain}")
                string(REPLACE "FILE" "([^ ]+)" pattern "${pattern}")
                if(NOT plain MATCHES "^${pattern}$")
                    continue()
                endif()
                set(indent "")
                if(line MATCHES "^( +)")
                    set(indent "${CMAKE_MATCH_1}")
                endif()
                math(EXPR first "${index} - ${at}")
                # Every line of the message, the same name in each.
                set(block_matches TRUE)
                set(file_name "")
                foreach(offset RANGE ${last})
                    math(EXPR doc_at "${first} + ${offset}")
                    if(doc_at LESS 0 OR doc_at GREATER_EQUAL line_count)
                        set(block_matches FALSE)
                        break()
                    endif()
                    list(GET shown ${offset} shown_line)
                    list(GET lines ${doc_at} doc_line)
                    literal(line_pattern "${indent}${shown_line}")
                    string(REPLACE "FILE" "([^ ]+)" line_pattern "${line_pattern}")
                    if(NOT doc_line MATCHES "^${line_pattern}$")
                        set(block_matches FALSE)
                    elseif(shown_line MATCHES "FILE")
                        if(file_name STREQUAL "")
                            set(file_name "${CMAKE_MATCH_1}")
                        elseif(NOT file_name STREQUAL CMAKE_MATCH_1)
                            set(block_matches FALSE)
                        endif()
                    endif()
                endforeach()
                if(file_name STREQUAL "" AND plain MATCHES "^${pattern}$")
                    set(file_name "${CMAKE_MATCH_1}")
                endif()
                if(file_name STREQUAL "")
                    set(file_name FILE)
                endif()
                set(block "")
                foreach(offset RANGE ${last})
                    list(GET shown ${offset} shown_line)
                    string(REPLACE "FILE" "${file_name}" shown_line "${shown_line}")
                    string(APPEND block "\n    ${indent}${shown_line}")
                endforeach()
                if(block_matches)
                    set(matched TRUE)
                    list(APPEND found_names ${name})
                elseif(candidate STREQUAL "")
                    set(candidate "${block}")
                endif()
            endforeach()
        endforeach()
        if(NOT matched AND NOT candidate STREQUAL "")
            math(EXPR number "${index} + 1")
            decoded(candidate "${candidate}")
            string(APPEND faults "${path}:${number}: shows a message otherwise than the program writes it; it should read${candidate}\n")
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    foreach(name IN LISTS tarvek_said_names)
        if(NOT name IN_LIST found_names)
            tarvek_shown_lines(shown "${tarvek_said_${name}}")
            string(REPLACE ";" "\n    " shown "${shown}")
            decoded(shown "${shown}")
            string(APPEND faults "${path}: does not show the message\n    ${shown}\n")
        endif()
    endforeach()
    set(shown_faults "${faults}" PARENT_SCOPE)
endfunction()

# The paths of the package KIND that TEXT names, as path_naming() says.
function(paths_named variable kind text)
    set(pattern "${naming_${kind}_find}")
    set(keep "${naming_${kind}_path}")
    set(skip "${naming_${kind}_skip}")
    string(REGEX MATCHALL "${pattern}" found "${text}")
    set(named)
    foreach(name IN LISTS found)
        string(REGEX REPLACE "[.:]$" "" name "${name}")
        if(NOT skip STREQUAL "" AND name MATCHES "${skip}")
            continue()
        endif()
        if(name MATCHES "${keep}")
            list(APPEND named "${kind} ${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${variable} ${named} PARENT_SCOPE)
endfunction()

# Every path of a package the document names is one the package carries.
# Kills: the manual's /usr/share/doc/tarvek/README, which the .deb lacks;
# a read-me's path renamed (README.txt for README, COPYING.TXT for
# LICENSE.TXT); a release file name with a machine's name misspelt; the
# example dropped from debian/tarvek.examples.
function(check_names path text kinds)
    set(faults "")
    string(REPLACE "${version}" "VERSION" text "${text}")
    string(REGEX REPLACE "[][;`'\"*|(){},<>]" " " text "${text}")
    # A list's item must not end in \, which would join it to the next.
    string(REPLACE "\\" "/" text "${text}")
    set(named)
    foreach(kind IN LISTS kinds)
        paths_named(found ${kind} "${text}")
        list(APPEND named ${found})
    endforeach()
    list(REMOVE_DUPLICATES named)
    foreach(entry IN LISTS named)
        string(REPLACE " " ";" entry "${entry}")
        list(GET entry 0 kind)
        list(GET entry 1 name)
        carried(is_carried ${kind} "${name}")
        if(NOT is_carried)
            string(APPEND faults "${path}: names ${name}, which the ${kind} does not carry\n")
        endif()
    endforeach()
    set(name_faults "${faults}" PARENT_SCOPE)
endfunction()

# A list of the package KIND's contents, lines START to END: it names
# every file, by its path or the end of it.
# Kills: docs/USING.md's list of the DOS zip without SOURCE\TARVEK\SOURCES.ZIP;
# a line of the Linux or Windows read-me's list dropped; a file left out of
# a row of docs/RELEASING.md.
function(check_list path text kind start end)
    encoded(text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(region "")
    set(inside FALSE)
    foreach(line IN LISTS lines)
        if(inside)
            if(end STREQUAL "PARAGRAPH" AND line MATCHES "^[ \t]*$")
                break()
            elseif(NOT end STREQUAL "PARAGRAPH" AND line MATCHES "${end}")
                break()
            endif()
        elseif(line MATCHES "${start}")
            set(inside TRUE)
            if(end STREQUAL "^")
                set(region "${line}")
                break()
            endif()
        else()
            continue()
        endif()
        string(APPEND region "${line}\n")
    endforeach()
    set(faults "")
    if(region STREQUAL "")
        set(list_faults "${path}: has no line that matches ${start}, where it lists the ${kind}\n" PARENT_SCOPE)
        return()
    endif()
    if(kind STREQUAL "dos_zip")
        string(REPLACE "\\" "/" region "${region}")
        string(TOUPPER "${region}" region)
    endif()
    foreach(file IN LISTS release_contents_${kind})
        # The path, or its end from a folder on: share/doc/tarvek/README,
        # doc/tarvek/README, tarvek/README or README.
        set(named FALSE)
        set(rest "${file}")
        while(NOT rest STREQUAL "")
            literal(pattern "${rest}")
            if(region MATCHES "(^|[^A-Za-z0-9_./-])${pattern}([^A-Za-z0-9_/-]|$)")
                set(named TRUE)
                break()
            endif()
            if(NOT rest MATCHES "^[^/]*/(.+)$")
                break()
            endif()
            set(rest "${CMAKE_MATCH_1}")
        endwhile()
        if(NOT named)
            string(APPEND faults "${path}: its list of the ${kind} (from the line that matches ${start}) leaves out ${file}\n")
        endif()
    endforeach()
    set(list_faults "${faults}" PARENT_SCOPE)
endfunction()

# Whatever says that SHA256SUMS lists every file (a paragraph, or a row of
# a table, with every or all in it) names what it leaves out.
# Kills: README.md's "SHA256SUMS lists every file's checksum".
function(check_sums_said path text)
    set(faults "")
    encoded(text "${text}")
    string(REGEX REPLACE "\n[ \t]*\n" ";" paragraphs "${text}")
    foreach(paragraph IN LISTS paragraphs)
        string(REPLACE "\n|" ";|" rows "${paragraph}")
        foreach(row IN LISTS rows)
            if(NOT row MATCHES "SHA256SUMS" OR NOT row MATCHES "(^|[^a-z])(every|all)[^a-z]")
                continue()
            endif()
            foreach(ending IN LISTS release_unsummed)
                string(FIND "${row}" "${ending}" at)
                if(at LESS 0)
                    decoded(row "${row}")
                    string(APPEND faults "${path}: says what SHA256SUMS lists, but not that it leaves out the ${ending} files:\n  ${row}\n")
                endif()
            endforeach()
        endforeach()
    endforeach()
    set(sums_faults "${faults}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})
foreach(path IN LISTS documents)
    cmake_parse_arguments(doc "" "MESSAGES" "MADE;NAMES;LIST" ${document_${path}})
    made_document(text ${path} ${doc_MADE})
    set(shown_faults "")
    if(NOT doc_MESSAGES STREQUAL "NONE")
        check_shown(${path} "${text}")
    endif()
    check_names(${path} "${text}" "${doc_NAMES}")
    check_sums_said(${path} "${text}")
    string(APPEND failures "${shown_faults}${name_faults}${sums_faults}")
    # Each LIST KIND START END.
    set(rest ${document_${path}})
    list(FIND rest LIST at)
    while(at GREATER_EQUAL 0)
        math(EXPR kind_at "${at} + 1")
        math(EXPR start_at "${at} + 2")
        math(EXPR end_at "${at} + 3")
        list(GET rest ${kind_at} kind)
        list(GET rest ${start_at} start)
        list(GET rest ${end_at} end)
        list(REMOVE_AT rest ${at} ${kind_at} ${start_at} ${end_at})
        check_list(${path} "${text}" ${kind} "${start}" "${end}")
        string(APPEND failures "${list_faults}")
        list(FIND rest LIST at)
    endwhile()
endforeach()

# Every message of src/outcomes.def has its words.
# Kills: a new message in src/outcomes.def without its words.
foreach(name IN LISTS tarvek_said_names)
    if(NOT DEFINED tarvek_meaning_${name})
        fail("src/outcomes.def: the message ${name} has no words in packaging/messages.cmake, which every document takes its messages from")
    endif()
endforeach()

# The LSM is entered on the day CHANGELOG.md gives the version.
# Kills: the LSM dated by the build's clock or the commit, not the changelog.
changelog_day(day ${SOURCE}/CHANGELOG.md ${version})
file(STRINGS ${WORK}/TARVEK.LSM.in entered REGEX "^Entered-date:")
if(NOT entered MATCHES "^Entered-date: +${day}$")
    fail("packaging/dos/TARVEK.LSM.in: made, it says '${entered}', but CHANGELOG.md dates ${version} ${day}")
endif()

# Every document that says where the project lives or takes faults, made
# with ADDRESSES (homepage, bugs): the manual of each package, the four
# read-mes, the LSM and the RPM's build file, and README.md's part.
function(documents_with_addresses variable homepage bugs)
    set(tarvek_homepage "${homepage}")
    set(tarvek_bug_address "${bugs}")
    set(folder ${WORK}/addresses)
    file(MAKE_DIRECTORY ${folder})
    set(texts)
    foreach(kind install debian linux_archive rpm)
        tarvek_manual(TO ${folder}/tarvek-${kind}.1 SOURCE ${SOURCE} VERSION ${version} FOR ${kind}
                      FILES ${release_contents_install})
        list(APPEND texts ${folder}/tarvek-${kind}.1)
    endforeach()
    set(windows "64-bit")
    set(release ${release_rpm_release})
    set(machine linux-MACHINE)
    set(package tarvek-${version}-${release}.ARCH.rpm)
    foreach(readme linux/README.in windows/README.txt.in dos/README.TXT.in rpm/README.in)
        string(REPLACE "/" "-" name ${readme})
        readme_text_lf(${SOURCE}/packaging/${readme} ${folder}/${name} ${version})
        list(APPEND texts ${folder}/${name})
    endforeach()
    dos_lsm(${folder}/TARVEK.LSM ${SOURCE} ${version})
    rpm_build_file(${folder}/tarvek.rpmbuild SOURCE ${SOURCE} VERSION ${version} RELEASE ${release_rpm_release})
    list(APPEND texts ${folder}/TARVEK.LSM ${folder}/tarvek.rpmbuild)
    set(${variable} ${texts} PARENT_SCOPE)
endfunction()

# With no address, none promises one; with both, every document gives the
# homepage and every one a user reads the address for faults.
# Kills: the manual's promise of a tracker that it gives no address for; the
# RPM's URL or the LSM's Primary-site left out when a homepage is set.
documents_with_addresses(texts "" "")
foreach(made IN LISTS texts)
    file(READ ${made} text)
    get_filename_component(name ${made} NAME)
    if(text MATCHES "[Tt]racker|https?:|\nURL:|Primary-site:|Reporting a fault")
        fail("${name}, made with no homepage and no address for faults, promises one: ${CMAKE_MATCH_0}")
    endif()
endforeach()
set(home "https://tarvek.invalid/home")
set(bugs "https://tarvek.invalid/faults")
documents_with_addresses(texts "${home}" "${bugs}")
foreach(made IN LISTS texts)
    file(READ ${made} text)
    string(REPLACE "\\-" "-" text "${text}")
    string(REGEX REPLACE "\n *" " " text "${text}")
    get_filename_component(name ${made} NAME)
    set(wanted ${home})
    if(NOT name MATCHES "LSM|rpmbuild")
        list(APPEND wanted ${bugs})
    endif()
    foreach(address IN LISTS wanted)
        string(FIND "${text}" "${address}" at)
        if(at LESS 0)
            fail("${name}, made with the address ${address} set, does not give it")
        endif()
    endforeach()
endforeach()

if(failures)
    # As written: message(FATAL_ERROR) would fill the lines anew.
    message(NOTICE "${failures}")
    message(FATAL_ERROR "the documents disagree with the program or the packages (packaging/check-documents.cmake)")
endif()
