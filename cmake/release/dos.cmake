# The DOS program as a FreeDOS package in DIST, tarvek-VERSION-dos.zip,
# which FreeDOS installs once it is named TARVEK.ZIP, as its read-me says
# (FreeDOS takes the package's name from the zip's, at most 8 of a-z, 0-9
# and _).  Built from SOURCE in WORK/dos; every name in upper-case 8.3
# form, dated by the commit (SOURCE_DATE_EPOCH) rather than by the day of
# the build.  The sources go as FreeDOS packages carry them:
# SOURCE\TARVEK\SOURCES.ZIP, a zip of the files of SOURCE_ARCHIVE, so that
# every name of the package stays 8.3.  The program links nothing from
# outside src/, so no THIRD-PARTY text, and its bill of materials lists
# no library.
#   release_dos(SOURCE folder SOURCE_ARCHIVE file WORK folder DIST folder
#               VERSION version EPOCH time)
function(release_dos)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;SOURCE_ARCHIVE;WORK;DIST;VERSION;EPOCH" "")
    set(build ${arg_WORK}/dos)
    build_target(${arg_SOURCE} ${build} MAP_SOURCE OFF --toolchain ${arg_SOURCE}/cmake/toolchains/dos.cmake
                 -DCMAKE_BUILD_TYPE=MinSizeRel -DTARVEK_DOS=ON)
    set(folder ${arg_WORK}/dos-zip)
    file(MAKE_DIRECTORY ${folder}/APPINFO ${folder}/BIN ${folder}/DOC/TARVEK ${folder}/SOURCE/TARVEK)
    file(COPY_FILE ${build}/tarvek.com ${folder}/BIN/TARVEK.COM)
    dos_lsm(${arg_WORK}/TARVEK.LSM ${arg_SOURCE} ${arg_VERSION})
    crlf(${arg_WORK}/TARVEK.LSM ${folder}/APPINFO/TARVEK.LSM)
    readme_text(${arg_SOURCE}/packaging/dos/README.TXT.in ${folder}/DOC/TARVEK/README.TXT ${arg_VERSION} dos)
    crlf(${arg_SOURCE}/LICENSE ${folder}/DOC/TARVEK/LICENSE.TXT)
    file(COPY_FILE ${arg_SOURCE}/examples/quattro.prn ${folder}/DOC/TARVEK/EXAMPLE.PRN)
    # The source archive's files as it unpacks them, modes and all.
    set(sources ${arg_WORK}/dos-sources)
    file(MAKE_DIRECTORY ${sources})
    run(tar -xpzf ${arg_SOURCE_ARCHIVE} -C ${sources})
    zip_folder(${sources} ${folder}/SOURCE/TARVEK/SOURCES.ZIP ${arg_EPOCH} KEEP_MODES)
    release_check_contents(dos_zip ${folder})
    set(package ${arg_DIST}/tarvek-${arg_VERSION}-dos.zip)
    zip_folder(${folder} ${package} ${arg_EPOCH})
    release_sbom(FILE ${package} PROGRAM BIN/TARVEK.COM MAP ${build}/tarvek.map SOURCE ${arg_SOURCE}
                 WORK ${arg_WORK} VERSION ${arg_VERSION} EPOCH ${arg_EPOCH})
endfunction()

# The package's LSM, TO with line feeds, from SOURCE's template: the
# version VERSION, entered on the day CHANGELOG.md gives it, and the
# project's homepage as its Primary-site when there is one
# (cmake/modules/contact.cmake).
function(dos_lsm to source version)
    changelog_day(entered_date ${source}/CHANGELOG.md ${version})
    set(primary_site "")
    if(NOT tarvek_homepage STREQUAL "")
        set(primary_site "Primary-site:   ${tarvek_homepage}\n")
    endif()
    configure_file(${source}/packaging/dos/TARVEK.LSM.in ${to} @ONLY)
endfunction()
