#!/usr/bin/env bash
# The idle watcher in one kind of session, as a person would meet it:
# started with --idle-after 3s, no saver in the first 2 s after the last
# input, the saver by 6 s; pointer moves end it and the watcher stays; the
# next idle stretch starts it again; while a program holds the desktop's
# idle inhibitor no saver for 8 s, and one after the release; a second
# watcher says so and ends; when the session ends, the watcher ends. On X
# also a saver started by hand (not started twice) and --autostart /
# --no-autostart with a login's desktop entry.
# Run inside the session's wrapper (with-xvfb.sh, with-sway.sh,
# with-kwin.sh, with-mutter.sh):
#   watch-cycle.sh x11|sway|kwin|mutter SAVER CLIENTS
# CLIENTS is the folder of the test clients (inhibit_client, fake_pointer,
# x11_suspend, gnome_session); sway's pointer client is
# $VANTLUME_POINTER_CLIENT.
set -u

desktop=$1
saver=$2
clients=$3
work="$(mktemp -d)"
pids=()
watcher=""
cleanup() {
  local p left
  left="$(pgrep -f "^$work/" 2>/dev/null) ${watcher:+$(pgrep -P "$watcher")} $watcher ${pids[*]}"
  for p in $left; do
    kill "$p" 2>/dev/null
  done
  # A saver that hangs as it ends (seen once in Mutter) outlives SIGTERM.
  sleep 1
  for p in $left; do
    kill -9 "$p" 2>/dev/null
  done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s%3N; }
t0=$(now)
log() { printf '%6.2fs %s\n' "$(($(now) - t0))e-3" "$*"; }
fail() {
  echo "FAIL ($desktop): $*" >&2
  [ -s "$work/watcher.err" ] && sed 's/^/watcher: /' "$work/watcher.err" >&2
  exit 1
}

mkdir -p "$work/config/Vantlume"
printf '[Settings]\nelements=20\nadaptive=0\n' >"$work/config/Vantlume/Vantlume.ini"
export XDG_CONFIG_HOME="$work/config"
# Locks in a runtime folder of the test's own, unless the wrapper made one.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

# A client on the end of two pipes: lines go to its stdin, answers come back.
start_client() {
  local name=$1 in out
  shift
  mkfifo "$work/$name.in" "$work/$name.out"
  "$@" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  eval "${name}_pid=$!"
  exec {in}>"$work/$name.in" {out}<"$work/$name.out"
  eval "${name}_in=$in ${name}_out=$out"
}
# Sends a line (none when empty) and waits for the client's answer.
ask() {
  local name=$1 line=$2 want=$3 in out answer
  eval "in=\$${name}_in out=\$${name}_out"
  [ -n "$line" ] && echo "$line" >&"$in"
  read -r -t 30 answer <&"$out" || fail "$name did not answer \"$line\": $(cat "$work/$name.err")"
  [ "$answer" = "$want" ] || fail "$name answered \"$answer\" to \"$line\""
}
stop_client() {
  local name=$1 in pid
  eval "in=\$${name}_in pid=\$${name}_pid"
  exec {in}>&-
  wait "$pid" 2>/dev/null
}

# How each desktop moves the pointer and holds an idle inhibitor.
x=100
case $desktop in
  x11)
    interface=MIT-SCREEN-SAVER
    move_pointer() { xdotool mousemove "$x" 100; }
    inhibit() { start_client suspend "$clients/x11_suspend"; ask suspend "" suspended; }
    release() { stop_client suspend; }
    ;;
  sway)
    interface=org_kde_kwin_idle
    start_client pointer "$VANTLUME_POINTER_CLIENT"
    ask pointer "" ready
    move_pointer() { ask pointer "$x 100 1280 800" moved; }
    inhibit() { start_client inhibitor "$clients/inhibit_client"; ask inhibitor "" inhibiting; }
    release() { stop_client inhibitor; }
    ;;
  kwin)
    interface=ext-idle-notify-v1
    start_client pointer "$clients/fake_pointer"
    ask pointer "" ready
    move_pointer() { ask pointer "$((x % 2 * 2 - 1)) 1" moved; }
    inhibit() { start_client inhibitor "$clients/inhibit_client"; ask inhibitor "" inhibiting; }
    release() { stop_client inhibitor; }
    ;;
  mutter)
    interface=org.gnome.Mutter.IdleMonitor
    start_client gnome "$clients/gnome_session"
    ask gnome "" ready
    move_pointer() { ask gnome "move $((x % 2 * 2 - 1)) 1" moved; }
    inhibit() { ask gnome inhibit inhibited; }
    release() { ask gnome uninhibit uninhibited; }
    ;;
  *) fail "no such desktop: $desktop" ;;
