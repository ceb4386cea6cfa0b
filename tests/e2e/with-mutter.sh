#!/usr/bin/env bash
# Runs a command inside a private headless Mutter (GNOME's compositor) and
# returns the command's status. Mutter runs as root here, with a session bus
# of its own; the command gets WAYLAND_DISPLAY (the socket's path),
# DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR (the compositor's runtime folder)
# and VANTLUME_COMPOSITOR_PID. Outputs: VANTLUME_MUTTER_SIZE, one or more
# sizes WxH or WxH@HZ apart by blanks, named Meta-0, Meta-1, ... (1280x800).
# With VANTLUME_MUTTER_PIPEWIRE=1 PipeWire (and its session manager) run in
# the session too, for pictures through Mutter's screen-cast interface.
# Usage: with-mutter.sh PROGRAM [ARGS...]
set -u

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi
. "$(dirname "${BASH_SOURCE[0]}")/desktop-session.sh" mutter

compositor_env=()
monitors=()
for size in ${VANTLUME_MUTTER_SIZE:-1280x800}; do monitors+=(--virtual-monitor "$size"); done
if [ -n "${VANTLUME_MUTTER_PIPEWIRE:-}" ]; then
  env -i PATH="$PATH" HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" \
    pipewire >"$runtime/pipewire.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    [ -S "$runtime/pipewire-0" ] && break
    sleep 0.1
  done
  # The session manager links the stream Mutter offers to the one reading it.
  env -i PATH="$PATH" HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" \
    wireplumber >"$runtime/wireplumber.log" 2>&1 &
  pids+=($!)
fi
start_compositor mutter --headless "${monitors[@]}" --wayland --no-x11
# The socket comes before Mutter's names on the bus; the remote-desktop
# name, which tests move the pointer through, is among the last.
run_when_ready org.gnome.Mutter.RemoteDesktop "$@"
