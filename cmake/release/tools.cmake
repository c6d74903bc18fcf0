# Stops the release before it starts when this machine lacks something it
# needs, naming all of it with the Debian package that brings it: the
# tools, the cross compiler of each machine TRIPLETS names, and the Debian
# ARCHITECTURES the packages are cross-built for, whose C libraries dpkg
# installs once it knows them.
#   release_check_tools(TRIPLETS TRIPLET... ARCHITECTURES ARCHITECTURE...)
function(release_check_tools)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "TRIPLETS;ARCHITECTURES")
    # Each TOOL=PACKAGE.
    set(needs
        g++=g++ x86_64-w64-mingw32-g++-posix=mingw-w64
        dpkg-buildpackage=dpkg-dev dpkg-source=dpkg-dev dh=debhelper
        zip=zip tar=tar gzip=gzip xz=xz-utils
        sha256sum=coreutils touch=coreutils env=coreutils)
    foreach(triplet IN LISTS arg_TRIPLETS)
        list(APPEND needs ${triplet}-g++=g++-${triplet})
    endforeach()
    set(missing)
    foreach(need IN LISTS needs)
        string(REPLACE "=" ";" need ${need})
        list(GET need 0 tool)
        list(GET need 1 package)
        find_program(${tool}_found ${tool})
        if(NOT ${tool}_found)
            list(APPEND missing "${tool} (Debian: ${package})")
        endif()
    endforeach()
    execute_process(COMMAND dpkg --print-foreign-architectures OUTPUT_VARIABLE foreign)
    string(REPLACE "\n" ";" foreign "${foreign}")
    foreach(architecture IN LISTS arg_ARCHITECTURES)
        if(NOT architecture IN_LIST foreign)
            list(APPEND missing "the ${architecture} architecture in dpkg (dpkg --add-architecture ${architecture}, then libc6:${architecture} and crossbuild-essential-${architecture})")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "release: missing ${missing}")
    endif()
endfunction()
