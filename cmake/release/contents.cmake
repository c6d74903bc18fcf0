# What each package of the release carries, file by file, as its user
# finds it: the release stops if what it put together differs
# (release_check_contents), and the suite holds every document that names
# a package's files to these lists (packaging/check-documents.cmake).  A
# package is one list here, named release_contents_KIND.
#
#   cmake -DKIND=linux_archive -P cmake/release/contents.cmake
# prints that package's files, one a line, for the release's checks;
#   cmake -DPROGRAM_FILES=ON -P cmake/release/contents.cmake
# the release files that hold a program (VERSION for the version), and
#   cmake -DVARIABLE=release_signature -P cmake/release/contents.cmake
# one of the names set here.

# Run as a script, with the policies of the functions below.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.20)
endif()

# A Linux archive, laid out as a prefix.
set(release_contents_linux_archive
    bin/tarvek
    share/doc/tarvek/LICENSE
    share/doc/tarvek/README
    share/doc/tarvek/THIRD-PARTY
    share/doc/tarvek/examples/quattro.prn
    share/man/man1/tarvek.1)
# An RPM package, as an RPM system installs it, of this release (its
# revision: the first packaging of a version is 1).
set(release_rpm_release 1)
set(release_contents_rpm
    /usr/bin/tarvek
    /usr/share/doc/tarvek/README
    /usr/share/doc/tarvek/examples/quattro.prn
    /usr/share/licenses/tarvek/LICENSE
    /usr/share/licenses/tarvek/THIRD-PARTY
    /usr/share/man/man1/tarvek.1.gz)
# An Arch package, as pacman installs it, of this release (its pkgrel:
# the first packaging of a version is 1), and the AUR's files, which an
# AUR maintainer takes as they are, the build file and what the AUR shows
# of it renamed PKGBUILD and .SRCINFO: the package's read-me, which the
# build file fills in for each machine, and the manual made for the
# package's paths keep their names, which the build file gives.
set(release_arch_release 1)
# The same layout as the RPM package's.
set(release_contents_arch ${release_contents_rpm})
set(release_aur_name tarvek-VERSION-${release_arch_release}-aur)
set(release_contents_aur ${release_aur_name}.PKGBUILD ${release_aur_name}.SRCINFO
                         ${release_aur_name}.README ${release_aur_name}.1)
# A Windows zip, one for each of these processors.
set(release_windows_processors x86_64 i686)
set(release_contents_windows_zip EXAMPLE.PRN LICENSE.txt README.txt THIRD-PARTY.txt tarvek.exe)
# The DOS zip, a FreeDOS package, which FreeDOS installs once it is named
# TARVEK.ZIP (it takes the package's name from the zip's, at most 8 of
# a-z, 0-9 and _).
set(release_contents_dos_zip
    APPINFO/TARVEK.LSM
    BIN/TARVEK.COM
    DOC/TARVEK/EXAMPLE.PRN
    DOC/TARVEK/LICENSE.TXT
    DOC/TARVEK/README.TXT
    SOURCE/TARVEK/SOURCES.ZIP)
# The Debian package, as debhelper lays out debian/ of the tree SOURCE: the
# program, its manual, and in its doc folder the copyright, both
# changelogs, the examples and the docs debian/ names.
function(release_debian_contents variable source)
    set(doc /usr/share/doc/tarvek)
    set(files /usr/bin/tarvek /usr/share/man/man1/tarvek.1.gz ${doc}/copyright ${doc}/changelog.Debian.gz)
    file(READ ${source}/debian/rules rules)
    if(rules MATCHES "dh_installchangelogs [^\n]*[A-Za-z]")
        list(APPEND files ${doc}/changelog.gz)
    endif()
    foreach(kind examples docs)
        if(EXISTS ${source}/debian/tarvek.${kind})
            file(STRINGS ${source}/debian/tarvek.${kind} names)
            foreach(name IN LISTS names)
                get_filename_component(name ${name} NAME)
                if(kind STREQUAL "examples")
                    list(APPEND files ${doc}/examples/${name})
                else()
                    list(APPEND files ${doc}/${name})
                endif()
            endforeach()
        endif()
    endforeach()
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# A signed release's signature of SHA256SUMS and the public key that made
# it, armoured and as a keyring for gpgv (cmake/release/signature.cmake):
# made after SHA256SUMS, which lists every other file of the release.
set(release_signature SHA256SUMS.asc)
set(release_signing_key tarvek-signing-key.asc)
set(release_signing_keyring tarvek-signing-key.gpg)
# Beside each release file that holds a program, its bill of materials:
# FILE and this ending (cmake/release/sbom.cmake).
set(release_sbom_ending .cdx.json)

