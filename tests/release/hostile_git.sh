#!/usr/bin/env bash
# The release made from a clone of this checkout under a hostile git
# configuration is the same as DIST: settings that change git archive's
# bytes, in the builder's own files, and an untracked log in the clone,
# which the release must not mind.
#   tests/release/hostile_git.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: hostile_git.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
hostile=$(mktemp -d)
trap 'rm -rf "$hostile"' EXIT
printf '%s\n' '[tar]' 'umask = 0077' '[core]' 'autocrlf = true' 'eol = crlf' \
    "attributesFile = $hostile/.gitattributes" '[log]' 'showSignature = true' \
    '[status]' 'showUntrackedFiles = all' '[color]' 'ui = always' >"$hostile/.gitconfig"
printf '%s\n' '* text=auto eol=crlf' '*.md export-ignore' >"$hostile/.gitattributes"
HOME=$hostile git clone -q "$PWD" "$hostile/clone"
echo "an untracked log" >"$hostile/clone/release.log"
(cd "$hostile/clone" && HOME=$hostile cmake -P cmake/release.cmake >/dev/null)
tests/release/same_release.sh "$dist" "$hostile/clone/dist"
