#!/usr/bin/env bash
# The package as a user gets it: scripts/package in a fresh clone of the
# source, lintian over the .deb, then on a clean Debian (a debootstrap
# chroot) apt-get installs it, the program runs, XScreenSaver's description
# parses and every value it hands on is taken, the screen savers' entry runs
# the program, bash completes, and a purge leaves nothing of it behind.
# Needs root and Debian's archive.
# Usage: clean-system.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: debootstrap and chroot need root"; exit 77; }
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIP: $source_dir is not a git checkout"; exit 77; }

work=$(mktemp -d /var/tmp/vantlume-clean-system.XXXXXX)
root=$work/root
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  # Never delete through a mount that is still there.
  mountpoint -q "$root/proc" || rm -rf --one-file-system "$work"
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }

# scripts/package from a fresh clone, as someone with the source would.
echo "== scripts/package in a fresh clone of $(git -C "$source_dir" rev-parse --short HEAD)"
git clone -q "$source_dir" "$work/clone"
(cd "$work/clone" && DEBFULLNAME="Vantlume package test" DEBEMAIL=package-test@vantlume.test \
  ./scripts/package) >"$work/package.log" 2>&1 || { tail -30 "$work/package.log"; fail "scripts/package"; }
# A system beside the machine's own (scripts/debian13) writes dist-debian13/.
dist=$work/clone/dist$VANTLUME_BUILD_SUFFIX
debs=("$dist"/vantlume_*_amd64.deb)
zips=("$dist"/vantlume-*-windows.zip)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "no .deb in ${dist##*/}/"
[ "${#zips[@]}" = 1 ] && [ -f "${zips[0]}" ] || fail "no Windows .zip in ${dist##*/}/"
deb=${debs[0]}
# The package's version names the release it was built for (0.1+deb13);
# the program's and the .zip's are the plain one.
package_version=$(dpkg-deb -f "$deb" Version)
. /etc/os-release
[ "$package_version" = "${package_version%%+*}+deb$VERSION_ID" ] ||
  fail "the package's version $package_version does not name Debian $VERSION_ID"
version=${package_version%%+*}
[ "$(dpkg-deb -f "$deb" Maintainer)" = "Vantlume package test <package-test@vantlume.test>" ] ||
  fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"

# The .zip: the saver, stripped, and the text for Windows users.
listing=$(cd "$work" && cmake -E tar tf "${zips[0]}")
for f in vantlume.scr README.txt; do
  grep -qx "vantlume-$version-windows/$f" <<<"$listing" || fail "not in the .zip: $f ($listing)"
done
(cd "$work" && cmake -E tar xf "${zips[0]}")
! x86_64-w64-mingw32-objdump -h "$work/vantlume-$version-windows/vantlume.scr" | grep -q '\.debug_' ||
  fail "vantlume.scr in the .zip is not stripped"
grep -q $'Uninstall\r$' "$work/vantlume-$version-windows/README.txt" || fail "README.txt: no Uninstall, or not CRLF"

# lintian: nothing but what the package's overrides explain.
echo "== lintian"
lintian --pedantic --display-info --display-experimental "$deb" >"$work/lintian.out" 2>/dev/null || true
lintian --pedantic --display-info --display-experimental --show-overrides "$deb" 2>/dev/null || true
[ ! -s "$work/lintian.out" ] || fail "lintian: $(cat "$work/lintian.out")"

# A clean system of the same release, from the mirror this machine uses.
mirror=$(debian_mirror)
echo "== debootstrap $VERSION_CODENAME from $mirror"
debootstrap --variant=minbase "$VERSION_CODENAME" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; fail "debootstrap"; }
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root apt-get update -q >/dev/null
# bash-completion belongs to the system the user has, not to what is checked.
in_root apt-get install -y -q --no-install-recommends bash-completion >/dev/null 2>&1
snapshot() { (cd "$root" && find . -xdev -not -path './proc/*' -not -path './var/cache/*' \
  -not -path './var/lib/apt/lists/*' -not -path './var/log/*' -not -path './tmp/*' | sort); }
snapshot >"$work/files.before"
in_root dpkg-query -W -f '${Package}\n' | sort >"$work/packages.before"

echo "== apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
  { tail -20 "$work/install.log"; fail "apt-get install"; }
rm "$root/tmp/$(basename "$deb")"
echo "$(grep -c '^Setting up' "$work/install.log") packages set up"

in_root vantlume --help >"$work/help.out" || fail "vantlume --help: status $?"
head -1 "$work/help.out" | grep -q '^Usage: vantlume' || fail "vantlume --help: $(head -3 "$work/help.out")"
[ "$(in_root /usr/libexec/xscreensaver/vantlume --version)" = "vantlume $version" ] ||
  fail "the XScreenSaver link does not run the program"