# The packages a user installs, as README.md's table of them lists them:
# a row for each file, its SYSTEM, the machine, the FILE's name and the
# COMMAND that installs it, in Markdown (@file@ the file's name).  The files
# are one for each machine of cmake/modules/machines.cmake with the flags MACHINES,
# by its FIELD (NAME, DEBIAN, RPM), or one for each of PROCESSORS, or one:
# @field@ in FILE is the machine's field or the processor, VERSION the
# version and REVISION the Debian revision.  Another kind of package is one
# more line here.
set(release_installed)
function(release_install kind)
    set(release_installed ${release_installed} ${kind} PARENT_SCOPE)
    set(release_install_${kind} "${ARGN}" PARENT_SCOPE)
endfunction()
release_install(deb MACHINES PACKAGED FIELD DEBIAN SYSTEM "Debian 12, Ubuntu 22.04 or later (glibc 2.34 or later)"
                FILE tarvek_VERSION-REVISION_@field@.deb COMMAND "`apt-get install ./@file@`")
release_install(rpm MACHINES RELEASED FIELD RPM SYSTEM "Fedora, RHEL, openSUSE"
                FILE tarvek-VERSION-${release_rpm_release}.@field@.rpm
                COMMAND "`dnf install ./@file@`, on openSUSE `zypper` as its read-me says")
release_install(arch MACHINES RELEASED ARCH FIELD ARCH SYSTEM "Arch Linux and its family"
                FILE tarvek-VERSION-${release_arch_release}-@field@.pkg.tar.zst COMMAND "`pacman -U ./@file@`")
release_install(linux_archive MACHINES RELEASED FIELD NAME SYSTEM "Any Linux"
                FILE tarvek-VERSION-@field@.tar.gz COMMAND "`tar -xzf @file@ -C /usr/local`")
release_install(windows_zip PROCESSORS ${release_windows_processors} SYSTEM "Windows"
                FILE tarvek-VERSION-windows-@field@.zip COMMAND "copy `tarvek.exe` into a folder on the `PATH`")
release_install(freedos SYSTEM FreeDOS FILE tarvek-VERSION-dos.zip
                COMMAND "renamed `TARVEK.ZIP`, `FDINST INSTALL TARVEK.ZIP`")
release_install(dos_zip SYSTEM "MS-DOS, DOSBox" FILE tarvek-VERSION-dos.zip
                COMMAND "copy `BIN\\TARVEK.COM` beside Quattro or onto the `PATH`")

