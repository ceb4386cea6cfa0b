#!/usr/bin/env bash
# The idle watcher on X as a person's machine meets it under faults, run in
# Xvfb (with-xvfb.sh):
#   faults-x11.sh SAVER CLIENTS main      the dialog open while the session
#     goes idle; the machine waking from sleep (a stand-in logind on a bus of its own);
#     SIGKILL, then a second watcher, with the server's screen-saver time
#     before and after; --autostart with a saver that cannot start, then
#     --idle-status and the log; pipes at the watcher's own files; the
#     XScreenSaver daemon running before the watcher, leaving, and starting
#     again under it.
#   faults-x11.sh SAVER CLIENTS takeover  another program's "xset s off"
#     noticed within a minute.
# CLIENTS is the folder of the test clients.
set -u

saver=$1
clients=$2
group=$3
desktop=x11
interface=MIT-SCREEN-SAVER
work="$(mktemp -d /tmp/vantlume-idle-faults-XXXXXX)"
pids=()
watcher=""

# shellcheck source=watch-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/watch-lib.sh"
x=100
move_pointer() { xdotool mousemove "$x" 100; }
diagnose() { echo "; the log: $(cat "$work/state/vantlume/idle.log" 2>/dev/null)"; }

mkdir -p "$work/config/Vantlume" "$work/state"
printf '[Settings]\nelements=20\nadaptive=0\n' >"$work/config/Vantlume/Vantlume.ini"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
idle_log="$XDG_STATE_HOME/vantlume/idle.log"
server_time() { xset q | sed -n 's/^ *timeout: *\([0-9]*\).*/\1/p'; }
# Waits up to $2 s for a line of the log that matches $1.
wait_for_log() {
  local deadline=$(($(now) + $2 * 1000))
  until grep -q -- "$1" "$idle_log" 2>/dev/null; do
    [ "$(now)" -lt "$deadline" ] || fail "no \"$1\" in the log within $2 s$(diagnose)"
    sleep 0.1
  done
}
stop_watcher() {
  kill "$watcher"
  wait "$watcher"
  watcher=""
}

if [ "$group" = takeover ]; then
  move
  start_watcher "$saver"
  [ "$(server_time)" = 3 ] || fail "the watcher did not set the server's time: $(server_time)"
  xset s off
  changed=$(now)
  wait_for_log "another program set the X server's screen-saver time to off" 70
  log "noticed \"xset s off\" after $(($(now) - changed)) ms"
  grep -q "set the X server's screen-saver time to off" "$work/watcher.err" ||
    fail "the watcher did not say it on its standard error"
  "$saver" --idle-status | grep -q "it said: another program set the X server's screen-saver time to off" ||
    fail "--idle-status did not tell it: $("$saver" --idle-status)"
  stop_watcher
  # Another program's setting stays when the watcher ends.
  [ "$(server_time)" = 0 ] || fail "the watcher put its own time over another program's: $(server_time)"
  echo "PASS (takeover)"
  exit 0
fi

# A stand-in logind on a bus of the test's own, heard by every watcher below.
dbus-daemon --session --nofork --address="unix:path=$work/system_bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -S "$work/system_bus" ] && break; sleep 0.1; done
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus"
start_client logind /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../../e2e/desktop_standins.py"
ask logind "" ready

[ "$(server_time)" = 600 ] || fail "Xvfb does not start with 600 s: $(server_time)"
move
start_watcher "$saver"
"$saver" --idle-status | grep -q "watched through MIT-SCREEN-SAVER, and logind for the machine's sleep$" ||
  fail "--idle-status: $("$saver" --idle-status)"

# The dialog is no saver: open, it keeps none from starting.
"$saver" /c >"$work/dialog.out" 2>&1 &
dialog=$!
pids+=($dialog)
find_window 60 --pid "$dialog" >/dev/null
move
expect_saver_by "$watcher" 6000 "the dialog open"
end_saver "$shown" "the dialog open"
kill "$dialog"
wait "$dialog" 2>/dev/null

# Woken from sleep: counts as input, though the X server's count goes on.
move
sleep 1.5
ask logind sleep sent
ask logind wake sent
last_input=$(now)
expect_none_until "$watcher" 2800 "woken from sleep"
expect_saver_by "$watcher" 6000 "woken from sleep"
end_saver "$shown" "woken from sleep"
grep -q "the machine woke: the session counts as used" "$idle_log" || fail "the wake is not in the log"

# Killed, the watcher leaves its 3 s on the server; the next one puts the
# person's 600 back at its end, and with no next one, --idle-status does.
kill_watcher() {
  kill -9 "$watcher"
  wait "$watcher" 2>/dev/null
  watcher=""
  [ "$(server_time)" = 3 ] || fail "after SIGKILL the server holds $(server_time)"
}
kill_watcher
start_watcher "$saver"
stop_watcher
[ "$(server_time)" = 600 ] || fail "the second watcher put back $(server_time), not the person's 600"
start_watcher "$saver"
kill_watcher
"$saver" --idle-status >"$work/status.out"
[ $? = 1 ] || fail "--idle-status with no watcher ended with status 0"
grep -q "^vantlume: no watcher runs in this session; the last one ended without a word" "$work/status.out" &&
  grep -q "^vantlume: put the X server's screen-saver time back to 10m (a watcher had ended without)" \
    "$work/status.out" || fail "--idle-status with no watcher: $(cat "$work/status.out")"
