# Makes every release file in dist/, the same bytes on every machine and
# every run, from either of two places:
#
#   cmake [-DSIGNING_KEY=FINGERPRINT] -P cmake/release.cmake
#                                     (from the root of a git checkout whose
#                                      tracked files are as committed, or of
#                                      the unpacked source archive)
#
# With SIGNING_KEY, that key of the user's GnuPG keyring signs SHA256SUMS
# (cmake/release/signature.cmake); without it, the release is unsigned and
# says so.
# Every time stamp is the commit's (SOURCE_DATE_EPOCH), archive members are
# sorted and owned by root, and no build path reaches a binary.  The
# source archive carries SOURCE-MANIFEST (the commit, its time and every
# file's SHA-256), from which the same release is made again without git.
# Each target is built in its own folder under build-release/, and dist/
# is made there too: the dist/ of the release before stays as it was until
# every file of the new one has been made, and a release that fails or is
# refused leaves it alone.  Each kind of file is made by a part of its own
# under cmake/release/; the machines are those of
# cmake/modules/machines.cmake.
cmake_minimum_required(VERSION 3.25)

get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
set(work ${root}/build-release)
set(dist ${work}/dist)
include(${CMAKE_CURRENT_LIST_DIR}/modules/machines.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/modules/version.cmake)
foreach(part common contents tools source signature sbom linux rpm arch windows dos debian)
    include(${CMAKE_CURRENT_LIST_DIR}/release/${part}.cmake)
endforeach()

linux_machines_with(released RELEASED)
linux_machines_with(cross_released RELEASED NOT BUILD)
set(cross_triplets)
foreach(machine IN LISTS cross_released)
    linux_machine_field(triplet ${machine} TRIPLET)
    list(APPEND cross_triplets ${triplet})
endforeach()
linux_machines_with(packaged PACKAGED)
linux_machines_with(cross_packaged PACKAGED NOT BUILD)
set(debian_architectures)
set(debian_cross_architectures)
foreach(machine IN LISTS packaged)
    linux_machine_field(architecture ${machine} DEBIAN)
    list(APPEND debian_architectures ${architecture})
    if(machine IN_LIST cross_packaged)
        list(APPEND debian_cross_architectures ${architecture})
    endif()
endforeach()
set(musl_architectures)
foreach(machine IN LISTS released)
    linux_machine_field(libc ${machine} LIBC)
    linux_machine_field(architecture ${machine} DEBIAN)
    if(libc STREQUAL "musl")
        list(APPEND musl_architectures ${architecture})
    endif()
endforeach()
# Nothing of the builder's own environment reaches a file: the compilers
# and flags are the toolchain files' and dpkg-buildflags', and the archivers
# and compressors run with their defaults.
foreach(variable CC CXX CPP CFLAGS CXXFLAGS CPPFLAGS LDFLAGS MAKEFLAGS MFLAGS MAKELEVEL
        TAR_OPTIONS GZIP XZ_OPT XZ_DEFAULTS ZIPOPT)
    unset(ENV{${variable}})
endforeach()
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C.UTF-8)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${dist})
# The tools' own output (cmake/release/common.cmake's run()).
set(release_log ${work}/release.log)
file(WRITE ${release_log} "")
set(release_step_count 10)
if(SIGNING_KEY)
    set(release_step_count 12)
endif()

release_step("Tools")
release_check_tools(TRIPLETS ${cross_triplets} ARCHITECTURES ${debian_cross_architectures}
                    MUSL ${musl_architectures})
release_step("Source archive")
release_source(ROOT ${root} WORK ${work} DIST ${dist} VERSION version EPOCH epoch SOURCE source)
# The signing key is tried before the first build.  The documents say
# what a signed release holds (TARVEK_SIGNED) and name the key by the
# fingerprint read from it (TARVEK_FINGERPRINT).
set(TARVEK_SIGNED FALSE)
set(TARVEK_FINGERPRINT "")
if(SIGNING_KEY)
    release_step("Signing key")
    release_signing_key(KEY ${SIGNING_KEY} EPOCH ${epoch} WORK ${work}
                        FINGERPRINT_OUT signing_key TIME_OUT signing_time)
    set(TARVEK_SIGNED TRUE)
    set(TARVEK_FINGERPRINT ${signing_key})
