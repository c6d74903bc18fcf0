# tarvek-VERSION-MACHINE.tar.gz in DIST: the static program of one Linux
# machine, built from SOURCE in WORK/MACHINE with the machine's TOOLCHAIN
# (none for the machine the release runs on), with its manual and its
# texts, laid out as a prefix such as /usr/local to unpack into.  The
# program is static, so it needs only the kernel.
#   release_linux(MACHINE [TOOLCHAIN file] SOURCE folder WORK folder DIST folder
#                 VERSION version EPOCH time)
function(release_linux machine)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TOOLCHAIN;SOURCE;WORK;DIST;VERSION;EPOCH" "")
    set(build ${arg_WORK}/${machine})
    if(arg_TOOLCHAIN)
        set(toolchain --toolchain ${arg_TOOLCHAIN})
    endif()
    build_target(${arg_SOURCE} ${build} ${toolchain} -DTARVEK_STATIC=ON)
    set(tree ${arg_WORK}/${machine}-tree)
    run(${CMAKE_COMMAND} --install ${build} --prefix ${tree} --strip)
    file(COPY ${arg_SOURCE}/README.md ${arg_SOURCE}/LICENSE DESTINATION ${tree}/share/doc/tarvek)
    run(tar --sort=name --mtime=@${arg_EPOCH} --owner=0 --group=0 --numeric-owner
        --mode=u=rwX,go=rX --format=gnu -C ${tree} -cf - bin share
        COMMAND gzip -9n TO ${arg_DIST}/tarvek-${arg_VERSION}-${machine}.tar.gz)
endfunction()
