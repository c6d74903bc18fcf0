#!/usr/bin/env bash
# A release that is refused or fails, for any of these reasons, says why
# and leaves the dist/ of the release before as it was, byte for byte:
# - a tracked file differs from the commit (refused);
# - a command fails part-way (a gzip that fails, after the tool check),
#   and the end of the log shows what it said;
# - a C library the packages are cross-built against is missing: the
#   release stops before its first build, naming the command that
#   installs it (a dpkg-query that does not find libc6:arm64);
# - git refuses the checkout, another user's: the release shows git's own
#   reason, "dubious ownership";
# - SIGNING_KEY names no secret key of the keyring, or one whose
#   passphrase no agent holds, or another key than the fingerprint
#   tarvek_signing_fingerprint of cmake/modules/contact.cmake sets
#   (committed in the clone): the release
#   stops before its first build (throwaway keys, in a GNUPGHOME of the
#   check's own).
# Each runs in a clone whose folder has a blank and a letter outside ASCII
# in its name, and stops within seconds.
#   tests/release/release_failures.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d)
export GNUPGHOME=$scratch/gnupg
mkdir -m 700 "$GNUPGHOME"
trap 'gpgconf --kill gpg-agent 2>/dev/null || true; rm -rf "$scratch"' EXIT
clone="$scratch/a folder ĉ/tarvek"
git clone -q "$PWD" "$clone"
mkdir "$clone/dist"
echo "the release before" >"$clone/dist/SHA256SUMS"
mkdir "$scratch/bin"
failures=0

# expect_refusal WHAT WORDS [ENV... | -DVARIABLE=VALUE...]: the release
# fails, says WORDS, and leaves dist/ alone.
expect_refusal() {
    local what=$1 words=$2 status=0 environment=() defines=() word
    shift 2
    for word in "$@"; do
        case $word in -D*) defines+=("$word") ;; *) environment+=("$word") ;; esac
    done
    (cd "$clone" && env "${environment[@]}" cmake "${defines[@]}" -P cmake/release.cmake) >"$scratch/log" 2>&1 || status=$?
    if [ "$status" = 0 ]; then
        echo "FAIL $what: the release went through"
        failures=$((failures + 1))
    elif ! grep -qF -- "$words" "$scratch/log"; then
        echo "FAIL $what: the release does not say \"$words\":"
        sed 's/^/    /' "$scratch/log"
        failures=$((failures + 1))
    elif [ "$(ls -A "$clone/dist")" != SHA256SUMS ] || [ "$(cat "$clone/dist/SHA256SUMS")" != "the release before" ]; then
        echo "FAIL $what: the dist/ of the release before is gone or changed"
        failures=$((failures + 1))
    else
        echo "$what: refused, saying \"$words\", and dist/ as it was"
    fi
}

echo "a change" >>"$clone/LICENSE"
expect_refusal "a tracked file changed" "tracked files differ from the commit"
git -C "$clone" checkout -q -- LICENSE

# What the failed tool said is in the log, and shown from its tail.
printf '#!/bin/sh\necho "gzip: a fault the check made" >&2\nexit 1\n' >"$scratch/bin/gzip"
chmod +x "$scratch/bin/gzip"
expect_refusal "gzip fails" "release: failed (" PATH="$scratch/bin:$PATH"
expect_refusal "gzip fails, saying why" "gzip: a fault the check made" PATH="$scratch/bin:$PATH"
rm "$scratch/bin/gzip"

printf '#!/bin/sh\ncase "$*" in *libc6:arm64*) exit 1 ;; esac\nexec /usr/bin/dpkg-query "$@"\n' >"$scratch/bin/dpkg-query"
chmod +x "$scratch/bin/dpkg-query"
expect_refusal "libc6:arm64 missing" "apt-get install libc6:arm64" PATH="$scratch/bin:$PATH"
rm "$scratch/bin/dpkg-query"
if find "$clone/build-release" -name CMakeCache.txt 2>/dev/null | grep -q .; then
    echo "FAIL libc6:arm64 missing: something was built before the release stopped"
    failures=$((failures + 1))
fi

# nothing_built WHAT: the release stopped before its first build.
nothing_built() {
    if find "$clone/build-release" -name CMakeCache.txt 2>/dev/null | grep -q .; then
        echo "FAIL $1: something was built before the release stopped"
        failures=$((failures + 1))
    fi
}
# new_key NAME PASSPHRASE: a throwaway signing key's fingerprint.
new_key() {
    gpg --batch --quiet --passphrase "$2" --quick-gen-key "$1 <release-check@tarvek.invalid>" ed25519 sign never 2>/dev/null
    gpg --batch --with-colons --list-secret-keys "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}
signing_key=$(new_key "tarvek signing check" "")
locked_key=$(new_key "tarvek locked key check" "a passphrase")
# The agent forgets what it may hold of the passphrase.
gpgconf --kill gpg-agent
expect_refusal "a signing key that is not in the keyring" "release: no secret key" -DSIGNING_KEY=0000000000000000000000000000000000000000
nothing_built "a signing key that is not in the keyring"
expect_refusal "a signing key whose passphrase no agent holds" "release: cannot sign with" -DSIGNING_KEY="$locked_key"
nothing_built "a signing key whose passphrase no agent holds"
sed -i "s/^set(tarvek_signing_fingerprint \"[^\"]*\")/set(tarvek_signing_fingerprint \"$locked_key\")/" \
    "$clone/cmake/modules/contact.cmake"
git -C "$clone" -c user.name=check -c user.email=check@tarvek.invalid commit -q -am "Another signing key's fingerprint"
expect_refusal "a signing key other than the fingerprint set" "release: the fingerprint set is not" \
    -DSIGNING_KEY="$signing_key"
nothing_built "a signing key other than the fingerprint set"
git -C "$clone" reset -q --hard HEAD~1

if [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$clone"
    expect_refusal "another user's checkout" "dubious ownership"
    chown -R 0:0 "$clone"
else
    echo "not root: the checkout of another user is not tried"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures refused or failed releases went wrong" >&2
    exit 1
fi
