#!/usr/bin/env bash
# The release's signature, with a throwaway key made in a GNUPGHOME of the
# check's own (no key is ever in the repository), from two clones of this
# checkout, each in a folder of its own:
# - signed (cmake -DSIGNING_KEY=FINGERPRINT), the release is DIST's, every
#   byte, SHA256SUMS too, and SHA256SUMS.asc and tarvek-signing-key.asc
#   beside them, which SHA256SUMS does not list; gpgv (with the key file
#   dearmoured: Debian 12's takes no armoured keyring) and sqv accept the
#   signature by that key and no other, and refuse it once one byte of
#   SHA256SUMS has changed;
# - with the key's fingerprint set (tarvek_signing_fingerprint of
#   cmake/modules/contact.cmake, committed)
#   and no SIGNING_KEY, the release says that it made no signature, makes
#   none, and every read-me of its packages prints the fingerprint, which
#   none of DIST's does.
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
for file in "$signature" "$key_file"; do
    [ ! -e "$dist/$file" ] || fail "$file is in $dist, made without SIGNING_KEY"
done

git clone -q "$PWD" "$scratch/signed"
git clone -q "$PWD" "$scratch/fingerprint"
sed -i "s/^set(tarvek_signing_fingerprint \"[^\"]*\")/set(tarvek_signing_fingerprint \"$fingerprint\")/" \
    "$scratch/fingerprint/cmake/modules/contact.cmake"
grep -q "^set(tarvek_signing_fingerprint \"$fingerprint\")" "$scratch/fingerprint/cmake/modules/contact.cmake"
git -C "$scratch/fingerprint" -c user.name=check -c user.email=check@tarvek.invalid \
    commit -q -am "The signing key's fingerprint set"
(cd "$scratch/signed" && cmake -DSIGNING_KEY="$fingerprint" -P cmake/release.cmake) >"$scratch/signed.log" 2>&1 &
signed_release=$!
(cd "$scratch/fingerprint" && cmake -P cmake/release.cmake) >"$scratch/fingerprint.log" 2>&1 ||
    { tail -20 "$scratch/fingerprint.log"; fail "the release with the fingerprint set failed"; }
wait "$signed_release" || { tail -20 "$scratch/signed.log"; fail "the signed release failed"; }

# Signed: DIST's files, the signature and the key beside them.
signed=$scratch/signed/dist
for file in "$signature" "$key_file"; do
    [ -s "$signed/$file" ] || fail "the signed release has no $file"
    ! grep -q " $file\$" "$signed/SHA256SUMS" || fail "SHA256SUMS lists $file"
done
mkdir "$scratch/unsigned"
cp -a "$signed/." "$scratch/unsigned/"
rm -f "$scratch/unsigned/$signature" "$scratch/unsigned/$key_file"
tests/release/same_release.sh "$dist" "$scratch/unsigned" >/dev/null ||
    fail "signed, the release is not DIST's but for the signature and the key"

# gpgv and sqv, with the key file alone.
gpg --batch --dearmor <"$signed/$key_file" >"$scratch/keyring.gpg"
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

# The fingerprint set, no SIGNING_KEY: no signature, said so; the read-mes name the key.
grep -q "release: no signature made" "$scratch/fingerprint.log" ||
    fail "the release without SIGNING_KEY does not say that it made no signature"
for file in "$signature" "$key_file"; do
    [ ! -e "$scratch/fingerprint/dist/$file" ] || fail "$file made without SIGNING_KEY"
done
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
    text=$(readme "$scratch/fingerprint/dist" "$name") || true
    grep -q "^    $fingerprint"$'\r'"\?\$" <<<"$text" ||
        fail "the read-me of $name does not print the fingerprint set"
    text=$(readme "$dist" "$name") || true
    [ -n "$text" ] && ! grep -qi fingerprint <<<"$text" ||
        fail "the read-me of $name in DIST is missing or speaks of a fingerprint, and none is set"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the release's signature" >&2
    exit 1
fi
echo "signed by a throwaway key: DIST's files, SHA256SUMS too, with $signature, which gpgv and sqv accept and refuse once SHA256SUMS changes; with its fingerprint set, $readmes read-mes print it"