[ "$(server_time)" = 600 ] || fail "--idle-status put back $(server_time), not the person's 600"
log "SIGKILL, then a second watcher or --idle-status: 600 back"

# --autostart with a saver that cannot start: tried once per idle stretch,
# and found in the log and --idle-status.
from=$(($(wc -l <"$idle_log") + 1))
move
VANTLUME_PICTURES="$work/no-pictures" "$saver" --autostart 3s >"$work/autostart.out" 2>&1 ||
  fail "--autostart: $(cat "$work/autostart.out")"
wait_for_log "ended with status 1: vantlume: " 15
sleep 4
[ "$(tail -n "+$from" "$idle_log" | grep -c "started the saver")" = 1 ] ||
  fail "a failing saver started again without input$(diagnose)"
"$saver" --idle-status >"$work/status.out" || fail "--idle-status: $(cat "$work/status.out")"
grep -q "^vantlume: the last saver it started: .* ended with status 1: vantlume: .*no-pictures" "$work/status.out" ||
  fail "--idle-status did not tell the saver's failure: $(cat "$work/status.out")"
grep -q "^vantlume: its log: $idle_log$" "$work/status.out" || fail "--idle-status: $(cat "$work/status.out")"
"$saver" --no-autostart >/dev/null || fail "--no-autostart"
log "a failing saver: $(grep 'ended with status 1' "$idle_log" | tail -n 1)"

# A pipe where the watcher keeps the person's X settings, and one where its
# status goes: neither holds the watcher or --idle-status up, and SIGTERM
# ends the watcher (given 20 s).
key=${DISPLAY%.*}
mkfifo "$XDG_RUNTIME_DIR/vantlume/xsaver.$key.kept"
start_watcher "$saver"
kill "$watcher"
for _ in $(seq 1 200); do kill -0 "$watcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$watcher" 2>/dev/null && fail "a pipe at the kept settings: the watcher outlived SIGTERM"
wait "$watcher"
watcher=""
[ "$(server_time)" = 600 ] || fail "a pipe at the kept settings: the server holds $(server_time) after the watcher"
rm -f "$XDG_RUNTIME_DIR/vantlume/watcher.$key.status"
mkfifo "$XDG_RUNTIME_DIR/vantlume/watcher.$key.status"
timeout 20 "$saver" --idle-status >"$work/status.out" 2>"$work/status.err"
[ $? = 1 ] || fail "--idle-status over a pipe: $(cat "$work/status.out" "$work/status.err")"
grep -q "^vantlume: cannot read the watcher's status .*: not a regular file$" "$work/status.err" ||
  fail "--idle-status over a pipe said: $(cat "$work/status.err")"
rm -f "$XDG_RUNTIME_DIR/vantlume/watcher.$key.status"
log "pipes at the kept settings and the status: nothing held up"

# XScreenSaver's daemon, as a plain user: running before the watcher,
# leaving, and starting later under it.
home="$work/xss"
mkdir -p "$home/runtime"
printf 'mode:\t\tblank\ntimeout:\t0:00:05\nsplash:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\nlock:\t\tFalse\n' \
  >"$home/.xscreensaver"
chmod 700 "$home/runtime"
chmod 755 "$work"
chown -R nobody:nogroup "$home"
start_daemon() {
  env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$home" XDG_RUNTIME_DIR="$home/runtime" LANG=C.UTF-8 \
    NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=disabled: \
    setpriv --reuid=nobody --regid=nogroup --clear-groups xscreensaver -display "$DISPLAY" -no-splash \
    >>"$work/xscreensaver.log" 2>&1 &
  daemon=$!
  pids+=($daemon)
  for _ in $(seq 1 100); do [ "$(server_time)" = 0 ] && break; sleep 0.1; done
  [ "$(server_time)" = 0 ] || fail "XScreenSaver did not start: $(cat "$work/xscreensaver.log")"
}
aside="XScreenSaver manages this session; the watcher starts no saver beside it"
start_daemon
move
start_watcher "$saver"
grep -q "^vantlume: $aside" "$work/watcher.err" || fail "beside XScreenSaver the watcher said: $(cat "$work/watcher.err")"
expect_none_until "$watcher" 7000 "XScreenSaver running"
[ "$(server_time)" = 0 ] || fail "the watcher changed XScreenSaver's setting: $(server_time)"
kill "$daemon"
wait "$daemon" 2>/dev/null
wait_for_log "XScreenSaver has left this session" 10
[ "$(server_time)" = 3 ] || fail "the watcher did not take the server back: $(server_time)"
move
expect_saver_by "$watcher" 6000 "XScreenSaver gone"
end_saver "$shown" "XScreenSaver gone"
before=$(grep -c "$aside" "$idle_log")
start_daemon
move
for _ in $(seq 1 100); do [ "$(grep -c "$aside" "$idle_log")" -gt "$before" ] && break; sleep 0.1; done
[ "$(grep -c "$aside" "$idle_log")" -gt "$before" ] || fail "no step aside when XScreenSaver started later"
expect_none_until "$watcher" 7000 "XScreenSaver started later"
stop_watcher
[ "$(server_time)" = 0 ] || fail "the watcher put its time back over XScreenSaver's: $(server_time)"
log "XScreenSaver before, gone, and later: the watcher stands aside"
echo "PASS (main)"
