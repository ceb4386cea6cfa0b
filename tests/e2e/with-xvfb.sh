#!/usr/bin/env bash
# Runs a command on a private Xvfb display and returns the command's status.
# Usage: with-xvfb.sh PROGRAM [ARGS...]
# VANTLUME_XVFB_DISPLAYS="FIRST LAST" picks among other display numbers.
set -u

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Another run (or a desktop) may own a display: skip numbers with a lock or
# socket, and move on if Xvfb still loses a race for the one we picked.
display=""
# shellcheck disable=SC2086 # two numbers on purpose
for n in $(seq ${VANTLUME_XVFB_DISPLAYS:-90 189}); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  # shellcheck disable=SC2086 # the screens are several words on purpose
  Xvfb ":$n" -noreset -dpi 96 ${VANTLUME_XVFB_SCREENS:--screen 0 1024x768x24} -nolisten tcp \
    >"${TMPDIR:-/tmp}/vantlume-xvfb-$n.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      break
    fi
    if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      display=":$n"
      break
    fi
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done

if [ -z "$display" ]; then
  echo "with-xvfb: could not start Xvfb" >&2
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/vantlume-xvfb-${display#:}.log"

unset WAYLAND_DISPLAY
export DISPLAY="$display"
export QT_QPA_PLATFORM=xcb
"$@"
status=$?
exit "$status"