# The rows of the packages a user installs, into VARIABLE: each as
# SYSTEM|MACHINE|FILE|COMMAND, with VERSION in the names, of the tree SOURCE
# (debian/changelog's newest revision).
function(release_install_rows variable source)
    file(STRINGS ${source}/debian/changelog newest LIMIT_COUNT 1)
    string(REGEX REPLACE "^[^(]*\\([^-]*-([0-9]+)\\).*" "\\1" revision "${newest}")
    set(rows)
    foreach(kind IN LISTS release_installed)
        cmake_parse_arguments(arg "" "FIELD;SYSTEM;FILE;COMMAND" "MACHINES;PROCESSORS" ${release_install_${kind}})
        set(machines)
        set(fields)
        if(arg_MACHINES)
            linux_machines_with(machines ${arg_MACHINES})
            foreach(machine IN LISTS machines)
                if(arg_FIELD STREQUAL "NAME")
                    list(APPEND fields ${machine})
                else()
                    linux_machine_field(field ${machine} ${arg_FIELD})
                    list(APPEND fields ${field})
                endif()
            endforeach()
        elseif(arg_PROCESSORS)
            set(fields ${arg_PROCESSORS})
        else()
            set(fields -)
        endif()
        foreach(field IN LISTS fields)
            string(REPLACE "@field@" "${field}" file "${arg_FILE}")
            string(REPLACE "REVISION" "${revision}" file "${file}")
            string(REPLACE "@file@" "${file}" command "${arg_COMMAND}")
            string(REGEX REPLACE "^linux-" "" machine "${field}")
            if(field STREQUAL "-")
                set(machine "")
            endif()
            list(APPEND rows "${arg_SYSTEM}|${machine}|${file}|${command}")
        endforeach()
    endforeach()
    set(${variable} "${rows}" PARENT_SCOPE)
endfunction()

# The release files that hold a program, VERSION for the version, from the
# tree SOURCE: every package a user installs (the rows above), each once
# (the DOS zip serves MS-DOS and FreeDOS).
function(release_program_files variable source)
    release_install_rows(rows ${source})
    set(files)
    foreach(row IN LISTS rows)
        string(REPLACE "|" ";" row "${row}")
        list(GET row 2 file)
        list(APPEND files ${file})
    endforeach()
    list(REMOVE_DUPLICATES files)
    list(SORT files)
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# The release's file names, VERSION for the version, from the tree SOURCE:
# the packages above, each with its bill of materials, the source archive,
# the Debian source package, the .buildinfo of each .deb, the AUR's files,
# SHA256SUMS, and a signed release's signature and key
# (release_signature, release_signing_key, release_signing_keyring).
function(release_file_names variable source)
    file(STRINGS ${source}/debian/changelog newest LIMIT_COUNT 1)
    string(REGEX REPLACE "^[^(]*\\([^-]*-([0-9]+)\\).*" "\\1" revision "${newest}")
    set(deb tarvek_VERSION-${revision})
    set(files SHA256SUMS ${release_signature} ${release_signing_key} ${release_signing_keyring}
              tarvek-VERSION.tar.gz
              ${deb}.dsc ${deb}.debian.tar.xz tarvek_VERSION.orig.tar.gz)
    release_program_files(programs ${source})
    foreach(file IN LISTS programs)
        list(APPEND files ${file} ${file}${release_sbom_ending})
        if(file MATCHES "^(.*)\\.deb$")
            list(APPEND files ${CMAKE_MATCH_1}.buildinfo)
        endif()
    endforeach()
    list(APPEND files ${release_contents_aur})
    list(SORT files)
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# The release's formats, as its last words name them: each a title and
# the patterns of its files' names, between blanks (VERSION for the
# version, * for the machine or the kind).
set(release_formats
    "Source archive|tarvek-VERSION.tar.gz"
    "Linux archives|tarvek-VERSION-linux-*.tar.gz"
    "RPM packages|tarvek-VERSION-${release_rpm_release}.*.rpm"
    "Arch packages|tarvek-VERSION-${release_arch_release}-*.pkg.tar.zst"
    "AUR's files|tarvek-VERSION-${release_arch_release}-aur.*"
    "Windows zips|tarvek-VERSION-windows-*.zip"
    "DOS and FreeDOS zip|tarvek-VERSION-dos.zip"
    "Debian source package|tarvek_VERSION-*.dsc tarvek_VERSION-*.debian.tar.xz tarvek_VERSION.orig.tar.gz"
    "Debian packages|tarvek_VERSION-*_*.deb tarvek_VERSION-*_*.buildinfo"
    "Bills of materials|*${release_sbom_ending}"
    "Checksums|SHA256SUMS ${release_signature} tarvek-signing-key.*")

