#!/usr/bin/env bash
# A release that is refused or fails, for any of these reasons, says why
# and leaves the dist/ of the release before as it was, byte for byte:
# - a tracked file differs from the commit (refused);
# - a command fails part-way (a gzip that fails, after the tool check);
# - a C library the packages are cross-built against is missing: the
#   release stops before its first build, naming the command that
#   installs it (a dpkg-query that does not find libc6:arm64);
# - git refuses the checkout, another user's: the release shows git's own
#   reason, "dubious ownership".
# Each runs in a clone whose folder has a blank and a letter outside ASCII
# in its name, and stops within seconds.
#   tests/release/release_failures.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
clone="$scratch/a folder ĉ/tarvek"
git clone -q "$PWD" "$clone"
mkdir "$clone/dist"
echo "the release before" >"$clone/dist/SHA256SUMS"
mkdir "$scratch/bin"
failures=0

# expect_refusal WHAT WORDS [ENV...]: the release fails, says WORDS, and
# leaves dist/ alone.
expect_refusal() {
    local what=$1 words=$2 status=0
    shift 2
    (cd "$clone" && env "$@" cmake -P cmake/release.cmake) >"$scratch/log" 2>&1 || status=$?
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

printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/gzip"
chmod +x "$scratch/bin/gzip"
expect_refusal "gzip fails" "release: failed (" PATH="$scratch/bin:$PATH"
rm "$scratch/bin/gzip"

printf '#!/bin/sh\ncase "$*" in *libc6:arm64*) exit 1 ;; esac\nexec /usr/bin/dpkg-query "$@"\n' >"$scratch/bin/dpkg-query"
chmod +x "$scratch/bin/dpkg-query"
expect_refusal "libc6:arm64 missing" "apt-get install libc6:arm64" PATH="$scratch/bin:$PATH"
rm "$scratch/bin/dpkg-query"
if find "$clone/build-release" -name CMakeCache.txt 2>/dev/null | grep -q .; then
    echo "FAIL libc6:arm64 missing: something was built before the release stopped"
    failures=$((failures + 1))
fi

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