esac
# What the desktop saw, for a failure's message.
diagnose() {
  case $desktop in
    mutter)
      echo "; Mutter's idle time: $(gdbus call --session --dest org.gnome.Mutter.IdleMonitor \
        --object-path /org/gnome/Mutter/IdleMonitor/Core --method org.gnome.Mutter.IdleMonitor.GetIdletime)"
      ;;
    sway) echo "; sway's windows: $(swaymsg -t get_tree | grep -o '"app_id": "[^"]*"' | tr '\n' ' ')" ;;
    x11) echo "; windows: $(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)" ;;
  esac
}
move() {
  x=$((x % 400 + 7))
  move_pointer
  last_input=$(now)
}

saver_of() { pgrep -P "$1" 2>/dev/null | head -n 1; }
# No saver (a child of the watcher $1) until $2 ms after the last input.
expect_none_until() {
  while [ $(($(now) - last_input)) -lt "$2" ]; do
    [ -z "$(saver_of "$1")" ] || fail "$3: a saver $(($(now) - last_input)) ms after the last input"
    sleep 0.1
  done
}
# A saver by $2 ms after the last input; its pid in `shown`.
expect_saver_by() {
  shown=""
  while [ -z "$shown" ] && [ $(($(now) - last_input)) -le "$2" ]; do
    sleep 0.1
    shown=$(saver_of "$1")
  done
  [ -n "$shown" ] || fail "$3: no saver $2 ms after the last input"
  log "$3: the saver after $(($(now) - last_input)) ms"
}
# Pointer moves until the saver $1 has ended: it lets the first few pass. A
# loaded machine may take long to show it.
end_saver() {
  local deadline=$(($(now) + 60000))
  while kill -0 "$1" 2>/dev/null; do
    [ "$(now)" -lt "$deadline" ] || fail "$2: the saver still runs after 60 s of pointer moves$(diagnose)"
    move
    sleep 0.15
  done
  kill -0 "$watcher" 2>/dev/null || fail "$2: the watcher ended with the saver"
}
# Starts `saver --idle-after 3s` and waits for the line naming the interface.
start_watcher() {
  "$@" --idle-after 3s >"$work/watcher.out" 2>"$work/watcher.err" &
  watcher=$!
  for _ in $(seq 1 100); do
    grep -q 'watched through' "$work/watcher.out" && break
    kill -0 "$watcher" 2>/dev/null || fail "the watcher ended: $(cat "$work/watcher.err")"
    sleep 0.1
  done
  grep -q "watched through $interface\$" "$work/watcher.out" ||
    fail "the watcher does not watch through $interface: $(cat "$work/watcher.out")"
}

move
start_watcher "$saver"
log "watching through $interface"
expect_none_until "$watcher" 2000 "first stretch"
expect_saver_by "$watcher" 6000 "first stretch"
end_saver "$shown" "first stretch"
log "pointer moves ended the saver; the watcher stays"

expect_none_until "$watcher" 2000 "second stretch"
expect_saver_by "$watcher" 6000 "second stretch"
end_saver "$shown" "second stretch"

inhibit
move
log "inhibitor held"
expect_none_until "$watcher" 8000 "inhibitor held"
release
released=$(now)
log "inhibitor released"
last_input=$released
expect_saver_by "$watcher" 6000 "after the release"
end_saver "$shown" "after the release"

"$saver" --idle-after 3s >"$work/second.out" 2>"$work/second.err"
status=$?
[ "$status" = 0 ] || fail "a second watcher ended with status $status"
[ "$(cat "$work/second.err")" = "vantlume: a watcher runs in this session already (pid $watcher)" ] ||
  fail "a second watcher said: $(cat "$work/second.err")"

if [ "$desktop" = x11 ]; then
  # A saver started by hand is not joined by a second.
  "$saver" >/dev/null 2>&1 &
  by_hand=$!
  pids+=($by_hand)
  xdotool search --sync --onlyvisible --pid "$by_hand" >/dev/null
  last_input=$(now)
  expect_none_until "$watcher" 6000 "a saver started by hand"
  end_saver "$by_hand" "a saver started by hand"
  log "no second saver beside one started by hand"
fi

kill "$watcher"
wait "$watcher"
status=$?
[ "$status" = 0 ] || fail "the watcher ended with status $status on SIGTERM"
watcher=""

