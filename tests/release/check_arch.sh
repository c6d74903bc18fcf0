#!/usr/bin/env bash
# Each Arch package of the release, taken as its user takes it, and the
# build file an AUR maintainer takes:
# - there is one for each released machine of cmake/modules/machines.cmake with an
#   ARCH, tarvek-VERSION-1-ARCH.pkg.tar.zst, and no other; its .PKGINFO
#   names it so, its licence by its SPDX id (MIT) and its packager
#   debian/copyright's Upstream-Contact, and it depends on nothing and
#   runs no install script;
# - it keeps what namcap, which Debian lacks, holds a package to: its
#   files are those cmake/release/contents.cmake lists, all under /usr/bin
#   and /usr/share (none under /usr/local), root's, folders and the
#   program 0755 and every other file 0644, no folder empty, no link, the
#   licence in /usr/share/licenses/tarvek, the manual under /usr/share/man
#   and compressed, and no ELF file but the program, which is static (no
#   dynamic loader, no library needed) and of the package's machine;
# - its .BUILDINFO names no folder of the checkout the release ran in;
# - installed by pacman into a scratch root (a pacman.conf of the check's
#   own: no signature asked, no space check, the package's architecture),
#   pacman -Qkk finds every file whole, every file is the release archive's
#   of its machine, byte for byte, but the manual, which is the one
#   packaging/manual.cmake makes for the Arch package (compressed) and
#   the AUR's manual (tarvek-VERSION-1-aur.1), and the read-me, which is
#   the AUR's (tarvek-VERSION-1-aur.README) for its
#   machine and gives the commands that install and remove it;
# - its read-me's check of the download, run as written in a folder that
#   holds the package and SHA256SUMS, passes, and fails on a damaged copy;
# - its program fixes a copy of the example, taken from the path its
#   read-me gives: run directly or by qemu-user-static (armv7h's as a
#   Cortex-A7, a Raspberry Pi 2's ARMv7);
# - removed by pacman -R, as its read-me says, it leaves the root as it
#   was, but for pacman's database and log;
# - the AUR's .SRCINFO is what makepkg --printsrcinfo prints of its
#   PKGBUILD (tarvek-VERSION-1-aur.SRCINFO and .PKGBUILD, so renamed), and
#   makepkg finds the release's read-me and archive of each machine to be
#   the ones the PKGBUILD's checksums name.
#   tests/release/check_arch.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: check_arch.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
checkout=$(pwd)
version=$(cmake -P cmake/print-version.cmake)
machines=$(cmake -DWITH="RELEASED ARCH" -DFIELDS="NAME ARCH QEMU EMULATED ELF" -P cmake/print-machines.cmake)
contents=$(cmake -DKIND=arch -P cmake/release/contents.cmake)
contact=$(sed -n 's/^Upstream-Contact: //p' debian/copyright)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { printf 'FAIL %s: %s\n' "$machine" "$*"; failures=$((failures + 1)); }
fixed="$(printf '\aTARVEK successful.\nstatus 0')"
arch_manual=$scratch/arch-manual.1
cmake -DTO="$arch_manual" -DFOR=arch -P packaging/manual.cmake
. tests/release/readme_commands.sh

# makepkg refuses to run as root: as root, the check runs it as nobody,
# in a folder of nobody's.
as_builder() {
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"
    else
        "$@"
    fi
}
builders_folder() {
    chmod 0755 "$scratch"
    mkdir "$1"
    [ "$(id -u)" != 0 ] || chown nobody:"$(id -g nobody)" "$1"
}

# in_root ROOT ARGUMENT...: pacman on the scratch root ROOT, with the
# check's pacman.conf for it, quiet unless it fails.
in_root() {
    local root=$1 said
    shift
    said=$(pacman --root "$root" --dbpath "$root/var/lib/pacman" --config "$root.conf" \
                  --cachedir "$root/var/cache/pacman/pkg" --logfile "$root/var/log/pacman.log" \
                  --noconfirm "$@" 2>&1 </dev/null) ||
        { printf '%s\n' "$said"; return 1; }
}
# tree ROOT: every path of ROOT with its type, mode and owner, but pacman's
# database and log.
tree() {
    (cd "$1" && find . \( -path ./var/lib/pacman -o -path ./var/log/pacman.log \) -prune -o \
                     -printf '%p %y %m %u:%g\n' | sort)
}

machine=aur
aur=$dist/tarvek-$version-1-aur
builder=$scratch/aur
builders_folder "$builder"
# As an AUR maintainer takes them: the build file and its .SRCINFO renamed.
cp "$aur.PKGBUILD" "$builder/PKGBUILD"
cp "$aur.README" "$aur.1" "$builder/"
# Only what --printsrcinfo and --verifysource read; CARCH comes from the
# environment.
printf '%s\n' "PKGEXT='.pkg.tar.zst'" "SRCEXT='.src.tar.gz'" 'INTEGRITY_CHECK=(sha256)' >"$builder/makepkg.conf"
# Kills: a field changed in the PKGBUILD alone (pkgrel, a checksum).
srcinfo=$(cd "$builder" && as_builder env -i PATH="$PATH" HOME="$builder" makepkg --config "$builder/makepkg.conf" --printsrcinfo) ||
    fail "makepkg --printsrcinfo fails on ${aur##*/}.PKGBUILD"
