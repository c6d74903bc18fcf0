#!/usr/bin/env bash
# The release's signature, with a throwaway key made in a GNUPGHOME of the
# check's own (no key is ever in the repository), from a clone of this
# checkout, signed (cmake -DSIGNING_KEY=ADDRESS, the key's address, not
# its fingerprint):
# - the release holds DIST's files, those that hold no read-me (the source,
#   the Debian packages) byte for byte, and SHA256SUMS.asc and the key, armoured
#   (tarvek-signing-key.asc) and as a keyring (tarvek-signing-key.gpg)
#   beside them, which SHA256SUMS does not list; gpgv with the keyring as
#   it is published and sqv with the armoured key accept the signature by
#   that key and no other, and refuse it once one byte of SHA256SUMS has
#   changed;
# - each release file alone beside SHA256SUMS, its signature and the
#   keys passes the checksum and the gpgv steps, and fails them damaged;
# - every read-me of its packages prints the key's fingerprint, which none
#   of DIST's does, and the release printed its steps alone.
# DIST is the release made without SIGNING_KEY, as .ci/run makes it.
#   tests/release/check_signature.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: check_signature.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d)
export GNUPGHOME=$scratch/gnupg
mkdir -m 700 "$GNUPGHOME"
trap 'gpgconf --kill gpg-agent 2>/dev/null || true; rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

gpg --batch --quiet --passphrase '' --quick-gen-key 'tarvek release check <release-check@tarvek.invalid>' \
    ed25519 sign never 2>/dev/null
fingerprint=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')

signature=$(cmake -DVARIABLE=release_signature -P cmake/release/contents.cmake)
key_file=$(cmake -DVARIABLE=release_signing_key -P cmake/release/contents.cmake)
keyring=$(cmake -DVARIABLE=release_signing_keyring -P cmake/release/contents.cmake)
for file in "$signature" "$key_file" "$keyring"; do
    [ ! -e "$dist/$file" ] || fail "$file is in $dist, made without SIGNING_KEY"
done

git clone -q "$PWD" "$scratch/signed"
# Kills: the fingerprint taken from SIGNING_KEY as given.
(cd "$scratch/signed" && cmake -DSIGNING_KEY=release-check@tarvek.invalid -P cmake/release.cmake) \
    >"$scratch/signed.log" 2>&1 || { tail -20 "$scratch/signed.log"; fail "the signed release failed"; }
. tests/release/readme_commands.sh
check_release_words "$scratch/signed.log" "$scratch/signed"

# Signed: DIST's files, the signature and the key beside them.
signed=$scratch/signed/dist
for file in "$signature" "$key_file" "$keyring"; do
    [ -s "$signed/$file" ] || fail "the signed release has no $file"
    ! grep -q " $file\$" "$signed/SHA256SUMS" || fail "SHA256SUMS lists $file"
done
# The read-mes of a signed release give its signature's steps: the files
# that hold none (the source, the Debian packages) are DIST's, byte for
# byte, and the others are the same files.
[ "$(cd "$signed" && ls | grep -vxF -e "$signature" -e "$key_file" -e "$keyring")" = "$(cd "$dist" && ls)" ] ||
    fail "signed, the release holds other files than DIST and the signature and keys"