# The watcher run from the program in folder $1.
watcher_from() {
  local p
  for p in $(pgrep -x vantlume-idle); do
    [ "$(readlink "/proc/$p/exe")" = "$1/vantlume-idle" ] && echo "$p"
  done
}

if [ "$desktop" = x11 ]; then
  before=$(xset q | grep -o 'timeout: *[0-9]*')
  [ "$before" = "timeout:  600" ] || fail "the X server's screen-saver time is not put back: $before"
  # --autostart from a folder whose name desktop entries must quote.
  folder="$work/my \"saver\" \$HOME"
  mkdir -p "$folder"
  cp "$saver" "$(dirname "$saver")/vantlume-idle" "$folder/"
  "$folder/vantlume" --autostart 3s >"$work/autostart.out" 2>&1 || fail "--autostart: $(cat "$work/autostart.out")"
  entry="$XDG_CONFIG_HOME/autostart/vantlume-idle.desktop"
  grep -q "watched through MIT-SCREEN-SAVER: from now (pid [0-9]*) and at every login ($entry)" \
    "$work/autostart.out" || fail "--autostart said: $(cat "$work/autostart.out")"
  watcher=$(watcher_from "$folder")
  [ -n "$watcher" ] || fail "--autostart left no watcher running"
  move
  expect_saver_by "$watcher" 6000 "--autostart"
  end_saver "$shown" "--autostart"
  "$folder/vantlume" --no-autostart >"$work/no-autostart.out" 2>&1
  [ "$(cat "$work/no-autostart.out")" = "vantlume: removed $entry; ended the watcher (pid $watcher)" ] ||
    fail "--no-autostart said: $(cat "$work/no-autostart.out")"
  watcher=""
  [ ! -e "$entry" ] || fail "--no-autostart left the entry"

  # The entry as a login runs it, with no watcher running before.
  "$folder/vantlume" --autostart 5m >/dev/null 2>&1 || fail "--autostart 5m failed"
  "$folder/vantlume" --no-autostart >/dev/null 2>&1
  "$folder/vantlume" --autostart 5m >/dev/null 2>&1
  watcher=$(watcher_from "$folder")
  kill "$watcher"
  while kill -0 "$watcher" 2>/dev/null; do sleep 0.1; done
  gio launch "$entry" || fail "gio could not launch $entry"
  for _ in $(seq 1 50); do
    watcher=$(watcher_from "$folder")
    [ -n "$watcher" ] && break
    sleep 0.1
  done
  [ -n "$watcher" ] || fail "the autostart entry did not start the watcher: $(cat "$entry")"
  "$folder/vantlume" --no-autostart >/dev/null
  watcher=""
  log "--autostart and --no-autostart, and the entry launched as at login"
fi
if [ "$desktop" = mutter ]; then
  # Without GNOME's bus Mutter offers no idle protocol of Wayland's; its X
  # display would see only X programs' input.
  mkdir -m 700 "$work/no-bus"
  said=$(env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/no-bus" DISPLAY=:0 "$saver" --idle-after 3s 2>&1)
  [ "$said" = "vantlume: cannot tell when the session is idle: no session bus, no ext-idle-notify-v1 \
or org_kde_kwin_idle from the Wayland compositor \"$WAYLAND_DISPLAY\", and not the X display of a Wayland \
session, which sees only X programs' input" ] || fail "with no protocol to ask, the watcher said: $said"
fi

# The session ends: so does its watcher, leaving the session's lock to the
# next login's.
start_watcher "$saver"
case $desktop in
  x11) session=$(pgrep -f "^Xvfb $DISPLAY ") ;;
  sway) session=$VANTLUME_SWAY_PID ;;
  *) session=$VANTLUME_COMPOSITOR_PID ;;
esac
kill "$session"
ended=""
for _ in $(seq 1 300); do
  kill -0 "$watcher" 2>/dev/null || { ended=1; break; }
  sleep 0.1
done
[ -n "$ended" ] || fail "the watcher still runs 30 s after its session ended"
wait "$watcher"
status=$?
watcher=""
[ "$status" = 0 ] || fail "the watcher ended with status $status when its session ended"
grep -q 'went away; the watcher ends$' "$work/watcher.err" ||
  fail "the watcher said at the session's end: $(cat "$work/watcher.err")"
log "the session ended, and the watcher with it: $(cat "$work/watcher.err")"
echo "PASS ($desktop)"
