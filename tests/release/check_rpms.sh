#!/usr/bin/env bash
# Each RPM package of the release, taken as its user takes it:
# - there is one for each released machine of cmake/modules/machines.cmake,
#   tarvek-VERSION-1.ARCH.rpm by the machine's RPM field, and no other;
#   it is of that architecture, one rpm knows, and requires nothing but
#   features of rpm itself (rpmlib(...));
# - its changelog says what CHANGELOG.md does, word for word: for each
#   version, newest first, its day and its bullets, by debian/copyright's
#   Upstream-Contact;
# - it holds these files, owned by root, the read-me and the example as
#   documentation and the licence and notices as licences;
# - installed by rpm into a scratch root that holds the folders an RPM
#   system shares (/usr/bin, /usr/share/man/man1, /usr/share/doc,
#   /usr/share/licenses), rpm taking this machine for one of the
#   package's architecture, so that it checks the package is for such a
#   system (no --ignorearch), and linux-armel's by armv6hl and armv7hl
#   systems, as its read-me says (a Raspberry Pi 1 or Zero's, and every
#   later 32-bit ARM's): every file is the release archive's of its
#   machine, byte for byte, but the manual, which is the one
#   packaging/manual.cmake makes for the RPM package (compressed), the program's ELF
#   machine is the package's architecture, and rpm -V finds each file as
#   it was packaged;
# - its read-me's check of the download, run as written in a folder that
#   holds the package and SHA256SUMS, passes, and fails on a damaged copy;
# - its program fixes a copy of the example, taken from the path its
#   read-me gives, in that root alone: run directly or, for a machine the
#   kernel cannot run itself, by qemu-user-static copied in (linux-armel's
#   as an ARMv6, arm1176, the processor of a Raspberry Pi 1 or Zero);
# - erased by rpm -e, as its read-me says, it leaves the root as it was,
#   but for rpm's own database.
#   tests/release/check_rpms.sh DIST
set -euo pipefail
dist=$(cd "${1:?usage: check_rpms.sh DIST}" && pwd)
cd "$(dirname "$0")/../.."
version=$(cmake -P cmake/print-version.cmake)
machines=$(cmake -DWITH=RELEASED -DFIELDS="NAME RPM QEMU EMULATED ELF" -P cmake/print-machines.cmake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { printf 'FAIL %s: %s\n' "$machine" "$*"; failures=$((failures + 1)); }
# The database where RPM systems keep it; Debian's rpm would keep it in
# the caller's home.
database=/var/lib/rpm
# Each file: its flags (d documentation, which rpm makes a manual too; l
# licence), mode, owner and path.
layout='  -rwxr-xr-x root:root /usr/bin/tarvek
  drwxr-xr-x root:root /usr/share/doc/tarvek
d -rw-r--r-- root:root /usr/share/doc/tarvek/README
  drwxr-xr-x root:root /usr/share/doc/tarvek/examples
d -rw-r--r-- root:root /usr/share/doc/tarvek/examples/quattro.prn
  drwxr-xr-x root:root /usr/share/licenses/tarvek
l -rw-r--r-- root:root /usr/share/licenses/tarvek/LICENSE
l -rw-r--r-- root:root /usr/share/licenses/tarvek/THIRD-PARTY
d -rw-r--r-- root:root /usr/share/man/man1/tarvek.1.gz'
fixed="$(printf '\aTARVEK successful.\nstatus 0')"
rpm_manual=$scratch/rpm-manual.1
cmake -DTO="$rpm_manual" -DFOR=rpm -P packaging/manual.cmake
. tests/release/readme_commands.sh

# on_system ARCH COMMAND...: COMMAND with rpm taking this machine for an
# ARCH system, as /etc/rpm/platform says, which is put there in a mount
# namespace of its own (/etc an overlay whose upper layer holds it), so
# that no other program on the machine sees it.
on_system() {
    local architecture=$1 layer=$scratch/etc-$1
    shift
    if [ ! -e "$layer/upper/rpm/platform" ]; then
        mkdir -p "$layer/upper/rpm" "$layer/work"
        echo "$architecture-pc-linux" >"$layer/upper/rpm/platform"
    fi
    unshare --mount bash -c 'mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/upper,workdir=$1/work" /etc &&
                             shift && exec "$@"' bash "$layer" "$@"
}
# in_root ARCH ROOT ARGUMENT...: rpm of an ARCH system on the scratch root
# ROOT, quiet unless it fails (Debian's rpm warns that it is not Debian's
# package manager).
in_root() {
    local architecture=$1 root=$2 said
    shift 2
    said=$(on_system "$architecture" rpm --root "$root" --dbpath "$database" "$@" 2>&1 </dev/null) ||
        { printf '%s\n' "$said"; return 1; }
}
# tree ROOT: every path of ROOT with its type, mode and owner, but rpm's
# database.
tree() { (cd "$1" && find . -path ".$database" -prune -o -printf '%p %y %m %u:%g\n' | sort); }

# words: one word a line, as a text's words are compared.
words() { tr -s ' \n' '\n\n'; }
contact=$(sed -n 's/^Upstream-Contact: //p' debian/copyright)
changelog=$(sed -n '/^## /,$p' CHANGELOG.md | while IFS= read -r line; do
    if [[ $line =~ ^##\ ([^ ]+)\ -\ ([0-9-]+)$ ]]; then
        echo "$contact - ${BASH_REMATCH[1]}-1 $(date -u -d "${BASH_REMATCH[2]}" '+%a %b %d %Y')"
    else
        echo "$line"
    fi
done | words)

expected_packages=
while read -r machine architecture qemu emulated elf_machine; do
    package=tarvek-$version-1.$architecture.rpm
    faults_before=$failures
    expected_packages+="$package"$'\n'
    file=$dist/$package
    [ -f "$file" ] || { fail "no $package"; continue; }
    archive=$scratch/$machine-archive
    mkdir "$archive"
    tar -xzf "$dist/tarvek-$version-$machine.tar.gz" -C "$archive"

    [ "$(rpm -qp --qf '%{ARCH}' "$file")" = "$architecture" ] || fail "$package is not of architecture $architecture"
    # Every architecture rpm knows takes noarch packages too; rpmbuild
    # builds for a name it does not know all the same.
    # Kills: a machine's RPM field misspelt (armv7h).
    compatible=$(on_system "$architecture" rpm --showrc | sed -n 's/^compatible archs *: //p')
    [[ " $compatible " == *" noarch "* ]] || fail "rpm knows no architecture $architecture"
    # Kills: the changelog's % taken by rpm for a macro.
    [ "$(rpm -qp --qf '[%{CHANGELOGNAME}\n%{CHANGELOGTIME:day}\n%{CHANGELOGTEXT}\n]' "$file" | words)" = "$changelog" ] ||
        fail "$package's changelog is not CHANGELOG.md's"
    # Kills: AutoReq: no dropped from packaging/rpm/tarvek.rpmbuild.in
    # (rpm requires rtld(GNU_HASH) of a static PIE).
    requires=$(rpm -qp --requires "$file" | grep -v '^rpmlib(' || true)
    [ -z "$requires" ] || fail "$package requires more than rpm's own features:"$'\n'"$requires"
    # Kills: a %dir dropped from %files; the manual left uncompressed.
    listed=$(rpm -qp --qf '[%-1{FILEFLAGS:fflags} %{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$file")
    [ "$listed" = "$layout" ] || fail "$package holds, in place of its files:"$'\n'"$listed"

    # A root with the folders an RPM system's own package holds, and the
    # emulator where the kernel needs one.
    root=$scratch/$machine-root
    mkdir -p "$root/usr/bin" "$root/usr/share/man/man1" "$root/usr/share/doc" "$root/usr/share/licenses"
    [ "$emulated" = 1 ] && cp "/usr/bin/qemu-$qemu-static" "$root/qemu"
    in_root "$architecture" "$root" --initdb || fail "rpm --initdb failed"
    before=$(tree "$root")
    # The systems a Raspberry Pi 1 or Zero runs and every later 32-bit ARM
    # one must take linux-armel's package, which must run as an ARMv6.
    # Kills: linux-armel's RPM field armv5tel (no such system takes it);
    # armhf's and armel's swapped (the armv7hl program dies as an ARMv6).
    takers=() cpu=
    [ "$machine" = linux-armel ] && takers=(armv6hl armv7hl) cpu=arm1176
    for system in "${takers[@]}"; do
        in_root "$system" "$root" -i --test "$file" || fail "an $system system does not take it"
    done
    in_root "$architecture" "$root" -i "$file" || { fail "rpm -i failed"; continue; }
    # Kills: rpmbuild's __os_install_post left on (brp-strip rewrites the program).
    while read -r installed name; do
        cmp -s "$root$installed" "$archive/$name" || fail "$installed is not the archive's $name"
    done <<<"$from_archive"
    # The manual is the package's own, made as the release makes it.
    # Kills: the archive's manual packaged, which names share/doc/tarvek/LICENSE.
    gunzip -c "$root/usr/share/man/man1/tarvek.1.gz" | cmp -s - "$rpm_manual" ||
        fail "/usr/share/man/man1/tarvek.1.gz is not the manual made for the RPM package"
    # Kills: two machines' ELF or TRIPLET fields swapped (aarch64's and riscv64's).
    program_machine=$(readelf -h "$root/usr/bin/tarvek" | sed -n 's/^ *Machine: *//p')
    [ "$program_machine" = "$elf_machine" ] ||
        fail "its program is for the ELF machine $program_machine, not an $architecture"
    in_root "$architecture" "$root" -V tarvek || fail "rpm -V finds files other than packaged"

    readme=$root/usr/share/doc/tarvek/README
    [ "$(head -1 "$readme")" = "tarvek $version for Linux, the RPM package" ] || fail "its README is not the package's own"
    for command in "dnf install ./$package" "zypper install --allow-unsigned-rpm ./$package" \
                   "dnf remove tarvek" "rpm -e tarvek"; do
        grep -qxF "    $command" "$readme" || fail "its README does not say: $command"
    done
    check_download_steps "$readme" "$file" "$dist/SHA256SUMS" "$scratch/$machine-download"
    example=$(sed -n 's|^    cp \(/[^ ]*\) plot\.prn$|\1|p' "$readme")
    [ -n "$example" ] || fail "its README copies no installed example"
    cp "$root$example" "$root/plot.prn" || fail "its README's example $example is not installed"
    emulator=()
    [ "$emulated" = 1 ] && emulator=(/qemu)
    out=$(env ${cpu:+QEMU_CPU=$cpu} chroot "$root" "${emulator[@]}" /usr/bin/tarvek /plot.prn 2>&1 </dev/null &&
          echo "status 0" || echo "status $?")
    [ "$out" = "$fixed" ] || fail "in the scratch root${cpu:+, as an $cpu}: $out"
    cmp -n 14 "$root/plot.prn" <(printf '\033.(IN;PU;PU;PU') || fail "the header was not fixed"
    cmp -i 14 "$root/plot.prn" examples/quattro.prn || fail "bytes after the header changed"
    rm "$root/plot.prn"

    in_root "$architecture" "$root" -e tarvek || fail "rpm -e failed"
    # Kills: %dir /usr/share/doc/tarvek/examples dropped from %files (the folder stays).
    after=$(tree "$root")
    [ "$after" = "$before" ] || fail "erased, it left the root otherwise than it was:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
    if [ "$failures" = "$faults_before" ]; then
        echo "$package: its files, the archive's; installed, it fixes the example in a root of its own${cpu:+ as an $cpu}, and erased, it leaves nothing"
    fi
done <<<"$machines"

machine=release
found=$(cd "$dist" && ls -1 -- *.rpm 2>/dev/null || true)
[ "$found" = "$(sort <<<"${expected_packages%$'\n'}")" ] ||
    fail "holds the RPM packages"$'\n'"$found"$'\n'"in place of"$'\n'"$expected_packages"

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in the RPM packages" >&2
    exit 1
fi
