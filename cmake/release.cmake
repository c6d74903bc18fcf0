# Makes every release file of the checked-out commit in dist/, the same
# bytes on every machine and every run:
#
#   cmake -P cmake/release.cmake      (from the root of a clean checkout)
#
# Every time stamp is the commit's (SOURCE_DATE_EPOCH), archive members are
# sorted and owned by root, and no build path reaches a binary.  Each
# target is built in its own folder under build-release/.
cmake_minimum_required(VERSION 3.25)

get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
set(work ${root}/build-release)
set(dist ${root}/dist)
file(STRINGS ${root}/CMakeLists.txt version_line REGEX "^    VERSION [0-9.]+$")
string(STRIP "${version_line}" version_line)
string(REPLACE "VERSION " "" version "${version_line}")
set(debian_revision 1)

# Everything the release needs, and which Debian package brings it.
set(missing)
foreach(need
        "git;git" "g++;g++" "clang++;clang" "x86_64-w64-mingw32-g++-posix;mingw-w64"
        "dpkg-buildpackage;dpkg-dev" "dh;debhelper" "groff;groff-base" "zip;zip"
        "tar;tar" "gzip;gzip" "sha256sum;coreutils" "touch;coreutils")
    list(GET need 0 tool)
    list(GET need 1 package)
    find_program(${tool}_found ${tool})
    if(NOT ${tool}_found)
        list(APPEND missing "${tool} (Debian: ${package})")
    endif()
endforeach()
if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "release: missing ${missing}")
endif()

# Runs a command and stops the release if it fails.
function(run)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "IN;TO" "")
    if(NOT arg_IN)
        set(arg_IN ${root})
    endif()
    if(arg_TO)
        set(output OUTPUT_FILE ${arg_TO})
    endif()
    execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} WORKING_DIRECTORY ${arg_IN} ${output}
                    RESULT_VARIABLE failed)
    if(failed)
        list(JOIN arg_UNPARSED_ARGUMENTS " " command)
        message(FATAL_ERROR "release: failed (${failed}): ${command}")
    endif()
endfunction()

function(output_of variable)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${root} OUTPUT_VARIABLE text
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "release: failed: ${ARGN}")
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

output_of(changes git status --porcelain)
if(changes)
    message(FATAL_ERROR "release: the checkout has changes; a release is made from a commit:\n${changes}")
endif()
output_of(epoch git log -1 --format=%ct)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C.UTF-8)
file(REMOVE_RECURSE ${work} ${dist})
file(MAKE_DIRECTORY ${work} ${dist})

# The source of the commit, which every build below starts from, so that
# nothing but what was committed goes into a release.
set(source ${work}/tarvek-${version})
run(git archive --format=tar --prefix=tarvek-${version}/ -o ${work}/source.tar HEAD)
run(tar -xf ${work}/source.tar -C ${work})
run(gzip -9n -c ${work}/source.tar TO ${dist}/tarvek-${version}.tar.gz)

# Builds one target of the source in build-release/NAME.  The DOS build
# keeps its toolchain's flags: a flat binary holds no path anyway.
function(build name)
    if(NOT name STREQUAL "dos")
        set(no_build_path "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=${source}/=")
    endif()
    run(${CMAKE_COMMAND} -S ${source} -B ${work}/${name} -DCMAKE_BUILD_TYPE=Release
        -DBUILD_TESTING=OFF ${no_build_path} ${ARGN})
    run(${CMAKE_COMMAND} --build ${work}/${name} --parallel)
endfunction()

# Text for DOS and Windows: CR LF line ends.
function(crlf from to)
    file(READ ${from} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${to} "${text}")
endfunction()

