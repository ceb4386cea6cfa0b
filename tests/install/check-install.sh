#!/usr/bin/env bash
# Installs the built program into a temporary prefix and packs it as a .deb,
# then checks that everything lands where the desktop, the manual and
# XScreenSaver look for it, and that the packed program runs.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
expected=(
  bin/vantlume
  libexec/vantlume/vantlume-idle
  libexec/xscreensaver/vantlume
  share/vantlume/en_instructions.htm
  share/applications/vantlume-settings.desktop
  share/applications/screensavers/vantlume.desktop
  share/xscreensaver/config/vantlume.xml
  share/man/man6/vantlume.6.gz
  share/bash-completion/completions/vantlume
  share/doc/vantlume/copyright
  share/doc/vantlume/changelog.gz
  share/icons/hicolor/256x256/apps/vantlume.png
)
for f in "${expected[@]}"; do [ -e "$work/prefix/$f" ] || fail "not installed: $f"; done
[ "$(readlink -f "$work/prefix/libexec/xscreensaver/vantlume")" = "$(readlink -f "$work/prefix/bin/vantlume")" ] ||
  fail "the XScreenSaver link does not lead to the program"
desktop=$work/prefix/share/applications/vantlume-settings.desktop
grep -qx 'Name=Vantlume settings' "$desktop" || fail "desktop entry name"
grep -qx 'Exec=vantlume /c' "$desktop" || fail "desktop entry command"
grep -q '<command arg="-root"/>' "$work/prefix/share/xscreensaver/config/vantlume.xml" || fail "module command"
# MATE's and Xfce's screen savers: an entry of their category, shown in
# their desktops only, whose program lies in XScreenSaver's folder (the only
# one of theirs a package may use) and reads the user's settings.
entry=$work/prefix/share/applications/screensavers/vantlume.desktop
for line in 'Name=Vantlume' 'Exec=/usr/libexec/xscreensaver/vantlume -root -stored-settings' \
  'TryExec=/usr/libexec/xscreensaver/vantlume' 'Categories=Screensaver;' 'OnlyShowIn=MATE;XFCE;' \
  'Terminal=false' 'StartupNotify=false'; do
  grep -qxF "$line" "$entry" || fail "screen savers' entry: no $line"
done
grep -q '^Comment=.' "$entry" || fail "screen savers' entry: no Comment"
! grep -q '^NoDisplay=' "$entry" || fail "screen savers' entry: NoDisplay hides it from MATE's list too"
desktop-file-validate "$entry" | grep -v 'does not contain a registered main category' | grep . &&
  fail "screen savers' entry does not validate"

# The manual page renders without a warning and names every setting.
page=$(MANWIDTH=80 man --warnings -l "$work/prefix/share/man/man6/vantlume.6.gz" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man page warnings: $(cat "$work/man.err")"
for key in gravity edge gravstrngth bounce elements kaleido speed adaptive preset -root -window-id; do
  grep -q -- "$key" <<<"$page" || fail "man page does not mention $key"
done

# The Debian package: contents, dependencies, and the packed program runs.
(cd "$build" && cpack -G DEB -B "$work/deb" \
  -D CPACK_DEBIAN_PACKAGE_MAINTAINER="Vantlume install test <install-test@vantlume.test>" >/dev/null)
deb=$(ls "$work"/deb/vantlume_*.deb)
listing=$(dpkg-deb -c "$deb")
for f in "${expected[@]}"; do grep -q "\./usr/$f" <<<"$listing" || fail "not in the package: $f"; done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libc6; do
  grep -q "$lib" <<<"$depends" || fail "package does not depend on $lib: $depends"
done
# The Qt whose platform classes it was built against, by the name this
# release's Qt gives that interface.
abi=$(dpkg-query -W -f '${Provides}\n' 'libqt6core6*' | grep -oE 'qt6-base(-private)?-abi \(= [^)]+\)' | head -1)
[ -z "$abi" ] || grep -qF "$abi" <<<"$depends" || fail "package does not depend on $abi: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q qt6-wayland <<<"$recommends" || fail "package does not recommend qt6-wayland: $recommends"
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 || fail "package does not install: $(tail -3 "$work/apt.log")"
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/vantlume" /p || fail "packed program: /p did not end with status 0"
status=0
XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen \
  timeout 3 "$work/root/usr/bin/vantlume" || status=$?
[ "$status" = 124 ] || fail "packed program did not keep running (status $status)"
# vantlume finds its idle watcher where the package puts it; with no desktop
# to ask, the watcher says so.
said=$(env -i PATH="$PATH" XDG_RUNTIME_DIR="$work" "$work/root/usr/bin/vantlume" --idle-after 5m 2>&1) &&
  fail "packed program: --idle-after without a desktop ended with status 0"
grep -q '^vantlume: cannot tell when the session is idle: ' <<<"$said" ||
  fail "packed program: --idle-after said: $said"
echo "install and package: all checks passed"
