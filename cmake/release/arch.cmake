include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/manual.cmake)

# tarvek-VERSION-1-ARCH.pkg.tar.zst in DIST for each of MACHINES, ARCH
# being the machine's ARCH field in cmake/modules/machines.cmake: the
# files of the machine's release archive, tarvek-VERSION-MACHINE.tar.gz of
# DIST, as pacman installs them, with a read-me of its own (packaging/
# arch/README.in of SOURCE) and the manual made for the package's paths
# (packaging/manual.cmake).  makepkg builds them from packaging/arch/
# PKGBUILD.in, which repackages the archive and builds nothing, so the
# program is the archive's, byte for byte; its pkgdesc is debian/
# control's summary and its packager debian/copyright's Upstream-Contact.
# The build file, the .SRCINFO the AUR shows of it, the read-me it fills
# in for each machine and the manual go to DIST, named
# tarvek-VERSION-1-aur.PKGBUILD, .SRCINFO, .README and .1 for an AUR
# maintainer to take (the first two renamed): their url is the project's homepage
# (cmake/modules/contact.cmake), and the archives are downloaded from the
# release's files published under it, HOMEPAGE/releases/VERSION/ (local
# files while there is none).  Each package has its bill of materials
# (cmake/release/sbom.cmake), made in WORK from the link's map of its
# archive's program, MAPS/MACHINE/tarvek.map.
#
# makepkg refuses to run as root: a release run as root runs it as the
# unprivileged user nobody.  Two builds of the same commit give the same
# bytes: every time is SOURCE_DATE_EPOCH, makepkg takes a makepkg.conf
# of the release's own (packaging/arch/makepkg.conf.in) and nothing of the
# builder's environment, and runs in a folder of a fixed name,
# release_arch_folder, since the .BUILDINFO records where it ran.  That
# folder is the release's alone while it builds there: a second release
# waits for the first to finish with it.
#   release_arch(SOURCE folder WORK folder DIST folder VERSION version EPOCH time
#                MACHINES machine... MAPS folder)
set(release_arch_folder /tmp/tarvek-arch-build)
function(release_arch)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;WORK;DIST;VERSION;EPOCH;MAPS" "MACHINES")
    set(version ${arg_VERSION})
    set(release ${release_arch_release})
    set(build ${release_arch_folder})
    file(LOCK ${build}.lock GUARD FUNCTION TIMEOUT 3600 RESULT_VARIABLE refused)
    if(refused)
        message(FATAL_ERROR "release: cannot have ${build}.lock, which keeps the Arch packages' folder "
                            "${build} to one release at a time: ${refused}")
    endif()
    # The lock stays, for every user's release to wait on: the one who made
    # it lets every other write it, as taking it asks.
    execute_process(COMMAND chmod a+rw ${build}.lock ERROR_QUIET)
    # Left by a release that stopped on its way.
    file(REMOVE_RECURSE ${build})
    file(MAKE_DIRECTORY ${build}/home)

    # The read-me's words: @version@, @release@, @arch_package@, @arch_machines@;
    # the build file puts in the machine for @CARCH@.
    set(CARCH @CARCH@)
    set(arch_package tarvek-${version}-${release}-@CARCH@.pkg.tar.zst)
    arch_machines_text(arch_machines ${version})
    string(REPLACE "VERSION" "${version}" aur "${release_aur_name}")
    readme_text_lf(${arg_SOURCE}/packaging/arch/README.in ${build}/${aur}.README ${version} linux)
    tarvek_manual(TO ${build}/${aur}.1 SOURCE ${arg_SOURCE} VERSION ${version} FOR arch)
    foreach(machine IN LISTS arg_MACHINES)
        file(COPY_FILE ${arg_DIST}/tarvek-${version}-${machine}.tar.gz
             ${build}/tarvek-${version}-${machine}.tar.gz)
    endforeach()
    arch_build_file(${build}/PKGBUILD SOURCE ${arg_SOURCE} VERSION ${version} RELEASE ${release}
                    FOLDER ${build} AUR ${aur} MACHINES ${arg_MACHINES})
    upstream_contact(packager ${arg_SOURCE} "the Arch packages' packager")

    set(makepkg makepkg)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
        run(id -g nobody OUTPUT group)
        run(chown -R nobody:${group} ${build})
        set(makepkg setpriv --reuid=nobody --regid=${group} --clear-groups makepkg)
    endif()
    release_environment(environment ${build}/home SOURCE_DATE_EPOCH=${arg_EPOCH})
    release_warning_explained("Skipping dependency checks"
        "makepkg --nodeps, for this is no Arch system and the packages need nothing built")
    foreach(machine IN LISTS arg_MACHINES)
        linux_machine_field(architecture ${machine} ARCH)
        set(package tarvek-${version}-${release}-${architecture}.pkg.tar.zst)
        set(configuration ${build}/makepkg-${architecture}.conf)
        configure_file(${arg_SOURCE}/packaging/arch/makepkg.conf.in ${configuration} @ONLY)
        run(${environment} ${makepkg} --config ${configuration} --nodeps --noconfirm --force --cleanbuild
            IN ${build})
        release_check_contents(arch ${build}/pkg/tarvek)
        file(COPY_FILE ${build}/${package} ${arg_DIST}/${package})
        release_sbom(FILE ${arg_DIST}/${package} PROGRAM /usr/bin/tarvek MAP ${arg_MAPS}/${machine}/tarvek.map
                     SOURCE ${arg_SOURCE} WORK ${arg_WORK} VERSION ${version} EPOCH ${arg_EPOCH})
    endforeach()
    run(${environment} ${makepkg} --config ${configuration} --printsrcinfo IN ${build} TO ${build}/.SRCINFO)
    file(COPY_FILE ${build}/PKGBUILD ${arg_DIST}/${aur}.PKGBUILD)
    file(COPY_FILE ${build}/.SRCINFO ${arg_DIST}/${aur}.SRCINFO)
    file(COPY_FILE ${build}/${aur}.README ${arg_DIST}/${aur}.README)
    file(COPY_FILE ${build}/${aur}.1 ${arg_DIST}/${aur}.1)
    file(REMOVE_RECURSE ${build})
