#!/usr/bin/env bash
# A new version is one step: in a clone of this checkout's commit,
# cmake/new-version.cmake makes the next major version, the changelogs stay
# in step, and the release made right after it names the new version in
# every file name and every text it ships, and nowhere the old one.  The
# changelogs keep the old versions' entries, and the usage message its
# fixed "TARVEK v1.0", which the texts quote.
#   tests/release/new_version.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
old=$(cmake -P cmake/print-version.cmake)
new=$((${old%%.*} + 1)).0
git clone -q "$PWD" "$scratch/clone"
cd "$scratch/clone"
cmake -DVERSION="$new" -DCHANGE="The version after $old." -P cmake/new-version.cmake
git -c user.name=CI -c user.email=ci@invalid commit -q -am "Version $new"
cmake -DSOURCE="$PWD" -DVERSION="$new" -DAWK=awk -P packaging/check-changelogs.cmake
cmake -P cmake/release.cmake >"$scratch/release.log" 2>&1 || { cat "$scratch/release.log"; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# The old version as a word: not inside another number, not the usage
# message's v1.0, not a path such as Debian's copyright-format/1.0/.
old_word="(^|[^v0-9./])${old//./\\.}(\\.?[^0-9.]|\\.?\$)"
# Every file of dist/ lies at its top; every one but SHA256SUMS names the
# version, and the AUR's files name it inside too (below).
find dist -mindepth 2 | grep . && fail "dist/ has folders"
while read -r file; do
    name=${file#dist/}
    case $name in
        SHA256SUMS) continue ;;
    esac
    grep -qF "$new" <<<"$name" || fail "$name does not name $new"
    grep -qE "$old_word" <<<"$name" && fail "$name names $old"
done < <(find dist -type f | sort)

# Every text the binary archives and packages ship, unpacked as their
# users get them, compressed ones too.
shipped=$scratch/shipped
for file in dist/*-linux-*.tar.gz; do
    mkdir -p "$shipped/${file#dist/}" && tar -xzf "$file" -C "$shipped/${file#dist/}"
done
for file in dist/*.zip; do
    unzip -q "$file" -d "$shipped/${file#dist/}"
done
for file in dist/*.deb; do
    dpkg-deb -x "$file" "$shipped/${file#dist/}"
done
for file in dist/*.rpm; do
    mkdir -p "$shipped/${file#dist/}" && rpm2cpio "$file" | (cd "$shipped/${file#dist/}" && cpio -id --quiet)
done
for file in dist/*.pkg.tar.zst; do
    mkdir -p "$shipped/${file#dist/}" && bsdtar -xf "$file" -C "$shipped/${file#dist/}"
done
mkdir "$shipped/aur" && cp dist/*-aur.* "$shipped/aur/"
find "$shipped" -type f -name '*.gz' -exec gunzip {} +
while read -r file; do
    case ${file##*/} in
        CHANGELOG.md | changelog | changelog.Debian) continue ;;
    esac
    grep -nE "$old_word" "$file" | sed "s|^|${file#"$shipped"/}: names $old: |" >&2 && failures=$((failures + 1))
done < <(grep -rIl . "$shipped")
for text in "linux-x86_64.tar.gz/share/man/man1/tarvek.1" "linux-x86_64.tar.gz/share/doc/tarvek/README" \
            "linux-x86_64.tar.gz/share/doc/tarvek/THIRD-PARTY" "windows-x86_64.zip/README.txt" \
            "windows-i686.zip/README.txt" "dos.zip/DOC/TARVEK/README.TXT" "dos.zip/APPINFO/TARVEK.LSM" \
            "1.x86_64.rpm/usr/share/doc/tarvek/README" "1-x86_64.pkg.tar.zst/usr/share/doc/tarvek/README" \
            "1-x86_64.pkg.tar.zst/.PKGINFO"; do
    grep -qF "$new" "$shipped/tarvek-$new-$text" || fail "tarvek-$new-$text does not name $new"
done
for text in PKGBUILD SRCINFO README; do
    text=aur/tarvek-$new-1-aur.$text
    grep -qF "$new" "$shipped/$text" || fail "$text does not name $new"
done
if [ "$failures" -gt 0 ]; then
    echo "$failures faults after the new version" >&2
    exit 1
fi
echo "version $new: every release file and shipped text names it, none $old"
