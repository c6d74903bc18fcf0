include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/manual.cmake)

# tarvek-VERSION-1.ARCH.rpm in DIST for each of MACHINES, ARCH being the
# machine's RPM field in cmake/modules/machines.cmake: the files of the machine's
# release archive, tarvek-VERSION-MACHINE.tar.gz of DIST, as an RPM
# system installs them, with a read-me of its own (packaging/rpm/README.in
# of SOURCE) and the manual made for the package's paths.  The program is the archive's, byte for byte, whatever the
# archive holds: rpmbuild repackages it and builds nothing.  Of the
# archive's texts only the manual is made anew, for the package's paths
# (packaging/manual.cmake).  rpmbuild's build file is
# packaging/rpm/tarvek.rpmbuild.in, its summary and description debian/
# control's, its packager debian/copyright's Upstream-Contact and its
# changelog CHANGELOG.md's.  Made in WORK, whose path rpm's scripts
# take unquoted: it must hold no blank or shell character.
#
# linux-armel's package is armv6hl: the RPM systems of ARMv6 (openSUSE's
# for the Raspberry Pi 1 and Zero) are of the hard-float convention, and
# rpm takes an armv6hl package on every armv6hl and armv7hl system.  Its
# program is ARMv5TE code of the soft-float convention, which makes no
# difference to a static program that uses no floating point.  An
# armv5tel package (soft float) would install on no living RPM system
# without --ignorearch.
#
# Two builds of the same commit give the same bytes: the build time and
# every file's time are SOURCE_DATE_EPOCH, the build host is named, the
# payload's compression is fixed, and rpmbuild runs in an environment of
# the release's own (a HOME of its own keeps a builder's ~/.rpmmacros out).
# Each package's bill of materials is beside it, from the link map of
# its archive's program, MAPS/MACHINE/tarvek.map.
#   release_rpm(SOURCE folder WORK folder DIST folder VERSION version
#               EPOCH time MACHINES machine... MAPS folder)
function(release_rpm)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;WORK;DIST;VERSION;EPOCH;MAPS" "MACHINES")
    set(release ${release_rpm_release})
    set(work ${arg_WORK})
    file(MAKE_DIRECTORY ${work}/home)
    rpm_build_file(${work}/tarvek.rpmbuild SOURCE ${arg_SOURCE} VERSION ${arg_VERSION} RELEASE ${release})
    release_environment(environment ${work}/home SOURCE_DATE_EPOCH=${arg_EPOCH})
    foreach(machine IN LISTS arg_MACHINES)
        linux_machine_field(architecture ${machine} RPM)
        set(package tarvek-${arg_VERSION}-${release}.${architecture}.rpm)
        set(archive ${work}/${machine}-archive)
        file(MAKE_DIRECTORY ${archive})
        run(tar -xzf ${arg_DIST}/tarvek-${arg_VERSION}-${machine}.tar.gz -C ${archive})
        tarvek_manual(TO ${archive}/share/man/man1/tarvek.1 SOURCE ${arg_SOURCE} VERSION ${arg_VERSION} FOR rpm)
        # The read-me's words: @version@, @release@, @package@, @machine@.
        readme_text_lf(${arg_SOURCE}/packaging/rpm/README.in ${work}/${machine}-README ${arg_VERSION} linux)
        set(top ${work}/${machine})
        run(${environment} rpmbuild --quiet -bb --target ${architecture}
            --define "_topdir ${top}" --define "_tmppath ${top}/tmp"
            --define "_buildhost reproducible" --define "use_source_date_epoch_as_buildtime 1"
            --define "_build_id_links none" --define "_binary_payload w9.gzdio"
            --define "archive ${archive}" --define "readme ${work}/${machine}-README"
            ${work}/tarvek.rpmbuild)
        file(COPY_FILE ${top}/RPMS/${architecture}/${package} ${arg_DIST}/${package})
        release_sbom(FILE ${arg_DIST}/${package} PROGRAM /usr/bin/tarvek MAP ${arg_MAPS}/${machine}/tarvek.map
                     SOURCE ${arg_SOURCE} WORK ${work} VERSION ${arg_VERSION} EPOCH ${arg_EPOCH})
    endforeach()
endfunction()

# rpmbuild's build file TO, made from SOURCE's packaging/rpm/tarvek.rpmbuild.in.
function(rpm_build_file to)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE;VERSION;RELEASE" "")
    set(version ${arg_VERSION})
    set(release ${arg_RELEASE})
    upstream_contact(packager ${arg_SOURCE} "the RPM packages' packager")
    # debian/control's Description: its first line, capitalized as RPM's
    # summaries are, and its paragraphs, each line's leading blank taken
    # off and a line of " ." made empty.
    package_description(summary description ${arg_SOURCE} "the RPM packages")
    string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" description "${description}")
    string(REGEX REPLACE "(^|\n) " "\\1" description "${description}")
    string(STRIP "${description}" description)
    # The project's homepage (cmake/modules/contact.cmake), when it has one.
    set(url "")
    if(NOT tarvek_homepage STREQUAL "")
        set(url "URL: ${tarvek_homepage}\n")
    endif()
    rpm_changelog(changelog ${arg_SOURCE} "${packager}" ${release})
    # rpm expands macros everywhere in its build file; a text's own % stays one.
    foreach(text packager summary description changelog url)
        string(REPLACE "%" "%%" ${text} "${${text}}")
    endforeach()
    configure_file(${arg_SOURCE}/packaging/rpm/tarvek.rpmbuild.in ${to} @ONLY)
endfunction()

# The %changelog of the packages: an entry for each version of SOURCE's
# CHANGELOG.md, newest first, of revision RELEASE, dated as it is and by
# PACKAGER, with the bullets packaging/changelog-entry.awk words for
# debian/changelog, in RPM's form ("- " and a two-blank indent).
function(rpm_changelog variable source packager release)
    file(STRINGS ${source}/CHANGELOG.md headings REGEX "^## ")
    set(entries "")
    foreach(heading IN LISTS headings)
        if(NOT heading MATCHES "^## ([0-9][0-9.]*) - ([0-9-]+)$")
            message(FATAL_ERROR "release: CHANGELOG.md: not '## VERSION - YYYY-MM-DD': ${heading}")
        endif()
        set(version ${CMAKE_MATCH_1})
        run(date -u -d ${CMAKE_MATCH_2} "+%a %b %d %Y" OUTPUT day)
        run(awk -v v=${version} -f ${source}/packaging/changelog-entry.awk ${source}/CHANGELOG.md
            OUTPUT bullets)
        string(REGEX REPLACE "(^|\n)  \\* " "\\1- " bullets "${bullets}")
        string(REGEX REPLACE "(^|\n)    " "\\1  " bullets "${bullets}")
        string(APPEND entries "* ${day} ${packager} - ${version}-${release}\n${bullets}\n\n")
    endforeach()
    string(STRIP "${entries}" entries)
    set(${variable} "${entries}" PARENT_SCOPE)
endfunction()
