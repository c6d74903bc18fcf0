# The Debian packages in DIST: the source package, with the source archive
# SOURCE_ARCHIVE as its upstream tarball and debian/ as its own, and a
# binary package for each of ARCHITECTURES built from it as anyone would
# build it, by dpkg-buildpackage in a tree unpacked from the .dsc (one
# other than the build machine's is cross-built), each with its
# .buildinfo and its bill of materials (from the link map of its build).
# Everything is made in WORK.
#   release_debian(SOURCE_ARCHIVE file WORK folder DIST folder VERSION version
#                  EPOCH time ARCHITECTURES architecture...)
function(release_debian)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE_ARCHIVE;WORK;DIST;VERSION;EPOCH" "ARCHITECTURES")
    set(version ${arg_VERSION})
    set(work ${arg_WORK})
    file(MAKE_DIRECTORY ${work})
    file(COPY_FILE ${arg_SOURCE_ARCHIVE} ${work}/tarvek_${version}.orig.tar.gz)
    run(tar -xpzf tarvek_${version}.orig.tar.gz IN ${work})
    run(dpkg-parsechangelog -l ${work}/tarvek-${version}/debian/changelog -S Version OUTPUT debian_version)
    if(NOT debian_version MATCHES "^${version}-[0-9]+$")
        message(FATAL_ERROR "release: debian/changelog's newest entry is ${debian_version}, "
                            "not a revision of ${version}")
    endif()
    # dpkg runs in an environment of the release's own: the .buildinfo
    # records it, and a HOME of its own keeps a builder's dpkg settings out.
    # No SOURCE_DATE_EPOCH: dpkg takes it from debian/changelog's newest
    # entry, as Debian's own build of the .dsc does, so that build gives
    # the released .deb's bytes.  xz on one thread writes the same bytes
    # whatever the number of processors.
    file(MAKE_DIRECTORY ${work}/home)
    release_environment(environment ${work}/home)
    run(${environment} dpkg-source --threads-max=1 -b tarvek-${version} IN ${work})
    set(dsc tarvek_${debian_version}.dsc)
    foreach(name ${dsc} tarvek_${debian_version}.debian.tar.xz tarvek_${version}.orig.tar.gz)
        file(COPY_FILE ${work}/${name} ${arg_DIST}/${name})
    endforeach()
    run(dpkg --print-architecture OUTPUT build_architecture)
    foreach(architecture IN LISTS arg_ARCHITECTURES)
        debian_binary(${architecture} DSC ${work}/${dsc} FOLDER ${work}/${architecture}
                      VERSION ${version} DEBIAN_VERSION ${debian_version} DIST ${arg_DIST}
                      BUILD_ARCHITECTURE ${build_architecture} ENVIRONMENT ${environment}
                      SOURCE ${work}/tarvek-${version} EPOCH ${arg_EPOCH})
    endforeach()
endfunction()

# The binary package of the source package DSC for one architecture, built
# in FOLDER by dpkg-buildpackage in ENVIRONMENT, without its tests, which
# .ci/run runs in a build of its own; the .deb and its .buildinfo go to
# DIST.  One job: the .buildinfo records the number.
function(debian_binary architecture)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DSC;FOLDER;VERSION;DEBIAN_VERSION;DIST;BUILD_ARCHITECTURE;SOURCE;EPOCH"
                          "ENVIRONMENT")
    set(tree ${arg_FOLDER}/tarvek-${arg_VERSION})
    file(MAKE_DIRECTORY ${arg_FOLDER})
    release_warning_explained("extracting unsigned source package"
        "the .dsc is released unsigned, SHA256SUMS's signature covers it")
    release_warning_explained("does not match CC system type"
        "dpkg-architecture, while the cross build's compilers are debhelper's, not CC")
    release_warning_explained("Manually-specified variables were not used"
        "debhelper's CMake settings that tarvek's build has no use for")
    run(${arg_ENVIRONMENT} dpkg-source -x ${arg_DSC} ${tree})
    set(profiles nocheck)
    if(NOT architecture STREQUAL arg_BUILD_ARCHITECTURE)
        set(host_architecture --host-arch=${architecture})
        set(profiles "cross nocheck")
    endif()
    run(${arg_ENVIRONMENT} "DEB_BUILD_OPTIONS=nocheck noautodbgsym parallel=1"
        "DEB_BUILD_PROFILES=${profiles}" dpkg-buildpackage -b -us -uc ${host_architecture} IN ${tree})
    foreach(name tarvek_${arg_DEBIAN_VERSION}_${architecture}.deb
                 tarvek_${arg_DEBIAN_VERSION}_${architecture}.buildinfo)
        file(COPY_FILE ${arg_FOLDER}/${name} ${arg_DIST}/${name})
    endforeach()
    # debhelper's cmake build folder, obj-TRIPLET.
    file(GLOB map ${tree}/obj-*/tarvek.map)
    release_sbom(FILE ${arg_DIST}/tarvek_${arg_DEBIAN_VERSION}_${architecture}.deb PROGRAM /usr/bin/tarvek
                 MAP ${map} SOURCE ${arg_SOURCE} WORK ${arg_FOLDER} VERSION ${arg_VERSION} EPOCH ${arg_EPOCH})
endfunction()
