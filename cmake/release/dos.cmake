# tarvek-VERSION-dos.zip in DIST: a FreeDOS package of the DOS program,
# built from SOURCE in WORK/dos, every name in upper-case 8.3 form, dated
# by the commit (SOURCE_DATE_EPOCH) rather than by the day of the build.
#   release_dos(SOURCE folder WORK folder DIST folder VERSION version EPOCH time)
function(release_dos)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;WORK;DIST;VERSION;EPOCH" "")
    set(build ${arg_WORK}/dos)
    build_target(${arg_SOURCE} ${build} MAP_SOURCE OFF --toolchain ${arg_SOURCE}/cmake/toolchains/dos.cmake
                 -DCMAKE_BUILD_TYPE=MinSizeRel)
    set(folder ${arg_WORK}/dos-zip)
    file(MAKE_DIRECTORY ${folder}/APPINFO ${folder}/BIN ${folder}/DOC/TARVEK)
    file(COPY_FILE ${build}/tarvek.com ${folder}/BIN/TARVEK.COM)
    # The template's words: @version@ and @entered_date@.
    set(version ${arg_VERSION})
    string(TIMESTAMP entered_date "%Y-%m-%d" UTC)
    configure_file(${arg_SOURCE}/packaging/dos/TARVEK.LSM.in ${arg_WORK}/TARVEK.LSM @ONLY)
    crlf(${arg_WORK}/TARVEK.LSM ${folder}/APPINFO/TARVEK.LSM)
    readme_text(${arg_SOURCE}/packaging/dos/README.TXT.in ${folder}/DOC/TARVEK/README.TXT ${arg_VERSION})
    crlf(${arg_SOURCE}/LICENSE ${folder}/DOC/TARVEK/LICENSE.TXT)
    file(COPY_FILE ${arg_SOURCE}/examples/quattro.prn ${folder}/DOC/TARVEK/EXAMPLE.PRN)
    zip_folder(${folder} ${arg_DIST}/tarvek-${arg_VERSION}-dos.zip ${arg_EPOCH})
endfunction()
