#!/usr/bin/env bash
# The saver and the session's lock (run it through with-xvfb.sh): private
# session and system buses with stand-ins for logind and the desktops' lock
# screens (desktop_standins.py). Each way a session says it has locked
# ends the full-screen saver as the pointer would, with its adaptive count
# written out; the dialog of "/c" stays, with its unsaved choice, and the
# saver its Save starts ends on a lock as any other; a module in a host's
# window is left to its host.
# Usage: session-lock.sh VANTLUME HOST_WINDOW
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/find-window.sh"
saver=$1
host_window=$2
dir=$(mktemp -d /tmp/vantlume-lock-XXXXXX)
pids=()
cleanup() {
  exec 4>&- 2>/dev/null
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[$i]}" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Waits up to 20 s for a command to succeed.
wait_for() {
  local _
  for _ in $(seq 1 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

for bus in session system; do
  dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="unix:path=$dir/$bus-bus" \
    --nofork --nopidfile >/dev/null 2>&1 &
  pids+=($!)
  wait_for test -S "$dir/$bus-bus" || { echo "FAIL: no $bus bus" >&2; exit 1; }
done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/session-bus"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system-bus"

mkfifo "$dir/say"
/usr/bin/python3 "$here/desktop_standins.py" --lock-screens <"$dir/say" >"$dir/standin.out" 2>&1 &
pids+=($!)
exec 4>"$dir/say"
wait_for grep -q ready "$dir/standin.out" || { echo "FAIL: the stand-ins did not start" >&2; cat "$dir/standin.out" >&2; exit 1; }

# CPU ticks a process has spent: a saver that has spent some (10 full
# screen, fewer in a small window, or the given number) has drawn frames.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
drawing() { [ "$(ticks "$1")" -ge "${2:-10}" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# Says `word` every 0.3 s until the process ends (the saver hears of the
# buses' signals a moment after it starts); up to 20 s.
say_until_gone() {
  local _
  for _ in $(seq 1 66); do
    echo "$1" >&4
    sleep 0.3
    gone "$2" && return 0
  done
  return 1
}

for word in hint lock gnome freedesktop; do
  config="$dir/config-$word"
  mkdir -p "$config/Vantlume"
  printf '[Settings]\nadaptive=1\nelements=37\n' >"$config/Vantlume/Vantlume.ini"
  XDG_CONFIG_HOME="$config" "$saver" /s 2>"$dir/$word.err" &
  pid=$!
  if ! wait_for drawing "$pid"; then
    fail "$word: the saver did not start drawing"
    kill "$pid" 2>/dev/null
    continue
  fi
  if ! say_until_gone "$word" "$pid"; then
    fail "$word: the saver still runs after the session locked"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    continue
  fi
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "$word: ended with status $status"
  elements=$(sed -n 's/^elements=//p' "$config/Vantlume/Vantlume.ini")
  [ -n "$elements" ] && [ "$elements" != 37 ] ||
    fail "$word: the adaptive count was not written out (elements=$elements)"
  [ -s "$dir/$word.err" ] && grep -v XDG_RUNTIME_DIR "$dir/$word.err" >&2
done

# The dialog of "/c" is no running saver: each lock leaves it open with a
# choice made and not saved; Save then stores that choice, and the saver it
# starts ends on the next lock. Places in pixels from the dialog's top-left
# corner at 96 DPI: the middle of Gravity's "Flock" and of Save.
flock=(28 62)
save=(204 228)
click_in() {
  local at
  # A move waited for (--sync) must move: first away from the spot.
  xdotool mousemove 0 0
  at=("$(($1 + $3))" "$(($2 + $4))")
  xdotool mousemove --sync "${at[@]}" click 1
}
asked() { grep -c '^asked$' "$dir/standin.out"; }
for word in hint lock gnome freedesktop; do
  config="$dir/dialog-$word"
  ini="$config/Vantlume/Vantlume.ini"
  mkdir -p "$config/Vantlume"
  printf '[Settings]\ngravity=norm\nadaptive=1\nelements=37\n' >"$ini"
  before=$(asked)
  XDG_CONFIG_HOME="$config" "$saver" /c 2>"$dir/dialog-$word.err" &
  pid=$!
  if ! id=$(find_window 30 --pid "$pid" --name '^Configuration$'); then
    fail "dialog, $word: no dialog"
    kill "$pid" 2>/dev/null
    continue
  fi
  eval "$(xdotool getwindowgeometry --shell "$id")"
  click_in "$X" "$Y" "${flock[@]}"
  # Its process has asked logind for the session it follows: the signals
  # below reach it.
  wait_for test "$(asked)" -gt "$before" || fail "dialog, $word: logind was not asked for the session"
  for _ in $(seq 1 10); do
    echo "$word" >&4
    sleep 0.3
  done
  if gone "$pid"; then
    wait "$pid"
    fail "dialog, $word: the dialog ended (status $?) with the session's lock"
    continue
  fi
  find_window 1 --pid "$pid" --name '^Configuration$' >/dev/null || fail "dialog, $word: the dialog is not shown"
  grep -q '^gravity=norm$' "$ini" || fail "dialog, $word: the settings changed before Save: $(cat "$ini")"
  click_in "$X" "$Y" "${save[@]}"
  wait_for grep -q '^gravity=flock$' "$ini" ||
    fail "dialog, $word: Save did not store the choice made before the lock: $(cat "$ini")"
  base=$(ticks "$pid")
  wait_for drawing "$pid" "$((base + 10))" || fail "dialog, $word: no saver after Save"
  if ! say_until_gone "$word" "$pid"; then
    fail "dialog, $word: the saver that Save started still runs after the session locked"
    kill "$pid" 2>/dev/null
  fi
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "dialog, $word: ended with status $status"
  [ -s "$dir/dialog-$word.err" ] && grep -v XDG_RUNTIME_DIR "$dir/dialog-$word.err" >&2
done

# A module beside a full-screen saver: the lock ends the full-screen one
# and leaves the module to its host.
"$host_window" 320 200 >"$dir/host.id" &
pids+=($!)
wait_for test -s "$dir/host.id" || fail "no host window"
mkdir -p "$dir/config-module"
XDG_CONFIG_HOME="$dir/config-module" "$saver" -window-id "$(cat "$dir/host.id")" 2>/dev/null &
module=$!
pids+=($module)
XDG_CONFIG_HOME="$dir/config-module" "$saver" /s 2>/dev/null &
full=$!
wait_for drawing "$module" 2 || fail "the module did not start drawing"
wait_for drawing "$full" || fail "the full-screen saver did not start drawing"
say_until_gone hint "$full" || fail "module: the full-screen saver still runs after the lock"
kill -0 "$module" 2>/dev/null || fail "the module ended with the session's lock"

exit $((failures > 0))
