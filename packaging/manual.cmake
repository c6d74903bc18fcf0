# The manual, man/tarvek.1.in, made for one package: the paths it names
# (the example, the licence, the changelog, the read-me, the notices) are
# those the package carries, as cmake/release/contents.cmake lists them
# (debian/ for the .deb), and no other's; its day is CHANGELOG.md's for the
# version, its messages src/outcomes.def's (packaging/documents.cmake),
# and its address for faults cmake/modules/contact.cmake's.
#
#   tarvek_manual(TO file SOURCE folder VERSION version FOR kind [FILES path...])
#
# FOR is a package of cmake/release/contents.cmake (debian, rpm, arch,
# linux_archive), or install, the build's own cmake --install, whose FILES
# are what it installs under the prefix.  Run as a script, the same:
#
#   cmake -DTO=FILE -DFOR=KIND -P packaging/manual.cmake

include(${CMAKE_CURRENT_LIST_DIR}/documents.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules/version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules/contact.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release/contents.cmake)

# The package's words for itself, by kind, and for where it puts its files.
set(tarvek_manual_package_debian "the Debian package")
set(tarvek_manual_package_rpm "the RPM package")
set(tarvek_manual_package_arch "the Arch package")
set(tarvek_manual_package_linux_archive "the Linux archive, under the prefix it is unpacked into")
set(tarvek_manual_holds_debian "The Debian package installs")
set(tarvek_manual_holds_rpm "The RPM package installs")
set(tarvek_manual_holds_arch "The Arch package installs")
set(tarvek_manual_holds_linux_archive "The Linux archive holds")
set(tarvek_manual_holds_install "The source holds")
set(tarvek_manual_where_linux_archive "under the prefix it is unpacked into")
# The prefix of the commands the archive's read-me gives, where a user
# finds its relative paths.
set(tarvek_manual_prefix_linux_archive /usr/local/)

# What each of a package's texts is, by the end of its path.
set(tarvek_manual_texts README LICENSE copyright changelog.gz THIRD-PARTY)
set(tarvek_manual_text_README "installing and removing it;")
set(tarvek_manual_text_LICENSE "the licence;")
set(tarvek_manual_text_copyright "the licence;")
set(tarvek_manual_text_changelog.gz "the changes of each version;")
set(tarvek_manual_text_THIRD-PARTY "the code of others that the program holds, with its licences;")

# PATH as roff shows it.
function(tarvek_roff_path variable path)
    string(REPLACE "-" "\\-" path "${path}")
    set(${variable} "${path}" PARENT_SCOPE)
endfunction()

function(tarvek_manual)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TO;SOURCE;VERSION;FOR" "FILES")
    set(kind ${arg_FOR})
    if(kind STREQUAL "install")
        set(files ${arg_FILES})
    elseif(kind STREQUAL "debian")
        release_debian_contents(files ${arg_SOURCE})
    elseif(DEFINED release_contents_${kind})
        set(files ${release_contents_${kind}})
    else()
        message(FATAL_ERROR "packaging/manual.cmake: no package ${kind} (debian, rpm, arch, linux_archive or install)")
    endif()
    set(package "${tarvek_manual_package_${kind}}")

    # The example, and how to fix a copy of it; the build installs none,
    # and the source holds it.
    set(example examples/quattro.prn)
    foreach(file IN LISTS files)
        if(file MATCHES "/examples/quattro\\.prn$")
            set(example ${file})
        endif()
    endforeach()
    tarvek_roff_path(shown_example "${example}")
    set(copied "${shown_example}")
    if(kind STREQUAL "linux_archive")
        set(copied "${tarvek_manual_prefix_${kind}}${shown_example}")
    endif()
    if(DEFINED tarvek_manual_where_${kind})
        set(shown_example ".I ${shown_example}\n${tarvek_manual_where_${kind}}.")
    else()
        set(shown_example ".IR ${shown_example} .")
    endif()
    string(CONCAT manual_example "${tarvek_manual_holds_${kind}} an example, a small plot as Quattro writes it,\n"
                                 "${shown_example}\n")
    set(manual_example_copy "${copied}")

    # The texts beside the program, as the package carries them.
    set(manual_texts "")
    set(licence "")
    foreach(text IN LISTS tarvek_manual_texts)
        foreach(file IN LISTS files)
            get_filename_component(name "${file}" NAME)
            if(NOT name STREQUAL text)
                continue()
            endif()
            tarvek_roff_path(shown "${file}")
            string(APPEND manual_texts ".TP\n.I ${shown}\n${tarvek_manual_text_${text}}\n")
            if(text MATCHES "^(LICENSE|copyright)$")
                set(licence "${shown}")
            endif()
        endforeach()
    endforeach()
    if(NOT manual_texts STREQUAL "")
        string(REGEX REPLACE ";\n$" ".\n" manual_texts "${manual_texts}")
        set(manual_texts ".PP\nThe texts beside the program, in ${package}:\n${manual_texts}")
    endif()
    if(licence STREQUAL "")
        set(manual_licence "MIT licence, whose text is the file LICENSE of the source.\n")
    else()
        set(manual_licence "MIT licence, whose text is in\n.IR ${licence} .\n")
    endif()

    # Where the project lives and where a fault goes, when there is such a place.
    set(manual_homepage "")
    if(NOT tarvek_homepage STREQUAL "")
        set(manual_homepage ".PP\nThe project's home:\n.UR ${tarvek_homepage}\n.UE .\n")
    endif()
    set(manual_bugs "")
    if(NOT tarvek_bug_address STREQUAL "")
        string(CONCAT manual_bugs ".PP\nReport a fault to\n.IR ${tarvek_bug_address} ,\n"
               "with the system, the command, its exact output and exit status, and the plot's first bytes.\n")
    endif()

    set(PROJECT_VERSION ${arg_VERSION})
    changelog_day(manual_day ${arg_SOURCE}/CHANGELOG.md ${arg_VERSION})
    tarvek_document(FROM ${arg_SOURCE}/man/tarvek.1.in TO ${arg_TO})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED TO)
    set(source ${CMAKE_CURRENT_LIST_DIR}/..)
    project_version(version ${source}/CMakeLists.txt)
    tarvek_manual(TO ${TO} SOURCE ${source} VERSION ${version} FOR ${FOR})
endif()
