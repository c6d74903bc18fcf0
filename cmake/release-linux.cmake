# The Linux files of a release, included by cmake/release.cmake after its
# helpers (run, output_of, build): a static program for each machine in an
# archive laid out as a prefix, and the architectures the Debian package is
# cross-built for besides the build machine's own.

set(linux_machines x86_64 i686 aarch64 armhf riscv64)
set(debian_cross_architectures arm64 armhf)

# What the cross-built Debian packages need beyond the compilers, which the
# release checks for with the rest of its tools.
function(check_linux_release_tools)
    set(missing)
    output_of(foreign dpkg --print-foreign-architectures)
    string(REPLACE "\n" ";" foreign "${foreign}")
    foreach(architecture IN LISTS debian_cross_architectures)
        if(NOT architecture IN_LIST foreign)
            list(APPEND missing "the ${architecture} architecture in dpkg (dpkg --add-architecture ${architecture}, then libc6:${architecture} and crossbuild-essential-${architecture})")
        endif()
    endforeach()
    if(missing)
        list(JOIN missing ", " missing)
        message(FATAL_ERROR "release: missing ${missing}")
    endif()
endfunction()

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

