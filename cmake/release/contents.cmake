# What each package of the release carries, file by file, as its user
# finds it: the release stops if what it put together differs
# (release_check_contents), and the suite holds every document that names
# a package's files to these lists (packaging/check-documents.cmake).  A
# package is one list here, named release_contents_KIND.
#
#   cmake -DKIND=linux_archive -P cmake/release/contents.cmake
# prints that package's files, one a line, for the release's checks.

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
# A Windows zip, one for each of these processors.
set(release_windows_processors x86_64 i686)
set(release_contents_windows_zip EXAMPLE.PRN LICENSE.txt README.txt THIRD-PARTY.txt tarvek.exe)
# The DOS zip, a FreeDOS package.
set(release_contents_dos_zip
    APPINFO/TARVEK.LSM
    BIN/TARVEK.COM
    DOC/TARVEK/EXAMPLE.PRN
    DOC/TARVEK/LICENSE.TXT
    DOC/TARVEK/README.TXT
    SOURCE/TARVEK/SOURCES.ZIP)
# The release files SHA256SUMS leaves out, by how their names end: a
# .buildinfo records when its package was built, which no two builds share.
set(release_unsummed .buildinfo)

# The release's file names, VERSION for the version, from the tree SOURCE:
# the machines of cmake/modules/machines.cmake (included before), and the
# Debian revision of debian/changelog's newest entry.
function(release_file_names variable source)
    file(STRINGS ${source}/debian/changelog newest LIMIT_COUNT 1)
    string(REGEX REPLACE "^[^(]*\\([^-]*-([0-9]+)\\).*" "\\1" revision "${newest}")
    set(deb tarvek_VERSION-${revision})
    set(files SHA256SUMS freedos/TARVEK.ZIP tarvek-VERSION.tar.gz tarvek-VERSION-dos.zip
              ${deb}.dsc ${deb}.debian.tar.xz tarvek_VERSION.orig.tar.gz)
    linux_machines_with(released RELEASED)
    foreach(machine IN LISTS released)
        linux_machine_field(rpm_architecture ${machine} RPM)
        list(APPEND files tarvek-VERSION-${machine}.tar.gz tarvek-VERSION-${release_rpm_release}.${rpm_architecture}.rpm)
    endforeach()
    linux_machines_with(packaged PACKAGED)
    foreach(machine IN LISTS packaged)
        linux_machine_field(architecture ${machine} DEBIAN)
        list(APPEND files ${deb}_${architecture}.deb ${deb}_${architecture}.buildinfo)
    endforeach()
    foreach(processor IN LISTS release_windows_processors)
        list(APPEND files tarvek-VERSION-windows-${processor}.zip)
    endforeach()
    list(SORT files)
    set(${variable} ${files} PARENT_SCOPE)
endfunction()

# Stops the release when the folder FOLDER, put together as the package
# KIND, holds other files than its list names (or release_file_names, for
# the kind "release" of version VERSION).
function(release_check_contents kind folder)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
    if(kind STREQUAL "release")
        string(REPLACE "${ARGV2}" "VERSION" files "${files}")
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
endif()