endfunction()

# The read-me's table of the packages, into VARIABLE: a line each, the
# machine by its ARCH, its description and the release archive of VERSION
# whose program the package holds.
function(arch_machines_text variable version)
    linux_machines_with(machines RELEASED ARCH)
    set(text "")
    foreach(machine IN LISTS machines)
        linux_machine_field(architecture ${machine} ARCH)
        linux_machine_field(description ${machine} DESCRIPTION)
        string(LENGTH "${architecture}" length)
        math(EXPR pad "9 - ${length}")
        string(REPEAT " " ${pad} blanks)
        set(row "             ${description}; tarvek-${version}-${machine}.tar.gz\n")
        string(REGEX REPLACE "^ +" "    ${architecture}${blanks}" row "${row}")
        string(APPEND text "${row}")
    endforeach()
    string(REGEX REPLACE "\n$" "" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# makepkg's build file TO, made from SOURCE's packaging/arch/PKGBUILD.in
# for MACHINES, with the checksums of the read-me and the manual (AUR.README
# and AUR.1) and of the archives in FOLDER.
function(arch_build_file to)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE;VERSION;RELEASE;FOLDER;AUR" "MACHINES")
    set(version ${arg_VERSION})
    set(release ${arg_RELEASE})
    upstream_contact(packager ${arg_SOURCE} "the PKGBUILD's maintainer")
    package_description(summary description ${arg_SOURCE} "the Arch packages")
    set(homepage "${tarvek_homepage}")
    # Every text goes in between single quotes.
    foreach(text summary homepage)
        string(REPLACE "'" "'\\''" ${text} "${${text}}")
    endforeach()
    set(url "")
    set(download "")
    if(homepage)
        set(url "url='${homepage}'\n")
        set(download "$url/releases/$pkgver/")
    endif()
    set(architectures)
    set(sources)
    set(sums)
    foreach(machine IN LISTS arg_MACHINES)
        linux_machine_field(architecture ${machine} ARCH)
        file(SHA256 ${arg_FOLDER}/tarvek-${version}-${machine}.tar.gz sum)
        list(APPEND architectures "'${architecture}'")
        list(APPEND sources "source_${architecture}=(\"${download}tarvek-$pkgver-${machine}.tar.gz\")")
        list(APPEND sums "sha256sums_${architecture}=('${sum}')")
    endforeach()
    list(JOIN architectures " " architectures)
    list(JOIN sources "\n" sources)
    list(JOIN sums "\n" sums)
    file(SHA256 ${arg_FOLDER}/${arg_AUR}.README readme_sum)
    file(SHA256 ${arg_FOLDER}/${arg_AUR}.1 manual_sum)
    set(CARCH @CARCH@)
    configure_file(${arg_SOURCE}/packaging/arch/PKGBUILD.in ${to} @ONLY)
endfunction()
