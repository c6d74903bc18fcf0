# tarvek-VERSION-windows-x86_64.zip in DIST: the Windows console program,
# built from SOURCE in WORK/windows, its own read-me, the licence and the
# example plot.
#   release_windows(SOURCE folder WORK folder DIST folder VERSION version EPOCH time)
function(release_windows)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;WORK;DIST;VERSION;EPOCH" "")
    set(build ${arg_WORK}/windows)
    build_target(${arg_SOURCE} ${build} --toolchain ${arg_SOURCE}/cmake/toolchains/windows-x86_64.cmake
                 "-DCMAKE_EXE_LINKER_FLAGS=-static -s")
    set(folder ${arg_WORK}/windows-zip)
    file(MAKE_DIRECTORY ${folder})
    file(COPY ${build}/tarvek.exe DESTINATION ${folder})
    readme_text(${arg_SOURCE}/packaging/windows/README.txt.in ${folder}/README.txt ${arg_VERSION})
    crlf(${arg_SOURCE}/LICENSE ${folder}/LICENSE.txt)
    file(COPY_FILE ${arg_SOURCE}/examples/quattro.prn ${folder}/EXAMPLE.PRN)
    zip_folder(${folder} ${arg_DIST}/tarvek-${arg_VERSION}-windows-x86_64.zip ${arg_EPOCH})
endfunction()
