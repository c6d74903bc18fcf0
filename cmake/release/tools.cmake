# Stops the release before its first build when this machine lacks
# something it needs, naming all of it with the command that installs it
# on Debian: the tools, the Windows compilers, the cross compiler of each
# machine TRIPLETS names (each asked to link a static program that
# includes a C header, which needs its C library too), and for the Debian
# ARCHITECTURES the packages are cross-built for, the architecture known
# to dpkg, its C library and crossbuild-essential.
#   release_check_tools(TRIPLETS TRIPLET... ARCHITECTURES ARCHITECTURE...)
function(release_check_tools)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "TRIPLETS;ARCHITECTURES;MUSL")
    # Each TOOL=PACKAGE.
    set(needs
        g++=g++ git=git x86_64-w64-mingw32-g++-posix=mingw-w64 i686-w64-mingw32-g++-posix=mingw-w64
        x86_64-w64-mingw32-windres=mingw-w64 i686-w64-mingw32-windres=mingw-w64
        rpmbuild=rpm makepkg=makepkg fakeroot=fakeroot bsdtar=libarchive-tools zstd=zstd
        setpriv=util-linux dpkg-buildpackage=dpkg-dev dpkg-source=dpkg-dev dpkg-query=dpkg dh=debhelper
        zip=zip tar=tar gzip=gzip xz=xz-utils
        sha256sum=coreutils touch=coreutils env=coreutils)
    set(missing)
    set(packages)
    foreach(need IN LISTS needs)
        string(REPLACE "=" ";" need ${need})
        list(GET need 0 tool)
        list(GET need 1 package)
        find_program(${tool}_found ${tool})
        if(NOT ${tool}_found)
            list(APPEND missing "${tool}")
            list(APPEND packages ${package})
        endif()
    endforeach()
    foreach(triplet IN LISTS arg_TRIPLETS)
        execute_process(COMMAND printf "#include <errno.h>\\nint main() { return errno; }\\n"
                        COMMAND ${triplet}-g++ -x c++ - -static -o /dev/null
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(failed)
            list(APPEND missing "${triplet}-g++ with its C library")
            list(APPEND packages g++-${triplet})
        endif()
    endforeach()
    execute_process(COMMAND dpkg --print-foreign-architectures OUTPUT_VARIABLE foreign)
    string(REPLACE "\n" ";" foreign "${foreign}")
    set(architectures)
    foreach(architecture IN LISTS arg_ARCHITECTURES)
        if(NOT architecture IN_LIST foreign)
            list(APPEND architectures ${architecture})
        endif()
        foreach(package libc6:${architecture} crossbuild-essential-${architecture})
            execute_process(COMMAND dpkg-query -W -f=\${db:Status-Abbrev} ${package}
                            OUTPUT_VARIABLE status ERROR_QUIET)
            if(NOT status STREQUAL "ii ")
                list(APPEND missing "${package}")
                list(APPEND packages ${package})
            endif()
        endforeach()
    endforeach()
    # musl of each architecture whose archive's program links it.
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(architecture IN LISTS arg_MUSL)
        execute_process(COMMAND dpkg-query -W -f=\${db:Status-Abbrev} musl-dev:${architecture}
                        OUTPUT_VARIABLE status ERROR_QUIET)
        if(NOT status STREQUAL "ii ")
            list(APPEND missing musl-dev:${architecture})
            list(APPEND packages musl-dev:${architecture})
            if(NOT architecture IN_LIST foreign AND NOT architecture STREQUAL native)
                list(APPEND architectures ${architecture})
            endif()
        endif()
    endforeach()
    if(missing)
        list(REMOVE_DUPLICATES packages)
        list(JOIN missing ", " missing)
        list(JOIN packages " " packages)
        set(install "apt-get update && apt-get install ${packages}")
        foreach(architecture IN LISTS architectures)
            set(install "dpkg --add-architecture ${architecture} && ${install}")
        endforeach()
        list(REMOVE_DUPLICATES architectures)
        message(FATAL_ERROR "release: nothing was built, since this machine lacks ${missing}.\n"
                            "On Debian, as root:\n  ${install}")
    endif()
endfunction()
