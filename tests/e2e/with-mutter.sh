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
. "$(dirname "${BASH_SOURCE[0]}")/desktop-session.sh" mutter

compositor_env=()
start_compositor mutter --headless --virtual-monitor "${VANTLUME_MUTTER_SIZE:-1280x800}" --wayland --no-x11
# The socket comes before Mutter's names on the bus; the remote-desktop
# name, which tests move the pointer through, is among the last.
run_when_ready org.gnome.Mutter.RemoteDesktop "$@"
