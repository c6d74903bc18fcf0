# The source archive, tarvek-VERSION.tar.gz in DIST, from either of two
# places: the commit, when ROOT is the top of a git checkout whose tracked
# files are as committed, or the unpacked source archive in ROOT, checked
# against its SOURCE-MANIFEST.  Its files are put together in WORK/archive,
# in name order with the manifest that lets the release be made again from
# them, and unpacked again into WORK, where every build of the release
# starts from them and nothing else.  Sets the variables VERSION (from
# project()), EPOCH (the commit's time) and SOURCE (the unpacked folder):
#   release_source(ROOT folder WORK folder DIST folder
#                  VERSION variable EPOCH variable SOURCE variable)
function(release_source)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "ROOT;WORK;DIST;VERSION;EPOCH;SOURCE" "")
    set(manifest_name SOURCE-MANIFEST)
    set(archive ${arg_WORK}/archive)
    set(tree ${archive}/tree)
    file(MAKE_DIRECTORY ${archive})

    source_is_checkout(from_git ${arg_ROOT})
    if(from_git)
        files_of_commit(commit epoch files ROOT ${arg_ROOT} ARCHIVE ${archive} TREE ${tree})
    elseif(EXISTS ${arg_ROOT}/${manifest_name})
        files_of_manifest(commit epoch files ROOT ${arg_ROOT} MANIFEST ${manifest_name} TREE ${tree})
    else()
        message(FATAL_ERROR "release: ${arg_ROOT} is neither the top of a git checkout nor an "
                            "unpacked source archive (no ${manifest_name})")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    project_version(version ${tree}/CMakeLists.txt)

    list(REMOVE_ITEM files ${manifest_name})
    list(SORT files)
    string(CONCAT manifest "# The files of the source archive of tarvek ${version}, from the commit below,\n"
                 "# with their SHA-256: run cmake -P cmake/release.cmake where it is unpacked\n"
                 "# to make the same release files again.\n"
                 "commit ${commit}\nSOURCE_DATE_EPOCH ${epoch}\n")
    set(members tarvek-${version} tarvek-${version}/${manifest_name})
    foreach(name IN LISTS files)
        file(SHA256 "${tree}/${name}" sum)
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
    file(WRITE ${tree}/${manifest_name} "${manifest}")
    file(RENAME ${tree} ${archive}/tarvek-${version})
    string(REPLACE ";" "\n" member_list "${members}")
    file(WRITE ${archive}/members "${member_list}\n")
    run(tar --mtime=@${epoch} --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --format=gnu
        -C ${archive} --no-recursion --verbatim-files-from -T ${archive}/members -cf -
        COMMAND gzip -9n TO ${arg_DIST}/tarvek-${version}.tar.gz)
    run(tar -xpzf ${arg_DIST}/tarvek-${version}.tar.gz -C ${arg_WORK})

    set(${arg_VERSION} ${version} PARENT_SCOPE)
    set(${arg_EPOCH} ${epoch} PARENT_SCOPE)
    set(${arg_SOURCE} ${arg_WORK}/tarvek-${version} PARENT_SCOPE)
endfunction()

# Whether FOLDER is the top of a git checkout; an unpacked source archive
# elsewhere, even inside another repository, is not.  A FOLDER with a .git
# that git refuses (another user's checkout: "dubious ownership") stops
# the release with git's own reason.
function(source_is_checkout variable folder)
    set(${variable} FALSE PARENT_SCOPE)
    find_program(git_found git)
    if(NOT git_found)
        return()
    endif()
    execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY ${folder}
                    OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_VARIABLE refusal ERROR_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE not_a_checkout)
    if(not_a_checkout AND EXISTS ${folder}/.git)
        message(FATAL_ERROR "release: ${folder} is a git checkout, and git refuses it:\n${refusal}")
    endif()
    if(NOT not_a_checkout)
        get_filename_component(toplevel "${toplevel}" REALPATH)
        if(toplevel STREQUAL folder)
            set(${variable} TRUE PARENT_SCOPE)
        endif()
    endif()