# MATE's and Xfce's screen savers find the entry in their folder, and run
# its Exec (and check its TryExec) from there.
entry=$root/usr/share/applications/screensavers/vantlume.desktop
[ -f "$entry" ] || fail "no screen savers' entry"
grep -qx 'Categories=Screensaver;' "$entry" || fail "the screen savers' entry is not of their category"
for key in Exec TryExec; do
  program=$(sed -n "s/^$key=//p" "$entry")
  program=${program%% *}
  [ "$(in_root "$program" --version)" = "vantlume $version" ] ||
    fail "the screen savers' entry: $key=$program does not run the program"
done

# XScreenSaver's description, parsed with libxml2 as xscreensaver-settings
# parses it, names the module and hands on only what the installed program
# takes: every choice, flag and slider end (none may draw a complaint).
xml=$root/usr/share/xscreensaver/config/vantlume.xml
xmllint --noout "$xml" || fail "the XScreenSaver description does not parse"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = vantlume ] || fail "module name"
[ "$(xmllint --xpath 'string(/screensaver/@_label)' "$xml")" = Vantlume ] || fail "module label"
values() { xmllint --xpath "$1" "$xml" | sed -E 's/^ *[a-z-]+="(.*)"$/\1/'; }
handed=()
while IFS= read -r a; do read -ra words <<<"$a"; handed+=("${words[@]}"); done \
  < <(values '//@arg-set | //@arg-unset')
count=$(xmllint --xpath 'count(//number)' "$xml")
for i in $(seq 1 "$count"); do
  arg=$(xmllint --xpath "string((//number)[$i]/@arg)" "$xml")
  for end in low high default; do
    handed+=("${arg% %}" "$(xmllint --xpath "string((//number)[$i]/@$end)" "$xml")")
  done
done
[ "${#handed[@]}" -gt 20 ] || fail "too few settings in the description: ${handed[*]}"
mkdir -p -m 700 "$root/tmp/runtime"
status=0
in_root env XDG_RUNTIME_DIR=/tmp/runtime XDG_CONFIG_HOME=/tmp/config QT_QPA_PLATFORM=offscreen \
  timeout 3 vantlume "${handed[@]}" 2>"$work/module.err" || status=$?
[ "$status" = 124 ] || fail "the module with every setting did not keep running (status $status): $(cat "$work/module.err")"
! grep '^vantlume:' "$work/module.err" || fail "the program refuses what the description hands on"
echo "the description's ${#handed[@]} words are all taken"
# That run's session folders were this test's own, as a login's are the
# session's: the saver's mark in the runtime folder goes with them.
rm -rf "$root/tmp/runtime" "$root/tmp/config"

# bash-completion finds the completion where it loads completions from.
words=$(in_root bash -c '. /usr/share/bash-completion/bash_completion; _completion_loader vantlume
  COMP_WORDS=(vantlume -gravity ""); COMP_CWORD=2; _vantlume; echo "${COMPREPLY[*]}"')
[ "$words" = "norm blackhole flock strange zero" ] || fail "bash completion of -gravity: '$words'"
in_root zcat /usr/share/man/man6/vantlume.6.gz | grep -q '^\.TH VANTLUME 6' || fail "manual page"
in_root zcat /usr/share/doc/vantlume/changelog.gz | head -1 | grep -q "^vantlume ($package_version)" || fail "changelog"

# apt-get purge: not a file of it left; autoremove takes back what it pulled in.
echo "== apt-get purge vantlume"
in_root dpkg -L vantlume >"$work/owned"
in_root apt-get purge -y -q vantlume >/dev/null 2>&1 || fail "apt-get purge"
while IFS= read -r f; do
  [ -d "$root$f" ] && [ ! -L "$root$f" ] && continue   # shared folders such as /usr/share
  [ ! -e "$root$f" ] && [ ! -L "$root$f" ] || fail "left behind: $f"
done <"$work/owned"
left=$(cd "$root" && find . -xdev -not -path './proc/*' -iname '*vantlume*')
[ -z "$left" ] || fail "left behind: $left"
in_root apt-get autoremove --purge -y -q >/dev/null 2>&1 || fail "apt-get autoremove"
in_root dpkg-query -W -f '${Package}\n' | sort >"$work/packages.after"
snapshot >"$work/files.after"
kept=$(comm -13 "$work/packages.before" "$work/packages.after")
echo "packages apt keeps after autoremove, by its own rules:" $kept
comm -13 "$work/files.before" "$work/files.after" >"$work/files.more"
: >"$work/files.kept"
[ -z "$kept" ] || in_root dpkg-query -L $kept | sed 's|^|.|' | sort -u >"$work/files.kept"
echo "$(wc -l <"$work/files.more") paths more than before," \
  "$(comm -23 "$work/files.more" "$work/files.kept" | wc -l) of them not in those packages' lists"
! comm -3 "$work/files.before" "$work/files.after" | grep -i vantlume || fail "a trace of vantlume"
echo "clean system: all checks passed"
