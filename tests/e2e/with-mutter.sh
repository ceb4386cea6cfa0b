#!/usr/bin/env bash
# Runs a command inside a private headless Mutter (GNOME's compositor) and
# returns the command's status. Mutter runs as root here, with a session bus
# of its own; the command gets WAYLAND_DISPLAY (the socket's path),
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR (the compositor's runtime folder)
# and VANTLUME_COMPOSITOR_PID. Output size: VANTLUME_MUTTER_SIZE (1280x800).
# Usage: with-mutter.sh PROGRAM [ARGS...]
set -u

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

runtime="$(mktemp -d /tmp/vantlume-mutter-XXXXXX)"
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

env -i PATH="$PATH" HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" \
  LANG=C.UTF-8 mutter --headless --virtual-monitor "${VANTLUME_MUTTER_SIZE:-1280x800}" --wayland --no-x11 \
  >"$runtime/mutter.log" 2>&1 &
mutter_pid=$!
pids+=($mutter_pid)

has_name() {
  DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
# The socket comes before Mutter's names on the bus; the remote-desktop
# name, which the tests move the pointer through, is among the last.
ready=""
for _ in $(seq 1 300); do
  kill -0 "$mutter_pid" 2>/dev/null || break
  if [ -S "$runtime/wayland-0" ] && has_name org.gnome.Mutter.RemoteDesktop; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "with-mutter: could not start mutter:" >&2
  cat "$runtime/mutter.log" >&2
  exit 1
fi

unset DISPLAY QT_QPA_PLATFORM
export WAYLAND_DISPLAY="$runtime/wayland-0" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus"
export VANTLUME_COMPOSITOR_PID="$mutter_pid"
"$@"
status=$?
exit "$status"