for file in "$dist"/*.dsc "$dist"/*.debian.tar.* "$dist"/*.orig.tar.* "$dist"/*.deb "$dist"/*.deb.cdx.json \
            "$dist/tarvek-$(cmake -P cmake/print-version.cmake).tar.gz"; do
    cmp "$file" "$signed/${file##*/}" || fail "signed, ${file##*/} is not DIST's"
done

# gpgv with the keyring as published, sqv with the armoured key.
cp "$signed/$keyring" "$scratch/keyring.gpg"
gpg --batch --dearmor <"$signed/$key_file" | cmp -s - "$signed/$keyring" ||
    fail "$keyring is not $key_file dearmoured"
key_files_fingerprint=$(gpg --batch --with-colons --show-keys "$signed/$key_file" | awk -F: '$1 == "fpr" { print $10; exit }')
[ "$key_files_fingerprint" = "$fingerprint" ] || fail "$key_file is the key $key_files_fingerprint, not $fingerprint"
cp "$signed/SHA256SUMS" "$scratch/SHA256SUMS"
gpgv --keyring "$scratch/keyring.gpg" "$signed/$signature" "$scratch/SHA256SUMS" 2>"$scratch/gpgv.log" ||
    fail "gpgv refuses the signature: $(cat "$scratch/gpgv.log")"
grep -q "using EDDSA key $fingerprint" "$scratch/gpgv.log" || fail "gpgv: not signed by $fingerprint: $(cat "$scratch/gpgv.log")"
[ "$(sqv --keyring "$signed/$key_file" "$signed/$signature" "$scratch/SHA256SUMS" 2>&1)" = "$fingerprint" ] ||
    fail "sqv refuses the signature"
# One byte of SHA256SUMS changed: its first checksum's first digit.
first=$(head -c 1 "$scratch/SHA256SUMS")
other=0; [ "$first" = 0 ] && other=1
printf '%s' "$other" | dd of="$scratch/SHA256SUMS" bs=1 count=1 conv=notrunc status=none
! gpgv --keyring "$scratch/keyring.gpg" "$signed/$signature" "$scratch/SHA256SUMS" 2>/dev/null ||
    fail "gpgv accepts the signature of a SHA256SUMS with a byte changed"
! sqv --keyring "$signed/$key_file" "$signed/$signature" "$scratch/SHA256SUMS" >/dev/null 2>&1 ||
    fail "sqv accepts the signature of a SHA256SUMS with a byte changed"
grep -q "SHA256SUMS signed by the key $fingerprint" "$scratch/signed.log" ||
    fail "the signed release does not say which key signed"

# Each file alone beside SHA256SUMS, its signature and the keys, as the read-mes check it.
fail_before=$failures
while read -r name; do
    check_alone_beside_sums "$signed" "$name" \
        "sha256sum -c --ignore-missing SHA256SUMS"$'\n'"gpgv --keyring ./$keyring $signature SHA256SUMS" \
        "$scratch/alone-$name" "$signature" "$key_file" "$keyring"
done < <(sed 's/^[0-9a-f]*  //' "$signed/SHA256SUMS")
[ "$failures" = "$fail_before" ] || fail "a file alone beside the signed SHA256SUMS fails its checks"
# readme FOLDER NAME: the read-me of the release file NAME in FOLDER.
readme() {
    case $2 in
        *.tar.gz) tar -xzOf "$1/$2" share/doc/tarvek/README ;;
        *.rpm) rpm2cpio "$1/$2" | cpio -i --quiet --to-stdout ./usr/share/doc/tarvek/README ;;
        *.pkg.tar.zst) bsdtar -xOf "$1/$2" usr/share/doc/tarvek/README ;;
        *windows*.zip) unzip -p "$1/$2" README.txt ;;
        *.zip | *.ZIP) unzip -p "$1/$2" DOC/TARVEK/README.TXT ;;
    esac
}
version=$(cmake -P cmake/print-version.cmake)
readmes=0
for name in $(cmake -DPROGRAM_FILES=ON -P cmake/release/contents.cmake | sed "s/VERSION/$version/g"); do
    case $name in *.deb) continue ;; esac
    readmes=$((readmes + 1))
    # Read whole before grep: grep -q would end the pipe early, and pipefail fail it.
    text=$(readme "$signed" "$name") || true
    grep -q "^    $fingerprint"$'\r'"\?\$" <<<"$text" ||
        fail "the read-me of $name does not print the signing key's fingerprint"
    text=$(readme "$dist" "$name") || true
    [ -n "$text" ] && ! grep -qi fingerprint <<<"$text" ||
        fail "the read-me of $name in DIST is missing or speaks of a fingerprint, and none is set"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the release's signature" >&2
    exit 1
fi
echo "signed by a throwaway key: DIST's files, SHA256SUMS too, with $signature, which gpgv and sqv accept and refuse once SHA256SUMS changes; each file passes its checks alone, and $readmes read-mes print the key's fingerprint"