endfunction()

# The commit of the checkout ROOT, its time and its files, which git
# archive puts in TREE (through ARCHIVE/commit.tar).
function(files_of_commit commit_variable epoch_variable files_variable)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "ROOT;ARCHIVE;TREE" "")
    # Only a tracked file can change what git archive takes; an untracked
    # one (a log, a build folder) is no concern of the release.  Asked with
    # the builder's own settings, which made the checkout: files that
    # core.autocrlf gave CR LF line ends are no change.
    run(git status --porcelain --untracked-files=no IN ${arg_ROOT} OUTPUT changes)
    if(changes)
        message(FATAL_ERROR "release: tracked files differ from the commit, and a release is "
                            "made from the commit alone; commit or restore them:\n${changes}")
    endif()
    run(git rev-parse --verify HEAD^{commit} IN ${arg_ROOT} OUTPUT commit)
    run(git -c log.showSignature=false log -1 --format=%ct ${commit} IN ${arg_ROOT} OUTPUT epoch)
    # git archive, told every setting that changes its bytes, so that the
    # builder's own configuration (a tar.umask, core.autocrlf, a global
    # attributes file) cannot: the members' modes, the line ends and the
    # files taken are the commit's.  Attributes come from two more places
    # than the commit, the system's file (GIT_ATTR_NOSYSTEM keeps it out)
    # and the repository's .git/info/attributes, so git archive reads the
    # commit from a bare clone of the checkout's objects, which has none:
    # no template either, which could bring one.
    set(clean -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf -c core.attributesFile=/dev/null)
    set(ENV{GIT_ATTR_NOSYSTEM} 1)
    run(git ${clean} clone -q --bare --shared --template= ${arg_ROOT} ${arg_ARCHIVE}/commit.git)
    run(git ${clean} --git-dir=${arg_ARCHIVE}/commit.git archive --format=tar -o ${arg_ARCHIVE}/commit.tar
        ${commit})
    unset(ENV{GIT_ATTR_NOSYSTEM})
    file(MAKE_DIRECTORY ${arg_TREE})
    run(tar -xpf ${arg_ARCHIVE}/commit.tar -C ${arg_TREE})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${arg_TREE} ${arg_TREE}/*)
    set(${commit_variable} ${commit} PARENT_SCOPE)
    set(${epoch_variable} ${epoch} PARENT_SCOPE)
    set(${files_variable} ${files} PARENT_SCOPE)
endfunction()

# The commit, its time and the files MANIFEST names in the unpacked source
# archive ROOT, copied to TREE: each must be as the archive was made, and
# no others are taken.
function(files_of_manifest commit_variable epoch_variable files_variable)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "ROOT;MANIFEST;TREE" "")
    file(STRINGS ${arg_ROOT}/${arg_MANIFEST} lines)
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
            if(EXISTS "${arg_ROOT}/${name}" AND NOT IS_DIRECTORY "${arg_ROOT}/${name}")
                file(SHA256 "${arg_ROOT}/${name}" found)
            else()
                set(found missing)
            endif()
            if(NOT found STREQUAL sum)
                list(APPEND changed "${name}")
            endif()
        endif()
    endforeach()
    if(NOT DEFINED commit OR NOT DEFINED epoch OR NOT files)
        message(FATAL_ERROR "release: ${arg_ROOT}/${arg_MANIFEST} lacks the commit, its time or the files")
    endif()
    if(changed)
        list(JOIN changed "\n  " changed)
        message(FATAL_ERROR "release: files of the source archive are missing or changed, and a "
                            "release is made from the archive as it was:\n  ${changed}")
    endif()
    foreach(name IN LISTS files)
        get_filename_component(folder "${arg_TREE}/${name}" DIRECTORY)
        file(COPY "${arg_ROOT}/${name}" DESTINATION "${folder}")
    endforeach()
    set(${commit_variable} ${commit} PARENT_SCOPE)
    set(${epoch_variable} ${epoch} PARENT_SCOPE)
    set(${files_variable} ${files} PARENT_SCOPE)
endfunction()