# A zip of a folder's files and folders, in name order, each with the
# commit's time and no owner or other extra field.  The folders have
# entries of their own, as DOS unzip tools expect.
function(zip_folder folder archive)
    file(GLOB_RECURSE names LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
    list(SORT names)
    foreach(name IN LISTS names)
        file(CHMOD ${folder}/${name} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
             DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                   WORLD_READ WORLD_EXECUTE)
        run(touch -h -d @${epoch} ${folder}/${name})
    endforeach()
    run(zip -X -9 -q ${archive} ${names} IN ${folder})
endfunction()

# Linux: a static program for each machine (cmake/release-linux.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/release-linux.cmake)
check_linux_release_tools()
foreach(machine IN LISTS linux_machines)
    linux_archive(${machine})
endforeach()

# Windows: the program, its own read-me, the licence and the example plot.
build(windows --toolchain ${source}/cmake/mingw-w64.cmake "-DCMAKE_EXE_LINKER_FLAGS=-static -s")
set(folder ${work}/windows-zip)
file(MAKE_DIRECTORY ${folder})
file(COPY ${work}/windows/tarvek.exe DESTINATION ${folder})
crlf(${source}/packaging/windows/README.txt ${folder}/README.txt)
crlf(${source}/LICENSE ${folder}/LICENSE.txt)
file(COPY_FILE ${source}/examples/quattro.prn ${folder}/EXAMPLE.PRN)
zip_folder(${folder} ${dist}/tarvek-${version}-windows-x86_64.zip)

# DOS: a FreeDOS package, every name in upper-case 8.3 form, dated by the
# commit rather than by the day of the build.
build(dos --toolchain ${source}/cmake/dos.cmake -DCMAKE_BUILD_TYPE=MinSizeRel)
set(folder ${work}/dos-zip)
file(MAKE_DIRECTORY ${folder}/APPINFO ${folder}/BIN ${folder}/DOC/TARVEK)
file(COPY_FILE ${work}/dos/tarvek.com ${folder}/BIN/TARVEK.COM)
string(TIMESTAMP entered_date "%Y-%m-%d" UTC)
configure_file(${source}/packaging/dos/TARVEK.LSM.in ${work}/TARVEK.LSM @ONLY)
crlf(${work}/TARVEK.LSM ${folder}/APPINFO/TARVEK.LSM)
crlf(${source}/packaging/dos/README.TXT ${folder}/DOC/TARVEK/README.TXT)
crlf(${source}/LICENSE ${folder}/DOC/TARVEK/LICENSE.TXT)
file(COPY_FILE ${source}/examples/quattro.prn ${folder}/DOC/TARVEK/EXAMPLE.PRN)
zip_folder(${folder} ${dist}/tarvek-${version}-dos.zip)

# Debian: debhelper builds the package from the source, with the changelog
# made from CHANGELOG.md's entry for this version.
output_of(items awk -v v=${version} -f ${source}/packaging/changelog-entry.awk
          ${source}/CHANGELOG.md)
if(NOT items)
    message(FATAL_ERROR "release: CHANGELOG.md has no entry for ${version}")
endif()
file(STRINGS ${source}/debian/control maintainer REGEX "^Maintainer: ")
string(REPLACE "Maintainer: " "" maintainer "${maintainer}")
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${source}/debian/changelog
     "tarvek (${version}-${debian_revision}) unstable; urgency=medium\n\n${items}\n\n -- ${maintainer}  ${date}\n")
set(ENV{DEB_BUILD_OPTIONS} "nocheck noautodbgsym")
run(dpkg-buildpackage -b -us -uc IN ${source})
output_of(architecture dpkg --print-architecture)
set(deb tarvek_${version}-${debian_revision}_${architecture}.deb)
file(COPY_FILE ${work}/${deb} ${dist}/${deb})
foreach(architecture IN LISTS debian_cross_architectures)
    debian_cross_package(${architecture})
endforeach()

set(archives ${deb} tarvek-${version}-dos.zip ${linux_release_files}
    tarvek-${version}-windows-x86_64.zip tarvek-${version}.tar.gz)
list(SORT archives)
run(sha256sum ${archives} IN ${dist} TO ${dist}/SHA256SUMS)
message(STATUS "release: ${dist}:")
foreach(name IN LISTS archives ITEMS SHA256SUMS)
    file(SIZE ${dist}/${name} size)
    message(STATUS "  ${name} (${size} bytes)")
endforeach()