endif()
set(made SOURCE ${source} WORK ${work} DIST ${dist} VERSION ${version} EPOCH ${epoch})
release_step("Linux archives")
foreach(machine IN LISTS released)
    release_linux(${machine} ${made})
endforeach()
# rpmbuild's scripts take their folder unquoted: from a folder whose path
# holds a blank or a shell character, the RPM packages are built in a
# folder of their own in /tmp.
release_step("RPM packages")
set(rpm_work ${work}/rpm)
if(work MATCHES "[^-A-Za-z0-9_./+]")
    run(mktemp -d /tmp/tarvek-rpm.XXXXXX OUTPUT rpm_work)
endif()
release_rpm(SOURCE ${source} WORK ${rpm_work} DIST ${dist} VERSION ${version} EPOCH ${epoch}
            MACHINES ${released} MAPS ${work})
if(NOT rpm_work STREQUAL "${work}/rpm")
    file(REMOVE_RECURSE ${rpm_work})
endif()
release_step("Arch packages and the AUR's files")
linux_machines_with(arch_released RELEASED ARCH)
release_arch(SOURCE ${source} WORK ${work}/arch DIST ${dist} VERSION ${version} EPOCH ${epoch}
             MACHINES ${arch_released} MAPS ${work})
release_step("Windows zips")
foreach(processor IN LISTS release_windows_processors)
    release_windows(${processor} ${made})
endforeach()
release_step("DOS zip")
release_dos(SOURCE_ARCHIVE ${dist}/tarvek-${version}.tar.gz ${made})
# dpkg-buildflags maps the build folder out of the binaries only when its
# path holds no blank: the packages are built in a folder of their own in
# /tmp when the release's has one.
release_step("Debian packages")
set(debian_work ${work}/debian)
if(work MATCHES "[ \t]")
    run(mktemp -d /tmp/tarvek-debian.XXXXXX OUTPUT debian_work)
endif()
release_debian(SOURCE_ARCHIVE ${dist}/tarvek-${version}.tar.gz WORK ${debian_work} DIST ${dist}
               VERSION ${version} EPOCH ${epoch} ARCHITECTURES ${debian_architectures})
if(NOT debian_work STREQUAL "${work}/debian")
    file(REMOVE_RECURSE ${debian_work})
endif()

# The checksums of every release file, the .buildinfo too: it records when
# its package was built, and a user who takes it checks it like any other.
release_step("SHA256SUMS")
file(GLOB files LIST_DIRECTORIES false RELATIVE ${dist} ${dist}/*)
list(SORT files)
run(sha256sum ${files} IN ${dist} TO ${dist}/SHA256SUMS)
# Every release file is one cmake/release/contents.cmake names, which the
# documents are held to: the signature and its key only when signed.
release_file_names(release_contents_release ${source})
if(SIGNING_KEY)
    release_step("Signature")
    release_sign(${dist} ${signing_key} ${signing_time})
else()
    list(REMOVE_ITEM release_contents_release ${release_signature} ${release_signing_key}
                                              ${release_signing_keyring})
endif()
release_step("dist/, checked whole, in place of the one before")
release_check_contents(release ${dist} ${version})
# The new dist/ takes the place of the old one only now that it is whole;
# the old one is kept in build-release/ until then.
if(EXISTS ${root}/dist)
    file(RENAME ${root}/dist ${work}/dist-before)
endif()
file(RENAME ${dist} ${root}/dist)
file(REMOVE_RECURSE ${work}/dist-before)

# What was made, a line per format (cmake/release/contents.cmake).
release_say("Made in ${root}/dist:")
file(GLOB names LIST_DIRECTORIES false RELATIVE ${root}/dist ${root}/dist/*)
release_formats_made(lines "${names}" ${version})
foreach(line IN LISTS lines)
    release_say("  ${line}")
endforeach()
if(SIGNING_KEY)
    release_say("SHA256SUMS signed by the key ${signing_key}.")
else()
    release_say("SHA256SUMS is unsigned (cmake -DSIGNING_KEY=KEY -P cmake/release.cmake signs it).")
endif()
release_say("The tools' own output: ${release_log}")
