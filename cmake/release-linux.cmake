# The Linux archives of a release, included by cmake/release.cmake after
# its helpers (run, build): a static program for each machine in an archive
# laid out as a prefix.

set(linux_machines x86_64 i686 aarch64 armhf riscv64)

# tarvek-VERSION-linux-MACHINE.tar.gz: bin/tarvek, its manual and its
# texts, to unpack into a prefix such as /usr/local.  The program is static,
# so it needs only the kernel.
function(linux_archive machine)
    set(name linux-${machine})
    if(NOT machine STREQUAL "x86_64")
        set(toolchain --toolchain ${source}/cmake/${machine}-linux.cmake)
    endif()
    build(${name} ${toolchain} -DTARVEK_STATIC=ON)
    set(tree ${work}/${name}-tree)
    run(${CMAKE_COMMAND} --install ${work}/${name} --prefix ${tree} --strip)
    file(COPY ${source}/README.md ${source}/LICENSE DESTINATION ${tree}/share/doc/tarvek)
    set(archive tarvek-${version}-${name}.tar.gz)
    run(tar --sort=name --mtime=@${epoch} --owner=0 --group=0 --numeric-owner
        --mode=u=rwX,go=rX --format=gnu -C ${tree} -cf - bin share
        COMMAND gzip -9n TO ${dist}/${archive})
endfunction()

