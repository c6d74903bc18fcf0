# The Windows program's resources (src/tarvek.rc: its manifest and the
# version resource that the file's properties show), with the figures and
# words the version resource takes from project() and LICENSE: its four
# figures, the version as written, the description and the copyright line
# with the licence's name, written to tarvek_version.h in the build folder,
# which the resource script includes.  The manifest's assembly version is
# the same four figures: MANIFEST, a file NAME.in, is made NAME in the
# build folder, where the resource script finds it.
#
#   windows_version_resource(program RESOURCE file MANIFEST file.in
#                            VERSION version DESCRIPTION text LICENSE file)
include_guard(GLOBAL)

function(windows_version_resource program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "RESOURCE;MANIFEST;VERSION;DESCRIPTION;LICENSE" "")
    if(NOT TARGET "${program}" OR NOT arg_RESOURCE OR NOT arg_MANIFEST MATCHES "\\.in$"
       OR NOT arg_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$" OR NOT arg_DESCRIPTION OR NOT EXISTS "${arg_LICENSE}" OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "windows_version_resource(program RESOURCE file MANIFEST file.in "
                            "VERSION version DESCRIPTION text LICENSE file)")
    endif()
    # FILEVERSION wants four figures, the missing ones 0.
    string(REPLACE "." ";" version_numbers ${arg_VERSION})
    list(LENGTH version_numbers count)
    while(count LESS 4)
        list(APPEND version_numbers 0)
        math(EXPR count "${count} + 1")
    endwhile()
    list(JOIN version_numbers "." version_dotted)
    list(JOIN version_numbers "," version_numbers)
    file(STRINGS ${arg_LICENSE} licence_name LIMIT_COUNT 1)
    file(STRINGS ${arg_LICENSE} copyright REGEX "^Copyright " LIMIT_COUNT 1)
    string(REGEX REPLACE "^Copyright (\\(c\\) )?[0-9, -]+ " "" authors "${copyright}")
    string(REPLACE " License" " licence" licence_name "${licence_name}")
    set(version ${arg_VERSION})
    set(description ${arg_DESCRIPTION})
    file(CONFIGURE OUTPUT tarvek_version.h @ONLY CONTENT [[
#define TARVEK_VERSION_NUMBERS @version_numbers@
#define TARVEK_VERSION_TEXT "@version@"
#define TARVEK_DESCRIPTION "@description@"
#define TARVEK_AUTHORS "@authors@"
#define TARVEK_COPYRIGHT "@copyright@, @licence_name@"
]])
    get_filename_component(manifest ${arg_MANIFEST} NAME_WLE)
    configure_file(${arg_MANIFEST} ${manifest} @ONLY)
    target_sources(${program} PRIVATE ${arg_RESOURCE})
    set_source_files_properties(${arg_RESOURCE} PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_CURRENT_BINARY_DIR}
                                OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${manifest})
endfunction()
