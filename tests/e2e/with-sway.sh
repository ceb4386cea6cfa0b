#!/usr/bin/env bash
# Runs a command inside a private headless sway and returns the command's
# status. sway refuses to run as root, so it runs as nobody in a runtime
# folder of its own; the command connects to its socket by the socket's path.
# Outputs: VANTLUME_SWAY_OUTPUTS, blank-separated sizes (default 1280x800),
# named HEADLESS-1, HEADLESS-2, ... from left to right, top edges in line.
# The command finds the compositor's process in VANTLUME_SWAY_PID.
# Usage: with-sway.sh PROGRAM [ARGS...]
set -u

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

runtime="$(mktemp -d /tmp/vantlume-wl-XXXXXX)"
sway_pid=""
cleanup() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

read -r -a sizes <<<"${VANTLUME_SWAY_OUTPUTS:-1280x800}"
# Each output at the right of the one before, by name: sway lays them out in
# the order they come up, which is not their names' (sway 1.10 brings up
# HEADLESS-2 first).
n=0
x=0
for size in "${sizes[@]}"; do
  n=$((n + 1))
  echo "output HEADLESS-$n resolution $size position $x 0" >>"$runtime/sway.conf"
  x=$((x + ${size%x*}))
done
# No bar, so nothing else is drawn over the outputs.
echo "bar swaybar_command true" >>"$runtime/sway.conf"
chmod 700 "$runtime"
chmod 644 "$runtime/sway.conf"
chown -R nobody:nogroup "$runtime"

env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS="$n" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
  sway -c "$runtime/sway.conf" >"$runtime/sway.log" 2>&1 &
sway_pid=$!

export WAYLAND_DISPLAY="$runtime/wayland-1"
for _ in $(seq 1 100); do
  kill -0 "$sway_pid" 2>/dev/null || break
  sock=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -1)
  if [ -S "$WAYLAND_DISPLAY" ] && [ -n "$sock" ] &&
    SWAYSOCK="$sock" swaymsg -t get_outputs >/dev/null 2>&1; then
    export SWAYSOCK="$sock"
    break
  fi
  sleep 0.1
done
if [ -z "${SWAYSOCK:-}" ]; then
  echo "with-sway: could not start sway:" >&2
  cat "$runtime/sway.log" >&2
  exit 1
fi

unset DISPLAY QT_QPA_PLATFORM
export VANTLUME_SWAY_PID="$sway_pid"
"$@"
status=$?
exit "$status"
