#!/usr/bin/env bash
# Runs a command inside a private headless KWin (KDE's compositor) and
# returns the command's status. KWin runs as root here, with a session bus
# of its own and its permission checks off, so a test's client may move the
# pointer through its fake-input protocol and take screenshots through
# org.kde.KWin.ScreenShot2. The command gets WAYLAND_DISPLAY (the socket's
# path), DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR (the compositor's runtime
# folder) and VANTLUME_COMPOSITOR_PID. Output size: VANTLUME_KWIN_SIZE
# (1280x800).
# Usage: with-kwin.sh PROGRAM [ARGS...]
set -u

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi
. "$(dirname "${BASH_SOURCE[0]}")/desktop-session.sh" kwin

# kwin_wayland carries a file capability (cap_sys_resource); where the
# bounding set lacks it, as in containers, the kernel refuses to run it. A
# copy has none.
cp /usr/bin/kwin_wayland "$runtime/kwin_wayland"
size="${VANTLUME_KWIN_SIZE:-1280x800}"
compositor_env=(KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1)
start_compositor "$runtime/kwin_wayland" --virtual --width "${size%x*}" --height "${size#*x}" --socket wayland-0
# KWin takes its name on the bus once its output is up.
run_when_ready org.kde.KWin "$@"