# The names of a pattern's files, NAMES, as one line into VARIABLE: the
# name itself, or what they share around {what differs}, or their number.
function(release_names_text variable names pattern)
    list(LENGTH names count)
    list(GET names 0 first)
    if(count EQUAL 1)
        set(${variable} "${first}" PARENT_SCOPE)
        return()
    elseif(count GREATER 8)
        set(${variable} "${pattern}, ${count} of them" PARENT_SCOPE)
        return()
    endif()
    string(FIND "${pattern}" "*" star)
    string(SUBSTRING "${pattern}" 0 ${star} prefix)
    string(FIND "${pattern}" "*" star REVERSE)
    math(EXPR after "${star} + 1")
    string(SUBSTRING "${pattern}" ${after} -1 suffix)
    string(LENGTH "${prefix}" prefix_length)
    string(LENGTH "${suffix}" suffix_length)
    set(parts)
    foreach(name IN LISTS names)
        string(LENGTH "${name}" length)
        math(EXPR length "${length} - ${prefix_length} - ${suffix_length}")
        string(SUBSTRING "${name}" ${prefix_length} ${length} part)
        list(APPEND parts "${part}")
    endforeach()
    list(JOIN parts "," parts)
    set(${variable} "${prefix}{${parts}}${suffix}" PARENT_SCOPE)
endfunction()

# What the release made, a line per format of release_formats, into
# VARIABLE, from the names NAMES of its files (of version VERSION); a file
# of no format stops the release.
function(release_formats_made variable names version)
    set(lines)
    foreach(format IN LISTS release_formats)
        string(REGEX REPLACE "\\|.*" "" title "${format}")
        string(REGEX REPLACE ".*\\|" "" patterns "${format}")
        separate_arguments(patterns UNIX_COMMAND "${patterns}")
        set(texts)
        foreach(pattern IN LISTS patterns)
            string(REPLACE "VERSION" "${version}" pattern "${pattern}")
            string(REPLACE "." "\\." expression "^${pattern}$")
            string(REPLACE "*" "[^/]*" expression "${expression}")
            set(found ${names})
            list(FILTER found INCLUDE REGEX "${expression}")
            list(FILTER names EXCLUDE REGEX "${expression}")
            if(found)
                list(SORT found)
                release_names_text(text "${found}" "${pattern}")
                list(APPEND texts "${text}")
            endif()
        endforeach()
        if(texts)
            list(JOIN texts ", " texts)
            list(APPEND lines "${title}: ${texts}")
        endif()
    endforeach()
    if(names)
        message(FATAL_ERROR "release: files of no format of cmake/release/contents.cmake: ${names}")
    endif()
    set(${variable} "${lines}" PARENT_SCOPE)
endfunction()

# Stops the release when the folder FOLDER, put together as the package
# KIND, holds other files than its list names (or release_file_names, for
# the kind "release" of version VERSION).  A list of paths from / is of a
# package whose FOLDER stands for the root it installs into, and whose
# records of its own (.PKGINFO, .MTREE) at its top are none of its files.
function(release_check_contents kind folder)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
    if(kind STREQUAL "release")
        string(REPLACE "${ARGV2}" "VERSION" files "${files}")
    endif()
    if(release_contents_${kind} MATCHES "^/")
        list(FILTER files EXCLUDE REGEX "^\\.")
        list(TRANSFORM files PREPEND /)
    endif()
    list(SORT files)
    set(wanted ${release_contents_${kind}})
    list(SORT wanted)
    if(NOT files STREQUAL wanted)
        string(REPLACE ";" " " files "${files}")
        string(REPLACE ";" " " wanted "${wanted}")
        message(FATAL_ERROR "release: the ${kind} holds\n  ${files}\nbut cmake/release/contents.cmake says\n  ${wanted}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED KIND)
    string(REPLACE ";" "\n" lines "${release_contents_${KIND}}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
elseif(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED VARIABLE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${${VARIABLE}}")
elseif(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND PROGRAM_FILES)
    include(${CMAKE_CURRENT_LIST_DIR}/../modules/machines.cmake)
    release_program_files(files ${CMAKE_CURRENT_LIST_DIR}/../..)
    string(REPLACE ";" "\n" lines "${files}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
endif()
