# Makes every release file in dist/, the same bytes on every machine and
# every run, from either of two places:
#
#   cmake -P cmake/release.cmake      (from the root of a git checkout whose
#                                      tracked files are as committed, or of
#                                      the unpacked source archive)
#
# Every time stamp is the commit's (SOURCE_DATE_EPOCH), archive members are
# sorted and owned by root, and no build path reaches a binary.  The
# source archive carries SOURCE-MANIFEST (the commit, its time and every
# file's SHA-256), from which the same release is made again without git.
# Each target is built in its own folder under build-release/; dist/ appears
# only when every file of it has been made.
cmake_minimum_required(VERSION 3.25)

get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)
set(work ${root}/build-release)
set(dist ${work}/dist)
set(manifest_name SOURCE-MANIFEST)

# Everything the release needs, and which Debian package brings it.
set(missing)
foreach(need
        "g++;g++" "x86_64-w64-mingw32-g++-posix;mingw-w64"
        "i686-linux-gnu-g++;g++-i686-linux-gnu" "aarch64-linux-gnu-g++;g++-aarch64-linux-gnu"
        "arm-linux-gnueabihf-g++;g++-arm-linux-gnueabihf" "riscv64-linux-gnu-g++;g++-riscv64-linux-gnu"
        "dpkg-buildpackage;dpkg-dev" "dpkg-source;dpkg-dev" "dh;debhelper"
        "zip;zip" "tar;tar" "gzip;gzip" "xz;xz-utils"
        "sha256sum;coreutils" "touch;coreutils" "env;coreutils")
    list(GET need 0 tool)
    list(GET need 1 package)
    find_program(${tool}_found ${tool})
    if(NOT ${tool}_found)
        list(APPEND missing "${tool} (Debian: ${package})")
    endif()
endforeach()
# The Debian package is cross-built for these besides the build machine's
# own architecture, against their C libraries, which dpkg installs once it
# knows the architecture.
set(debian_cross_architectures arm64 armhf)
execute_process(COMMAND dpkg --print-foreign-architectures OUTPUT_VARIABLE foreign)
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

# A command as a shell would take it, for messages: words with blanks or
# shell characters quoted, and pipes between the commands of a pipeline.
function(command_text variable)
    set(text "")
    foreach(word IN LISTS ARGN)
        if(word STREQUAL "COMMAND")
            string(APPEND text " |")
            continue()
        endif()
        if(word STREQUAL "" OR word MATCHES "[] \t\"'`$&|<>(){}*?#~!\\[]")
            string(REPLACE "'" "'\\''" word "${word}")
            set(word "'${word}'")
        endif()
        string(APPEND text " ${word}")
    endforeach()
    string(STRIP "${text}" text)
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Runs a command and stops the release if it fails, saying which.
function(run)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "IN;TO" "")
    if(NOT arg_IN)
        set(arg_IN ${root})
    endif()
    if(arg_TO)
        set(output OUTPUT_FILE ${arg_TO})
    endif()
    # Every command of a pipeline must succeed, not just its last.
    execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} WORKING_DIRECTORY ${arg_IN} ${output}
                    RESULTS_VARIABLE results)
    list(FILTER results EXCLUDE REGEX "^0$")
    list(JOIN results ", " failed)
    if(failed)
        command_text(command ${arg_UNPARSED_ARGUMENTS})
        if(arg_TO)
            string(APPEND command " > ${arg_TO}")
        endif()
        message(FATAL_ERROR "release: failed (${failed}), in ${arg_IN}:\n  ${command}")
    endif()
endfunction()

# The standard output of a command, which must succeed; IN as for run().
function(output_of variable)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "IN" "")
    if(NOT arg_IN)
        set(arg_IN ${root})
    endif()
    execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} WORKING_DIRECTORY ${arg_IN}
                    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
        command_text(command ${arg_UNPARSED_ARGUMENTS})
        message(FATAL_ERROR "release: failed (${failed}), in ${arg_IN}:\n  ${command}")
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Nothing of the builder's own environment reaches a file: the compilers
# and flags are the toolchain files' and dpkg-buildflags', and the archivers
# and compressors run with their defaults.
foreach(variable CC CXX CPP CFLAGS CXXFLAGS CPPFLAGS LDFLAGS MAKEFLAGS MFLAGS MAKELEVEL
        TAR_OPTIONS GZIP XZ_OPT XZ_DEFAULTS ZIPOPT)
    unset(ENV{${variable}})
endforeach()
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C.UTF-8)
file(REMOVE_RECURSE ${work} ${root}/dist)
file(MAKE_DIRECTORY ${work}/archive ${dist})
set(archive_tree ${work}/archive/tree)