[ "$srcinfo" = "$(cat "$aur.SRCINFO")" ] ||
    fail "${aur##*/}.SRCINFO is not what makepkg prints of its PKGBUILD:"$'\n'"$(diff <(echo "$srcinfo") "$aur.SRCINFO")"
architectures=$(sed -n 's/^\tarch = //p' "$aur.SRCINFO")
[ "$architectures" = "$(cut -d' ' -f2 <<<"$machines")" ] ||
    fail "${aur##*/}.PKGBUILD is for the architectures"$'\n'"$architectures"$'\n'"in place of"$'\n'"$(cut -d' ' -f2 <<<"$machines")"

expected_packages=
while read -r machine architecture qemu emulated elf_machine; do
    package=tarvek-$version-1-$architecture.pkg.tar.zst
    faults_before=$failures
    expected_packages+="$package"$'\n'
    file=$dist/$package
    [ -f "$file" ] || { fail "no $package"; continue; }
    archive=$scratch/$machine-archive
    mkdir "$archive"
    tar -xzf "$dist/tarvek-$version-$machine.tar.gz" -C "$archive"

    # The PKGBUILD's checksums are those of this machine's archive and the read-me.
    # Kills: an archive other than the machine's under its source_ARCH.
    cp "$dist/tarvek-$version-$machine.tar.gz" "$builder/"
    said=$(cd "$builder" && as_builder env -i PATH="$PATH" HOME="$builder" CARCH="$architecture" \
                                makepkg --config "$builder/makepkg.conf" --verifysource 2>&1) ||
        fail "makepkg does not take the release's files for a build for $architecture:"$'\n'"$said"
    rm "$builder/tarvek-$version-$machine.tar.gz"

    info=$(bsdtar -xOf "$file" .PKGINFO)
    for line in "pkgname = tarvek" "pkgver = $version-1" "arch = $architecture" "license = MIT" "packager = $contact"; do
        grep -qxF "$line" <<<"$info" || fail "its .PKGINFO does not say: $line"
    done
    # Kills: a dependency added to the PKGBUILD (the program is static).
    ! grep -E '^(depend|makedepend|checkdepend|optdepend) = ' <<<"$info" || fail "it depends on other packages"
    members=$(bsdtar -tf "$file")
    ! grep -qxF .INSTALL <<<"$members" || fail "it runs an install script"
    # Kills: makepkg run from the checkout (its .BUILDINFO's builddir and
    # startdir would differ from one checkout to another).
    buildinfo=$(bsdtar -xOf "$file" .BUILDINFO)
    ! grep -qF -e "$checkout" -e "$dist" <<<"$buildinfo" || fail "its .BUILDINFO names the folder of the release"

    # What namcap holds a package to.
    listed=$(bsdtar -tvf "$file" | awk '$NF !~ /^\./ { sub("/$", "", $NF); print $1, $3 ":" $4, "/" $NF }')
    files=$(awk '$1 !~ /^d/ { print $3 }' <<<"$listed")
    folders=$(awk '$1 ~ /^d/ { print $3 }' <<<"$listed")
    # Kills: a file added to or dropped from the PKGBUILD's package().
    [ "$(sort <<<"$files")" = "$(sort <<<"$contents")" ] ||
        fail "it holds"$'\n'"$files"$'\n'"in place of"$'\n'"$contents"
    while read -r mode owner path; do
        wanted=-rw-r--r--
        [[ $mode == d* || $path == /usr/bin/* ]] && wanted=${mode:0:1}rwxr-xr-x
        [[ $mode == -* || $mode == d* ]] || fail "$path is neither a file nor a folder: $mode"
        # Kills: install -Dm0775 for the program.
        [ "$mode" = "$wanted" ] || fail "$path has the mode $mode, not $wanted"
        [ "$owner" = root:root ] || fail "$path is owned by $owner"
        [[ $path == /usr/bin* || $path == /usr/share* || $path == /usr ]] || fail "$path is outside /usr/bin and /usr/share"
        [[ $path != /usr/local* ]] || fail "$path is under /usr/local"
    done <<<"$listed"
    while read -r folder; do
        grep -q "^$folder/" <<<"$files" || fail "the folder $folder is empty"
    done <<<"$folders"
    grep -q '^/usr/share/licenses/tarvek/LICENSE$' <<<"$files" || fail "it has no licence in /usr/share/licenses/tarvek"
    # Kills: zipman left out of makepkg.conf.
    manuals=$(grep '^/usr/share/man/' <<<"$files" || true)
    [ -n "$manuals" ] || fail "it has no manual under /usr/share/man"
    ! grep -v '\.gz$' <<<"$manuals" || fail "a manual page is not compressed"
    bsdtar -xf "$file" -C "$archive" usr
    while read -r path; do
        elf=no
        [ "$(head -c 4 "$archive$path" | od -An -c | tr -d ' ')" = '177ELF' ] && elf=yes
        [ "$elf" = "$([ "$path" = /usr/bin/tarvek ] && echo yes || echo no)" ] ||
            fail "$path is$([ "$elf" = no ] && echo " not") an ELF file"
    done <<<"$files"
    program_machine=$(readelf -h "$archive/usr/bin/tarvek" | sed -n 's/^ *Machine: *//p')
    # Kills: two machines' ELF or TRIPLET fields swapped (aarch64's and riscv64's).
    [ "$program_machine" = "$elf_machine" ] ||
        fail "its program is for the ELF machine $program_machine, not $architecture's, $elf_machine"
    ! readelf -lW "$archive/usr/bin/tarvek" | grep -q 'INTERP' || fail "its program wants a dynamic loader"
    ! readelf -dW "$archive/usr/bin/tarvek" | grep -q '(NEEDED)' || fail "its program needs a shared library"

    # An empty root with pacman's own folders, and its pacman.conf.
    root=$scratch/$machine-root
    mkdir -p "$root/var/lib/pacman" "$root/var/cache/pacman/pkg" "$root/var/log"
    printf '%s\n' '[options]' "Architecture = $architecture" 'SigLevel = Never' 'LocalFileSigLevel = Never' >"$root.conf"
    before=$(tree "$root")
    in_root "$root" -U "$file" || { fail "pacman -U failed"; continue; }
    in_root "$root" -Qkk tarvek || fail "pacman -Qkk finds files other than packaged"
    # Kills: a source_ARCH naming another machine's archive.
    while read -r installed name; do
        cmp -s "$root$installed" "$archive/$name" || fail "$installed is not the archive's $name"
    done <<<"$from_archive"
    # The manual is the package's own, made as the release makes it.
    # Kills: the PKGBUILD packaging the archive's manual, which names share/doc/tarvek/LICENSE.
    cmp -s "$aur.1" "$arch_manual" || fail "${aur##*/}.1 is not the manual made for the Arch package"
    gunzip -c "$root/usr/share/man/man1/tarvek.1.gz" | cmp -s - "$arch_manual" ||
        fail "/usr/share/man/man1/tarvek.1.gz is not the manual made for the Arch package"

    readme=$root/usr/share/doc/tarvek/README
    # Kills: the PKGBUILD's sed of @CARCH@ dropped.
    sed "s/@CARCH@/$architecture/g" "$aur.README" | cmp -s - "$readme" ||
        fail "its README is not ${aur##*/}.README for $architecture"
    [ "$(head -1 "$readme")" = "tarvek $version for Linux, the Arch package" ] || fail "its README is not the package's own"
    [ "$(readme_commands "$readme" Installing)" = "pacman -U ./$package" ] ||
        fail "its README does not install it with pacman -U ./$package"
    [ "$(readme_commands "$readme" Removing)" = "pacman -R tarvek" ] ||
        fail "its README does not remove it with pacman -R tarvek"
    check_download_steps "$readme" "$file" "$dist/SHA256SUMS" "$scratch/$machine-download"
    example=$(sed -n 's|^    cp \(/[^ ]*\) plot\.prn$|\1|p' "$readme")
    [ -n "$example" ] || fail "its README copies no installed example"
    cp "$root$example" "$root/plot.prn" || fail "its README's example $example is not installed"
    emulator=() cpu=
    [ "$emulated" = 1 ] && emulator=("/usr/bin/qemu-$qemu-static")
    [ "$architecture" = armv7h ] && cpu=cortex-a7
    out=$(cd "$root" && env ${cpu:+QEMU_CPU=$cpu} "${emulator[@]}" ./usr/bin/tarvek plot.prn 2>&1 </dev/null &&
          echo "status 0" || echo "status $?")
    [ "$out" = "$fixed" ] || fail "installed${cpu:+, as a $cpu}: $out"
    cmp -n 14 "$root/plot.prn" <(printf '\033.(IN;PU;PU;PU') || fail "the header was not fixed"
    cmp -i 14 "$root/plot.prn" examples/quattro.prn || fail "bytes after the header changed"
    rm "$root/plot.prn"

    in_root "$root" -R tarvek || fail "pacman -R failed"
    after=$(tree "$root")
    [ "$after" = "$before" ] || fail "removed, it left the root otherwise than it was:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
    if [ "$failures" = "$faults_before" ]; then
        echo "$package: namcap's rules kept, its files the archive's; installed, it fixes the example${cpu:+ as a $cpu}, and removed, it leaves nothing"
    fi
done <<<"$machines"

machine=release
# Every package, whatever its compression; a bill of materials beside one is none.
found=$(cd "$dist" && ls -1 -- *.pkg.tar.* 2>/dev/null | grep -v '\.cdx\.json$' || true)
[ "$found" = "$(sort <<<"${expected_packages%$'\n'}")" ] ||
    fail "holds the Arch packages"$'\n'"$found"$'\n'"in place of"$'\n'"$expected_packages"

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the Arch packages" >&2
    exit 1
fi
