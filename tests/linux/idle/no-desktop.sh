#!/usr/bin/env bash
# Where the watcher finds nothing to ask, it says in one line what it looked
# for and ends with status 1. Run on an X display without the screen-saver
# extension (with-xvfb.sh, VANTLUME_XVFB_SCREENS=... -extension MIT-SCREEN-SAVER).
# Usage: no-desktop.sh SAVER
set -u
saver=$1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
check() {
  local want=$1 said code
  shift
  said=$(env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work" "$@" "$saver" --idle-after 5m 2>&1)
  code=$?
  if [ "$code" != 1 ] || [ "$said" != "vantlume: cannot tell when the session is idle: $want" ]; then
    echo "FAIL: with $*: status $code, said: $said" >&2
    status=1
  fi
}
check 'no session bus, no Wayland compositor (WAYLAND_DISPLAY is not set), no X display (DISPLAY is not set)'
check 'no session bus, no answer from the Wayland compositor "wayland-9", no answer from the X display ":9999"' \
  WAYLAND_DISPLAY=wayland-9 DISPLAY=:9999
check "no session bus, no Wayland compositor (WAYLAND_DISPLAY is not set), no MIT-SCREEN-SAVER on the X display \"$DISPLAY\"" \
  DISPLAY="$DISPLAY"
[ "$status" = 0 ] && echo PASS
exit "$status"