# git archive, told every setting that changes its bytes, so that the
# builder's own configuration (a tar.umask, core.autocrlf, a global
# attributes file) cannot: the members' modes, the line ends and the files
# taken are the commit's.
set(git_archive git -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf
    -c core.attributesFile=/dev/null archive --format=tar)

# The commit, when root is the top of a git checkout; an unpacked source
# archive elsewhere, even inside another repository, has none.
set(from_git FALSE)
find_program(git_found git)
if(git_found)
    execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY ${root}
                    OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE not_a_checkout)
    if(NOT not_a_checkout)
        get_filename_component(toplevel "${toplevel}" REALPATH)
        if(toplevel STREQUAL root)
            set(from_git TRUE)
        endif()
    endif()
endif()

if(from_git)
    # Only a tracked file can change what git archive takes; an untracked
    # one (a log, a build folder) is no concern of the release.  Asked with
    # the builder's own settings, which made the checkout: files that
    # core.autocrlf gave CR LF line ends are no change.
    output_of(changes git status --porcelain --untracked-files=no)
    if(changes)
        message(FATAL_ERROR "release: tracked files differ from the commit, and a release is "
                            "made from the commit alone; commit or restore them:\n${changes}")
    endif()
    output_of(commit git rev-parse --verify HEAD^{commit})
    output_of(epoch git -c log.showSignature=false log -1 --format=%ct ${commit})
    run(${git_archive} -o ${work}/archive/commit.tar ${commit})
    file(MAKE_DIRECTORY ${archive_tree})
    run(tar -xpf ${work}/archive/commit.tar -C ${archive_tree})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${archive_tree} ${archive_tree}/*)
elseif(EXISTS ${root}/${manifest_name})
    # The unpacked source archive: its files must be the ones it was made
    # with, and no others are taken.
    file(STRINGS ${root}/${manifest_name} lines)
    set(files)
    set(changed)
    foreach(line IN LISTS lines)
        if(line MATCHES "^commit ([0-9a-f]+)$")
            set(commit ${CMAKE_MATCH_1})
        elseif(line MATCHES "^SOURCE_DATE_EPOCH ([0-9]+)$")
            set(epoch ${CMAKE_MATCH_1})
        elseif(line MATCHES "^([0-9a-f]+)  (.+)$")
            set(name "${CMAKE_MATCH_2}")
            set(sum ${CMAKE_MATCH_1})
            list(APPEND files "${name}")
            if(EXISTS "${root}/${name}" AND NOT IS_DIRECTORY "${root}/${name}")
                file(SHA256 "${root}/${name}" found)
            else()
                set(found missing)
            endif()
            if(NOT found STREQUAL sum)
                list(APPEND changed "${name}")
            endif()
        endif()
    endforeach()
    if(NOT DEFINED commit OR NOT DEFINED epoch OR NOT files)
        message(FATAL_ERROR "release: ${root}/${manifest_name} lacks the commit, its time or the files")
    endif()
    if(changed)
        list(JOIN changed "\n  " changed)
        message(FATAL_ERROR "release: files of the source archive are missing or changed, and a "
                            "release is made from the archive as it was:\n  ${changed}")
    endif()
    foreach(name IN LISTS files)
        get_filename_component(folder "${archive_tree}/${name}" DIRECTORY)
        file(COPY "${root}/${name}" DESTINATION "${folder}")
    endforeach()
else()
    message(FATAL_ERROR "release: ${root} is neither the top of a git checkout nor an unpacked "
                        "source archive (no ${manifest_name})")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

file(STRINGS ${archive_tree}/CMakeLists.txt version_line REGEX "^    VERSION [0-9.]+")
string(REGEX MATCH "[0-9][0-9.]*" version "${version_line}")
set(source ${work}/tarvek-${version})

# The source archive: the files in name order, with the manifest that lets
# the release be made again from them.
list(REMOVE_ITEM files ${manifest_name})
list(SORT files)
string(CONCAT manifest "# The files of the source archive of tarvek ${version}, from the commit below,\n"
             "# with their SHA-256: run cmake -P cmake/release.cmake where it is unpacked\n"
             "# to make the same release files again.\n"
             "commit ${commit}\nSOURCE_DATE_EPOCH ${epoch}\n")
set(members tarvek-${version} tarvek-${version}/${manifest_name})
foreach(name IN LISTS files)
    file(SHA256 "${archive_tree}/${name}" sum)
    string(APPEND manifest "${sum}  ${name}\n")
    # Each folder as a member of its own, so that it unpacks with its mode.
    get_filename_component(folder "${name}" DIRECTORY)
    while(folder)
        list(APPEND members "tarvek-${version}/${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
    list(APPEND members "tarvek-${version}/${name}")
endforeach()
list(REMOVE_DUPLICATES members)
list(SORT members)
file(WRITE ${archive_tree}/${manifest_name} "${manifest}")
file(RENAME ${archive_tree} ${work}/archive/tarvek-${version})
string(REPLACE ";" "\n" member_list "${members}")
file(WRITE ${work}/archive/members "${member_list}\n")
run(tar --mtime=@${epoch} --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --format=gnu
    -C ${work}/archive --no-recursion --verbatim-files-from -T ${work}/archive/members -cf -
    COMMAND gzip -9n TO ${dist}/tarvek-${version}.tar.gz)
# Every build below starts from what the archive holds, and nothing else.
run(tar -xpzf ${dist}/tarvek-${version}.tar.gz -C ${work})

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

# Debian: the source package, the source archive as its upstream tarball
# and debian/ as its own, and the binary package built from it as anyone
# would build it, by dpkg-buildpackage in a tree unpacked from the .dsc.
output_of(debian_version dpkg-parsechangelog -l ${source}/debian/changelog -S Version)
if(NOT debian_version MATCHES "^${version}-[0-9]+$")
    message(FATAL_ERROR "release: debian/changelog's newest entry is ${debian_version}, "
                        "not a revision of ${version}")
endif()
set(debian ${work}/debian)
set(dsc tarvek_${debian_version}.dsc)
file(MAKE_DIRECTORY ${debian})
file(COPY_FILE ${dist}/tarvek-${version}.tar.gz ${debian}/tarvek_${version}.orig.tar.gz)
run(tar -xpzf tarvek_${version}.orig.tar.gz IN ${debian})
# dpkg runs in an environment of the release's own: the .buildinfo records
# it, and a HOME of its own keeps a builder's dpkg settings out.  xz on one
# thread writes the same bytes whatever the number of processors.
file(MAKE_DIRECTORY ${debian}/home)
set(debian_environment env -i PATH=$ENV{PATH} HOME=${debian}/home TZ=UTC LC_ALL=C.UTF-8
    SOURCE_DATE_EPOCH=${epoch})
run(${debian_environment} dpkg-source --threads-max=1 -b tarvek-${version} IN ${debian})
file(COPY_FILE ${debian}/${dsc} ${dist}/${dsc})
file(COPY_FILE ${debian}/tarvek_${debian_version}.debian.tar.xz
     ${dist}/tarvek_${debian_version}.debian.tar.xz)
file(COPY_FILE ${debian}/tarvek_${version}.orig.tar.gz ${dist}/tarvek_${version}.orig.tar.gz)

# Builds the binary package of the source package for one Debian
# architecture (another than the build machine's is cross-built), without
# its tests, which .ci/run runs in a build of its own, and puts the .deb and
# its .buildinfo in dist/.  One job: the .buildinfo records the number.
function(debian_binary architecture)
    set(folder ${debian}/${architecture})
    file(MAKE_DIRECTORY ${folder})
    run(${debian_environment} dpkg-source -x ${debian}/${dsc} ${folder}/tarvek-${version})
    output_of(build_architecture dpkg --print-architecture)
    set(profiles nocheck)
    if(NOT architecture STREQUAL build_architecture)
        set(host_architecture --host-arch=${architecture})
        set(profiles "cross nocheck")
    endif()
    run(${debian_environment} "DEB_BUILD_OPTIONS=nocheck noautodbgsym parallel=1"
        "DEB_BUILD_PROFILES=${profiles}" dpkg-buildpackage -b -us -uc ${host_architecture} IN ${folder}/tarvek-${version})
    foreach(name tarvek_${debian_version}_${architecture}.deb
                 tarvek_${debian_version}_${architecture}.buildinfo)
        file(COPY_FILE ${folder}/${name} ${dist}/${name})
    endforeach()
endfunction()
output_of(architecture dpkg --print-architecture)
foreach(architecture IN ITEMS ${architecture} LISTS debian_cross_architectures)
    debian_binary(${architecture})
endforeach()

# The checksums of every release file.  Not of the .buildinfo: it records
# when the package was built, which no two builds share (its own checksums
# list the .deb).
file(GLOB archives RELATIVE ${dist} ${dist}/*)
list(FILTER archives EXCLUDE REGEX "\\.buildinfo$")
list(SORT archives)
run(sha256sum ${archives} IN ${dist} TO ${dist}/SHA256SUMS)
# dist/ appears whole or not at all.
file(RENAME ${dist} ${root}/dist)
message(STATUS "release: ${root}/dist:")
file(GLOB names RELATIVE ${root}/dist ${root}/dist/*)
foreach(name IN LISTS names)
    file(SIZE ${root}/dist/${name} size)
    message(STATUS "  ${name} (${size} bytes)")
endforeach()
