#!/usr/bin/env bash
# Starting when idle without a screen-saver host, as the README shows it:
# xautolock runs the saver once the display has had no input for its
# shortest time, one minute. The saver must not come before that, must come
# soon after it and cover the screen, and a pointer move must end it while
# xautolock stays to start it again.
# Usage: with-xvfb.sh xautolock-start.sh SAVER
set -u

# Debian 13 no longer packages xautolock: there the test cannot run, and
# says so (77: skipped). Where the release has it, it must be installed.
if ! command -v xautolock >/dev/null; then
  . "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib.sh"
  if release_offers xautolock; then
    echo "FAIL: xautolock is not installed, though this release packages it (apt-get install xautolock)" >&2
    exit 1
  fi
  echo "SKIP: xautolock is not packaged for this release"
  exit 77
fi

saver=$1
work="$(mktemp -d)"
xautolock_pid=""
cleanup() {
  [ -n "$xautolock_pid" ] && kill "$xautolock_pid" 2>/dev/null
  local w
  for w in $(xdotool search --onlyvisible --class vantlume 2>/dev/null); do
    kill "$(xdotool getwindowpid "$w")" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/xautolock.log" ] && sed 's/^/xautolock: /' "$work/xautolock.log" >&2
  exit 1
}

saver_window() { xdotool search --onlyvisible --class vantlume 2>/dev/null | head -n 1; }
idle_seconds() { echo $(($(date +%s) - start)); }

mkdir -p "$work/config/Vantlume"
printf '[Settings]\nelements=20\nadaptive=0\n' >"$work/config/Vantlume/Vantlume.ini"
export XDG_CONFIG_HOME="$work/config"

# The last input is now.
xdotool mousemove 5 5
start=$(date +%s)
xautolock -time 1 -locker "$saver" -noclose >"$work/xautolock.log" 2>&1 &
xautolock_pid=$!

while [ "$(idle_seconds)" -lt 50 ]; do
  [ -n "$(saver_window)" ] && fail "the saver started after $(idle_seconds) s without input"
  kill -0 "$xautolock_pid" 2>/dev/null || fail "xautolock ended"
  sleep 1
done

window=""
while [ -z "$window" ] && [ "$(idle_seconds)" -lt 120 ]; do
  sleep 1
  window="$(saver_window)"
done
[ -n "$window" ] || fail "no saver after $(idle_seconds) s without input"
echo "the saver started after $(idle_seconds) s without input"

# It covers the screen (xdotool prints WIDTH and HEIGHT of each).
screen="$(xdotool getdisplaygeometry)"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH $HEIGHT" = "$screen" ] || fail "the saver's window is ${WIDTH}x$HEIGHT, the screen $screen"
saver_pid="$(xdotool getwindowpid "$window")"

# The saver lets its first few pointer moves pass; a handful more end it.
for i in $(seq 1 12); do
  xdotool mousemove $((100 + 10 * i)) 100
  sleep 0.1
done
for _ in $(seq 1 100); do
  kill -0 "$saver_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$saver_pid" 2>/dev/null && fail "the saver still runs after the pointer moved"
kill -0 "$xautolock_pid" 2>/dev/null || fail "xautolock ended with the saver"
echo "PASS"
