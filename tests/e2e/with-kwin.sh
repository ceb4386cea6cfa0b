#!/usr/bin/env bash
# Runs a command inside a private headless KWin (KDE's compositor) and
# returns the command's status. KWin runs as root here, with a session bus
# of its own and its permission checks off, so a test's client may move the
# pointer through its fake-input protocol and take screenshots through
# org.kde.KWin.ScreenShot2. The command gets WAYLAND_DISPLAY
# (the socket's path), DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR (the
# compositor's runtime folder) and VANTLUME_COMPOSITOR_PID. Output size:
# VANTLUME_KWIN_SIZE (1280x800).
# Usage: with-kwin.sh PROGRAM [ARGS...]
set -u

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

runtime="$(mktemp -d /tmp/vantlume-kwin-XXXXXX)"
chmod 700 "$runtime"
mkdir -p "$runtime/home"
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
  done
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

bus="unix:path=$runtime/bus"
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="$bus" --nofork \
  >"$runtime/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -S "$runtime/bus" ] && break
  sleep 0.1
done

# kwin_wayland carries a file capability (cap_sys_resource); where the
# bounding set lacks it, as in containers, the kernel refuses to run it. A
# copy has none.
cp /usr/bin/kwin_wayland "$runtime/kwin_wayland"
size="${VANTLUME_KWIN_SIZE:-1280x800}"
env -i PATH="$PATH" HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" \
  LANG=C.UTF-8 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
  "$runtime/kwin_wayland" --virtual --width "${size%x*}" --height "${size#*x}" --socket wayland-0 \
  >"$runtime/kwin.log" 2>&1 &
kwin_pid=$!
pids+=($kwin_pid)

has_name() {
  DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
# KWin takes its name on the bus once its output is up.
ready=""
for _ in $(seq 1 300); do
  kill -0 "$kwin_pid" 2>/dev/null || break
  if [ -S "$runtime/wayland-0" ] && has_name org.kde.KWin; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "with-kwin: could not start kwin:" >&2
  cat "$runtime/kwin.log" >&2
  exit 1
fi

unset DISPLAY QT_QPA_PLATFORM
export WAYLAND_DISPLAY="$runtime/wayland-0" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus"
export VANTLUME_COMPOSITOR_PID="$kwin_pid"
"$@"
status=$?
exit "$status"
