# The bill of materials of a release file that holds a program:
# FILE.cdx.json beside it, a CycloneDX 1.6 document that names the file
# (its SHA-256), every file it installs (each one's SHA-256; an Arch
# package's own records, .PKGINFO and the like, are none), the program
# among them, and each library linked into the program, as the link's map
# records it: the same list packaging/third-party.cmake makes THIRD-PARTY
# from, each library with the Debian package it came from, its version as
# the build machine's dpkg knows it, its package URL and its licence's SPDX
# id.  The document is the same for the same release file on the same
# machine: its time is the commit's, its serial number a UUID made from
# its content, and every list is sorted.
#   release_sbom(FILE release-file PROGRAM name MAP link-map SOURCE folder
#                WORK folder VERSION version EPOCH time)
# PROGRAM is the program's name in the file as its user finds it
# (bin/tarvek, /usr/bin/tarvek, BIN/TARVEK.COM); the file is unpacked in
# WORK to read what it holds: a .tar.* (a Linux archive, an Arch package),
# .zip, .rpm or .deb, whose files a package system installs from /.
function(release_sbom)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "FILE;PROGRAM;MAP;SOURCE;WORK;VERSION;EPOCH" "")
    get_filename_component(name ${arg_FILE} NAME)
    set(unpacked ${arg_WORK}/${name}-files)
    file(REMOVE_RECURSE ${unpacked})
    file(MAKE_DIRECTORY ${unpacked})
    set(prefix "")
    # What no package manager installs: an Arch package's own records.
    set(records "^$")
    string(TOLOWER "${name}" ending)
    if(ending MATCHES "\\.zip$")
        run(unzip -q ${arg_FILE} -d ${unpacked})
    elseif(ending MATCHES "\\.rpm$")
        set(prefix /)
        run(rpm2cpio ${arg_FILE} COMMAND cpio -idm --quiet IN ${unpacked})
    elseif(ending MATCHES "\\.deb$")
        set(prefix /)
        run(dpkg-deb -x ${arg_FILE} ${unpacked})
    elseif(ending MATCHES "\\.pkg\\.tar\\.")
        set(prefix /)
        set(records "^\\.(PKGINFO|BUILDINFO|MTREE|INSTALL|CHANGELOG)$")
        run(tar -xf ${arg_FILE} -C ${unpacked})
    elseif(ending MATCHES "\\.tar\\.")
        run(tar -xf ${arg_FILE} -C ${unpacked})
    else()
        message(FATAL_ERROR "release: no way to read the files of ${name} for its bill of materials")
    endif()

    # The map is read once: one program goes into several release files,
    # and dpkg takes a while to name the package of each library.
    # third_party_text (cmake/release/common.cmake) leaves the list there too.
    set(libraries ${arg_MAP}.libraries)
    if(NOT EXISTS ${libraries})
        run(${CMAKE_COMMAND} -DMAP=${arg_MAP} -DPROGRAM=${arg_PROGRAM} -DLIBRARIES=${libraries}
            -P ${arg_SOURCE}/packaging/third-party.cmake TO /dev/null)
    endif()
    run(date -u -d @${arg_EPOCH} +%Y-%m-%dT%H:%M:%SZ OUTPUT time)
    file(SHA256 ${arg_FILE} file_sha256)

    set(bom "{}")
    json_set(bom bomFormat STRING CycloneDX)
    json_set(bom specVersion STRING 1.6)
    json_set(bom version VALUE 1)
    set(metadata "{}")
    json_set(metadata timestamp STRING ${time})
    sbom_component(release_file application release-file tarvek ${arg_VERSION}
                   PURL pkg:generic/tarvek@${arg_VERSION} LICENSE MIT SHA256 ${file_sha256}
                   DESCRIPTION "The release file ${name}")
    json_set(metadata component VALUE "${release_file}")
    json_set(bom metadata VALUE "${metadata}")

    # Every file it holds, the program the one application among them.
    set(components "[]")
    set(files_ref "[]")
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${unpacked} ${unpacked}/*)
    list(FILTER files EXCLUDE REGEX "${records}")
    list(SORT files)
    set(program_found FALSE)
    foreach(file IN LISTS files)
        file(SHA256 ${unpacked}/${file} sha256)
        set(path ${prefix}${file})
        if(path STREQUAL arg_PROGRAM)
            set(program_found TRUE)
            sbom_component(component application program tarvek ${arg_VERSION} LICENSE MIT
                           SHA256 ${sha256} DESCRIPTION "The program, ${path}"
                           PROPERTY tarvek:path ${path})
        else()
            sbom_component(component file file:${path} ${path} "" SHA256 ${sha256})
        endif()
        json_append(components "${component}")
        string(JSON ref GET "${component}" bom-ref)
        json_string(ref "${ref}")
        json_append(files_ref "${ref}")
    endforeach()
    if(NOT program_found)
        message(FATAL_ERROR "release: ${name} holds no ${arg_PROGRAM} for its bill of materials")
    endif()

    # The libraries, one component for each Debian package, with the
    # files the link took of it as its properties.
    file(STRINGS ${libraries} lines)
    set(packages)
    foreach(line IN LISTS lines)
        string(REPLACE "|" ";" fields "${line}")
        list(GET fields 0 kind)
        list(GET fields 4 package)
        if(package STREQUAL "")
            list(GET fields 3 path)
            message(FATAL_ERROR "release: dpkg knows no package of ${path}, which ${arg_PROGRAM} links, "
                                "for the bill of materials of ${name}")
        endif()
        string(MAKE_C_IDENTIFIER "${kind}|${package}" key)
        if(NOT key IN_LIST packages)
            list(APPEND packages ${key})
            set(line_of_${key} "${line}")
            set(linked_of_${key})
        endif()
        list(GET fields 3 path)
        list(GET fields 8 members)
        if(members EQUAL 0)
            list(APPEND linked_of_${key} "${path} (whole)")
        else()
            list(APPEND linked_of_${key} "${path} (${members} members)")
        endif()
    endforeach()
    set(library_refs "[]")
    foreach(key IN LISTS packages)
        string(REPLACE "|" ";" fields "${line_of_${key}}")
        list(GET fields 1 title)
        list(GET fields 2 spdx)
        list(GET fields 4 package)
        list(GET fields 5 package_version)
        list(GET fields 6 source_package)
        list(GET fields 7 source_version)
        debian_purl(purl ${package} ${package_version} ${source_package} ${source_version})
        string(REGEX REPLACE ":.*" "" package_name "${package}")
        set(properties PROPERTY tarvek:debian-package "${package}"
                       PROPERTY tarvek:debian-source "${source_package} ${source_version}")
        foreach(linked IN LISTS linked_of_${key})
            list(APPEND properties PROPERTY tarvek:linked "${linked}")
        endforeach()
        sbom_component(component library ${purl} ${package_name} ${package_version}
                       PURL ${purl} LICENSE ${spdx} DESCRIPTION "${title}" ${properties})
        json_append(components "${component}")
        json_string(ref "${purl}")
        json_append(library_refs "${ref}")
    endforeach()
    json_set(bom components VALUE "${components}")

    # The release file holds its files; the program holds the libraries.
    set(dependencies "[]")
    foreach(pair "release-file|${files_ref}" "program|${library_refs}")
        string(REGEX MATCH "^([^|]*)[|](.*)$" _ "${pair}")
        set(dependency "{}")
        json_set(dependency ref STRING ${CMAKE_MATCH_1})
        json_set(dependency dependsOn VALUE "${CMAKE_MATCH_2}")
        json_append(dependencies "${dependency}")
    endforeach()
    json_set(bom dependencies VALUE "${dependencies}")

    # The serial number: a UUID (RFC 4122, name-based) of everything else.
    string(UUID serial NAMESPACE 0d6e4a4c-1f0b-5b6e-9a1e-7461727665b6 NAME "${bom}" TYPE SHA1)
    json_set(bom serialNumber STRING urn:uuid:${serial})
    file(WRITE ${arg_FILE}.cdx.json "${bom}\n")
endfunction()

# A component, into VARIABLE: of TYPE, with the reference REF, NAME and
# VERSION (none if empty), and what follows: PURL purl, LICENSE spdx
# (an id, or an expression with WITH or AND), SHA256 hash, DESCRIPTION
# text, and PROPERTY name value, as often as wanted.
function(sbom_component variable type ref name version)
    cmake_parse_arguments(PARSE_ARGV 5 arg "" "PURL;LICENSE;SHA256;DESCRIPTION" "")
    set(component "{}")
    json_set(component type STRING ${type})
    json_set(component bom-ref STRING ${ref})
    json_set(component name STRING ${name})
    if(NOT version STREQUAL "")
        json_set(component version STRING ${version})
    endif()
    if(arg_DESCRIPTION)
        json_set(component description STRING "${arg_DESCRIPTION}")
    endif()
    if(arg_PURL)
        json_set(component purl STRING ${arg_PURL})
    endif()
    if(arg_LICENSE)
        set(license "{}")
        if(arg_LICENSE MATCHES " ")
            json_set(license expression STRING "${arg_LICENSE}")
        else()
            set(id "{}")
            json_set(id id STRING ${arg_LICENSE})
            json_set(license license VALUE "${id}")
        endif()
        json_set(component licenses VALUE "[${license}]")
    endif()
    if(arg_SHA256)
        set(hash "{}")
        json_set(hash alg STRING SHA-256)
        json_set(hash content STRING ${arg_SHA256})
        json_set(component hashes VALUE "[${hash}]")
    endif()
    set(properties "[]")
    set(rest ${arg_UNPARSED_ARGUMENTS})
    while(rest)
        list(POP_FRONT rest word property_name property_value)
        if(NOT word STREQUAL "PROPERTY")
            message(FATAL_ERROR "sbom_component: ${word}")
        endif()
        set(property "{}")
        json_set(property name STRING ${property_name})
        json_set(property value STRING "${property_value}")
        json_append(properties "${property}")
    endwhile()
    if(NOT properties STREQUAL "[]")
        json_set(component properties VALUE "${properties}")
    endif()
    set(${variable} "${component}" PARENT_SCOPE)
endfunction()

# The package URL of the Debian package PACKAGE (NAME or NAME:ARCH, as dpkg
# names it) of VERSION, built from SOURCE of SOURCE_VERSION, as installed
# on this machine's Debian release: pkg:deb/debian/NAME@VERSION?arch=ARCH&
# distro=debian-12, with upstream=SOURCE (and @SOURCE_VERSION) where the
# source differs.
function(debian_purl variable package version source source_version)
    run(dpkg-query -W -f "\${Package} \${Architecture}" ${package} OUTPUT name_architecture)
    string(REPLACE " " ";" name_architecture "${name_architecture}")
    list(GET name_architecture 0 name)
    list(GET name_architecture 1 architecture)
    file(STRINGS /etc/os-release os_id REGEX "^ID=")
    file(STRINGS /etc/os-release os_version REGEX "^VERSION_ID=")
    string(REGEX REPLACE "^ID=\"?([^\"]*)\"?$" "\\1" os_id "${os_id}")
    string(REGEX REPLACE "^VERSION_ID=\"?([^\"]*)\"?$" "\\1" os_version "${os_version}")
    set(qualifiers "arch=${architecture}&distro=${os_id}-${os_version}")
    if(NOT source STREQUAL name OR NOT source_version STREQUAL version)
        set(upstream ${source})
        if(NOT source_version STREQUAL version)
            string(APPEND upstream "%40${source_version}")
        endif()
        purl_encoded(upstream "${upstream}")
        string(APPEND qualifiers "&upstream=${upstream}")
    endif()
    purl_encoded(version "${version}")
    set(${variable} "pkg:deb/debian/${name}@${version}?${qualifiers}" PARENT_SCOPE)
endfunction()

# TEXT with the characters a package URL's part may not hold as they are
# percent-encoded (a Debian version's epoch colon and a + among them).
function(purl_encoded variable text)
    string(REPLACE "+" "%2B" text "${text}")
    string(REPLACE ":" "%3A" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# JSON: VARIABLE's object with KEY set to a STRING (quoted here) or a VALUE
# (JSON already); a text as a JSON string; a value appended to an array.
function(json_set variable key how value)
    if(how STREQUAL "STRING")
        json_string(value "${value}")
    endif()
    string(JSON object SET "${${variable}}" ${key} "${value}")
    set(${variable} "${object}" PARENT_SCOPE)
endfunction()

function(json_string variable text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${variable} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(json_append variable value)
    string(JSON length LENGTH "${${variable}}")
    string(JSON array SET "${${variable}}" ${length} "${value}")
    set(${variable} "${array}" PARENT_SCOPE)
endfunction()
