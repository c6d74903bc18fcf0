# The release's signature: SHA256SUMS.asc, a detached ASCII-armoured
# OpenPGP signature of SHA256SUMS by the key given as SIGNING_KEY, taken
# from the user's GnuPG keyring (GNUPGHOME, as gpg itself takes it), and
# the key's public half beside it, armoured (tarvek-signing-key.asc) and as
# the keyring gpgv takes (tarvek-signing-key.gpg; the names are
# cmake/release/contents.cmake's).  SHA256SUMS lists neither and is the
# same signed or not.  The read-mes of a signed release print the key's
# fingerprint, read from the key (TARVEK_FINGERPRINT), for a user to
# compare with one got elsewhere; where the project sets one
# (tarvek_signing_fingerprint of cmake/modules/contact.cmake), a release
# signed with another key stops.  Everything about the key is tried
# before the first build, so that a key that cannot sign stops the
# release with dist/ as it was.

# Before the first build: the secret key KEY (a fingerprint, or anything
# gpg takes for one key) signs a test text, and is the one
# tarvek_signing_fingerprint names, if it names one.  Its fingerprint goes
# into the variable FINGERPRINT_OUT and the time its signature takes into
# TIME_OUT: the
# commit's EPOCH, or the creation of its newest signing key if later (gpg
# refuses a signature older than its key), so that the same key signs the
# same SHA256SUMS with the same bytes.  Made in WORK.
#   release_signing_key(KEY key EPOCH time WORK folder
#                       FINGERPRINT_OUT variable TIME_OUT variable)
function(release_signing_key)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "KEY;EPOCH;WORK;FINGERPRINT_OUT;TIME_OUT" "")
    string(REPLACE " " "" wanted "${tarvek_signing_fingerprint}")
    string(TOUPPER "${wanted}" wanted)
    find_program(gpg gpg)
    if(NOT gpg)
        message(FATAL_ERROR "release: SIGNING_KEY is given, and there is no gpg: apt-get install gnupg")
    endif()
    execute_process(COMMAND ${gpg} --batch --with-colons --fixed-list-mode --list-secret-keys -- ${arg_KEY}
                    OUTPUT_VARIABLE listing ERROR_VARIABLE error RESULT_VARIABLE failed)
    if(failed)
        string(STRIP "${error}" error)
        message(FATAL_ERROR "release: no secret key in the GnuPG keyring is SIGNING_KEY ${arg_KEY}: ${error}")
    endif()
    string(REGEX MATCHALL "(^|\n)sec:[^\n]*\nfpr:[^\n]*" primaries "${listing}")
    list(LENGTH primaries count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "release: not one secret key but ${count} are SIGNING_KEY ${arg_KEY}: give one's fingerprint")
    endif()
    # fpr:, eight empty fields, the fingerprint (CMake's expressions count no repeats).
    string(REGEX MATCH "\nfpr:[^:]*:[^:]*:[^:]*:[^:]*:[^:]*:[^:]*:[^:]*:[^:]*:([0-9A-F]+):" _ "\n${primaries}")
    set(fingerprint ${CMAKE_MATCH_1})
    if(wanted AND NOT fingerprint STREQUAL wanted)
        message(FATAL_ERROR "release: the fingerprint set is not the signing key's: "
                            "tarvek_signing_fingerprint of cmake/modules/contact.cmake is ${wanted}, and "
                            "SIGNING_KEY ${arg_KEY} is the key ${fingerprint}; the read-mes would name "
                            "another key than the one that signs")
    endif()
    # The newest of the keys that can sign (field 12: s), each a sec or ssb line.
    set(time ${arg_EPOCH})
    string(REGEX MATCHALL "(^|\n)(sec|ssb):[^\n]*" keys "${listing}")
    foreach(key IN LISTS keys)
        string(STRIP "${key}" key)
        string(REPLACE ":" ";" fields "${key}")
        list(GET fields 5 created)
        list(GET fields 11 capabilities)
        if(capabilities MATCHES "s" AND created GREATER time)
            set(time ${created})
        endif()
    endforeach()
    file(WRITE ${arg_WORK}/signing-test "tarvek's release tries its signing key\n")
    sign(${arg_WORK}/signing-test ${arg_WORK}/signing-test.asc ${fingerprint} ${time})
    set(${arg_FINGERPRINT_OUT} ${fingerprint} PARENT_SCOPE)
    set(${arg_TIME_OUT} ${time} PARENT_SCOPE)
endfunction()

# SHA256SUMS of DIST signed by the key FINGERPRINT at TIME, as
# SHA256SUMS.asc, and the key's public half, armoured and not: of the key,
# only what a signature check needs (export-minimal).
function(release_sign dist fingerprint time)
    sign(${dist}/SHA256SUMS ${dist}/${release_signature} ${fingerprint} ${time})
    run(gpg --batch --armor --export-options export-minimal --export ${fingerprint}
        TO ${dist}/${release_signing_key})
    run(gpg --batch --export-options export-minimal --export ${fingerprint}
        TO ${dist}/${release_signing_keyring})
    foreach(key ${release_signing_key} ${release_signing_keyring})
        file(SIZE ${dist}/${key} size)
        if(size EQUAL 0)
            message(FATAL_ERROR "release: gpg exported nothing of the key ${fingerprint}")
        endif()
    endforeach()
endfunction()

# FILE signed by the key FINGERPRINT at TIME into SIGNATURE, in batch: a
# key whose passphrase no agent holds fails rather than asks.
function(sign file signature fingerprint time)
    file(REMOVE ${signature})
    execute_process(COMMAND gpg --batch --yes --pinentry-mode error --faked-system-time ${time}!
                            --local-user ${fingerprint} --armor --detach-sign --output ${signature} ${file}
                    ERROR_VARIABLE error RESULT_VARIABLE failed)
    if(failed)
        string(STRIP "${error}" error)
        message(FATAL_ERROR "release: cannot sign with the key ${fingerprint}:\n  ${error}")
    endif()
endfunction()
