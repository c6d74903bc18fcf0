# tarvek-VERSION-MACHINE.tar.gz in DIST: the static program of one Linux
# machine, built from SOURCE in WORK/MACHINE, with its manual, its user's
# read-me, the licence, the notices of the code it links from outside
# src/ and the example plot, laid out as a prefix such as /usr/local to
# unpack into.  The archive holds the files alone, no entry for a folder,
# so that tar -C PREFIX adds them and changes no folder that is there
# already (a folder's entry would reset its mode and time).  The program
# is static, so it needs only the kernel: linked with musl, or with glibc
# where Debian has no musl for the machine (LIBC of
# cmake/modules/machines.cmake).  It is built by the preset that CI tests
# it with, for the machine TARVEK_MACHINE names: musl-linux (musl for the
# build machine), or linux for glibc.  Its bill of materials is beside it
# (cmake/release/sbom.cmake).
#   release_linux(MACHINE SOURCE folder WORK folder DIST folder
#                 VERSION version EPOCH time)
function(release_linux machine)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE;WORK;DIST;VERSION;EPOCH" "")
    set(build ${arg_WORK}/${machine})
    linux_machine_field(libc ${machine} LIBC)
    linux_machine_field(build_machine ${machine} BUILD)
    if(libc STREQUAL "musl" AND build_machine)
        set(preset musl)
    elseif(libc STREQUAL "musl")
        set(preset musl-linux -DTARVEK_MACHINE=${machine})
    elseif(NOT build_machine)
        set(preset linux -DTARVEK_MACHINE=${machine})
    else()
        message(FATAL_ERROR "release: ${machine}, the build machine, links glibc: CMakePresets.json "
                            "has no preset for its static program")
    endif()
    build_target(${arg_SOURCE} ${build} --preset ${preset} -DTARVEK_MANUAL_FOR=linux_archive)
    set(tree ${arg_WORK}/${machine}-tree)
    set(doc ${tree}/share/doc/tarvek)
    run(${CMAKE_COMMAND} --install ${build} --prefix ${tree} --strip)
    readme_text_lf(${arg_SOURCE}/packaging/linux/README.in ${doc}/README ${arg_VERSION} linux)
    file(COPY_FILE ${arg_SOURCE}/LICENSE ${doc}/LICENSE)
    third_party_text(SOURCE ${arg_SOURCE} BUILD ${build} PROGRAM bin/tarvek TO ${doc}/THIRD-PARTY
                     VERSION ${arg_VERSION} LICENSE_NAME LICENSE)
    file(MAKE_DIRECTORY ${doc}/examples)
    file(COPY_FILE ${arg_SOURCE}/examples/quattro.prn ${doc}/examples/quattro.prn)
    release_check_contents(linux_archive ${tree})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
    list(SORT files)
    string(REPLACE ";" "\n" files "${files}")
    file(WRITE ${arg_WORK}/${machine}-files "${files}\n")
    run(tar --mtime=@${arg_EPOCH} --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --format=gnu
        -C ${tree} --no-recursion --verbatim-files-from -T ${arg_WORK}/${machine}-files -cf -
        COMMAND gzip -9n TO ${arg_DIST}/tarvek-${arg_VERSION}-${machine}.tar.gz)
    release_sbom(FILE ${arg_DIST}/tarvek-${arg_VERSION}-${machine}.tar.gz PROGRAM bin/tarvek
                 MAP ${build}/tarvek.map SOURCE ${arg_SOURCE} WORK ${arg_WORK}
                 VERSION ${arg_VERSION} EPOCH ${arg_EPOCH})
endfunction()
