# The manual, man/tarvek.1.in, made for one package: the paths it names are
# those the package carries (cmake/release/contents.cmake, debian/ for the
# .deb), its day CHANGELOG.md's for the version (packaging/documents.cmake
# fills it in).  FOR is debian, rpm, arch, linux_archive, or install, the
# build's own cmake --install, whose FILES are what it installs.
#   tarvek_manual(TO file SOURCE folder VERSION version FOR kind [FILES path...])
#   cmake -DTO=FILE -DFOR=KIND -P packaging/manual.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.20)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/documents.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules/version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules/contact.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/release/contents.cmake)

# Each package's name for itself; the Linux archive's paths are under the
# prefix its read-me unpacks it into.
set(tarvek_manual_kind_debian "Debian package")
set(tarvek_manual_kind_rpm "RPM package")
set(tarvek_manual_kind_arch "Arch package")
set(tarvek_manual_kind_linux_archive "Linux archive")
set(tarvek_manual_kind_install "source")
set(tarvek_manual_prefix_linux_archive /usr/local/)

# What each of a package's texts is, by the end of its path.
set(tarvek_manual_texts README LICENSE copyright changelog.gz THIRD-PARTY)
set(tarvek_manual_text_README "installing and removing it;")
set(tarvek_manual_text_LICENSE "the licence;")
set(tarvek_manual_text_copyright "the licence;")
set(tarvek_manual_text_changelog.gz "the changes of each version;")
set(tarvek_manual_text_THIRD-PARTY "the code of others that the program holds, with its licences;")

function(tarvek_manual)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "TO;SOURCE;VERSION;FOR" "FILES")
    set(kind ${arg_FOR})
    set(files ${arg_FILES})
    if(kind STREQUAL "debian")
        release_debian_contents(files ${arg_SOURCE})
    elseif(DEFINED release_contents_${kind})
        set(files ${release_contents_${kind}})
    elseif(NOT kind STREQUAL "install")
        message(FATAL_ERROR "packaging/manual.cmake: no package ${kind} (debian, rpm, arch, linux_archive or install)")
    endif()
    set(prefix "${tarvek_manual_prefix_${kind}}")

    # The example; the build installs none, and the source holds it.
    set(example examples/quattro.prn)
    set(manual_texts "")
    set(licence "LICENSE")
    foreach(file IN LISTS files)
        string(REPLACE "-" "\\-" shown "${prefix}${file}")
        get_filename_component(name "${file}" NAME)
        if(file MATCHES "/examples/quattro\\.prn$")
            set(example "${file}")
        elseif(name IN_LIST tarvek_manual_texts)
            string(APPEND manual_texts ".TP\n.I ${shown}\n${tarvek_manual_text_${name}}\n")
        endif()
        if(name MATCHES "^(LICENSE|copyright)$")
            set(licence "${shown}")
        endif()
    endforeach()
    string(REPLACE "-" "\\-" manual_example_copy "${prefix}${example}")
    set(manual_example "The ${tarvek_manual_kind_${kind}} holds an example, a small plot as Quattro writes it,\n.IR ${manual_example_copy} .\n")
    if(NOT manual_texts STREQUAL "")
        string(REGEX REPLACE ";\n$" ".\n" manual_texts "${manual_texts}")
        set(manual_texts ".PP\nThe texts beside the program, in the ${tarvek_manual_kind_${kind}}:\n${manual_texts}")
    endif()
    set(manual_licence "MIT licence, whose text is in\n.IR ${licence} .\n")
    set(PROJECT_VERSION ${arg_VERSION})
    changelog_day(manual_day ${arg_SOURCE}/CHANGELOG.md ${arg_VERSION})
    tarvek_document(FROM ${arg_SOURCE}/man/tarvek.1.in TO ${arg_TO})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED TO)
    set(source ${CMAKE_CURRENT_LIST_DIR}/..)
    project_version(version ${source}/CMakeLists.txt)
    tarvek_manual(TO ${TO} SOURCE ${source} VERSION ${version} FOR ${FOR})
endif()
