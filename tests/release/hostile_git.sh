#!/usr/bin/env bash
# The release made from a clone of this checkout under a hostile git
# configuration is the same as DIST: settings that change git archive's
# bytes, in the builder's own files, in the clone's .git/info/attributes
# and in the system's attributes file (/etc/gitattributes, put there in a
# mount namespace of the release's own, so that no other program on the
# machine sees it), and an untracked log in the clone, which the release
# must not mind.  The clone's folder has a blank and a letter outside
# ASCII in its name, which no command of the release may split or lose.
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
clone="$hostile/a folder ĉ/tarvek"
HOME=$hostile git clone -q "$PWD" "$clone"
echo "an untracked log" >"$clone/release.log"
printf '%s\n' '*.txt eol=crlf' 'packaging/** export-ignore' >"$clone/.git/info/attributes"
[ "$(git -C "$clone" check-attr export-ignore LICENSE packaging/dos/TARVEK.LSM.in)" = \
  "$(printf '%s\n' 'LICENSE: export-ignore: unspecified' 'packaging/dos/TARVEK.LSM.in: export-ignore: set')" ]
mkdir "$hostile/etc-changes" "$hostile/etc-work"
printf '%s\n' '*.cmake eol=crlf' 'tests/** export-ignore' >"$hostile/etc-changes/gitattributes"
# In the namespace, /etc is an overlay whose upper layer holds the file.
unshare --mount bash -c '
    mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/etc-changes,workdir=$1/etc-work" /etc
    [ "$(git -C "$2" check-attr export-ignore tests/release/same_release.sh)" = \
      "tests/release/same_release.sh: export-ignore: set" ]
    cd "$2" && HOME=$1 cmake -P cmake/release.cmake >/dev/null' bash "$hostile" "$clone"
# Kills: the touch of the packaged files dropped from
# packaging/rpm/tarvek.rpmbuild.in (they would carry the time of the build).
tests/release/same_release.sh "$dist" "$clone/dist"
