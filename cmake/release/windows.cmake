# tarvek-VERSION-windows-PROCESSOR.zip in DIST, for x86_64 (64-bit Windows)
# or i686 (32-bit Windows, XP and later): the Windows console program, built
# from SOURCE in WORK/windows-PROCESSOR with cmake/toolchains/windows-
# PROCESSOR.cmake, its own read-me, the licence, the notices of the code
# it links from outside src/ (the mingw-w64 runtime's import libraries)
# and the example plot; its bill of materials beside it.
#   release_windows(PROCESSOR SOURCE folder WORK folder DIST folder VERSION version EPOCH time)
function(release_windows processor)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE;WORK;DIST;VERSION;EPOCH" "")
    set(name windows-${processor})
    set(build ${arg_WORK}/${name})
    build_target(${arg_SOURCE} ${build} --toolchain ${arg_SOURCE}/cmake/toolchains/${name}.cmake
                 "-DCMAKE_EXE_LINKER_FLAGS=-static -s")
    set(folder ${arg_WORK}/${name}-zip)
    file(MAKE_DIRECTORY ${folder})
    file(COPY ${build}/tarvek.exe DESTINATION ${folder})
    # The read-me's words for the program's Windows (@windows@); its zip's
    # name is tarvek-VERSION-windows-@processor@.zip.
    if(processor STREQUAL "i686")
        set(windows "32-bit: Windows XP and later, 64-bit Windows too")
    else()
        set(windows "64-bit")
    endif()
    readme_text(${arg_SOURCE}/packaging/windows/README.txt.in ${folder}/README.txt ${arg_VERSION} windows)
    crlf(${arg_SOURCE}/LICENSE ${folder}/LICENSE.txt)
    third_party_text(SOURCE ${arg_SOURCE} BUILD ${build} PROGRAM tarvek.exe TO ${arg_WORK}/${name}-third-party
                     VERSION ${arg_VERSION} LICENSE_NAME LICENSE.txt)
    crlf(${arg_WORK}/${name}-third-party ${folder}/THIRD-PARTY.txt)
    file(COPY_FILE ${arg_SOURCE}/examples/quattro.prn ${folder}/EXAMPLE.PRN)
    release_check_contents(windows_zip ${folder})
    zip_folder(${folder} ${arg_DIST}/tarvek-${arg_VERSION}-${name}.zip ${arg_EPOCH})
    release_sbom(FILE ${arg_DIST}/tarvek-${arg_VERSION}-${name}.zip PROGRAM tarvek.exe
                 MAP ${build}/tarvek.map SOURCE ${arg_SOURCE} WORK ${arg_WORK}
                 VERSION ${arg_VERSION} EPOCH ${arg_EPOCH})
endfunction()
