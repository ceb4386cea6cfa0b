#!/usr/bin/env bash
# The idle watcher in one kind of session, as a person would meet it:
# started with --idle-after 3s, no saver in the first 2 s after the last
# input, the saver by 6 s; pointer moves end it and the watcher stays; the
# next idle stretch starts it again; stopped (SIGSTOP) past the idle time
# while the person moves the pointer, it starts none until the time has
# passed after the last move; while a program holds the desktop's
# idle inhibitor no saver for 8 s, and one after the release; a second
# watcher says so and ends; when the session ends, the watcher ends. On X
# also a saver started by hand (not started twice) and --autostart /
# --no-autostart with a login's desktop entry, a link to one, and a file of
# the person's own.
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

# shellcheck source=watch-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/watch-lib.sh"

mkdir -p "$work/config/Vantlume"
printf '[Settings]\nelements=20\nadaptive=0\n' >"$work/config/Vantlume/Vantlume.ini"
export XDG_CONFIG_HOME="$work/config"
# The watcher's log in a state folder of the test's own.
export XDG_STATE_HOME="$work/state"
# Locks in a runtime folder of the test's own, unless the wrapper made one.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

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
    # sway 1.7 offers org_kde_kwin_idle, sway 1.10 ext-idle-notify-v1 only;
    # where both are offered the watcher takes the latter. What the
    # compositor offers, from the globals a client is told of.
    if WAYLAND_DEBUG=client grim "$work/globals.png" 2>&1 >/dev/null | grep -q '"ext_idle_notifier_v1"'; then
      interface=ext-idle-notify-v1
    else
      interface=org_kde_kwin_idle
    fi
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

# Stopped past the idle time, the person typing meanwhile: the idle the
# watcher finds queued is old news.
move
kill -STOP "$watcher"
sleep 4.5
for _ in 1 2 3 4 5; do move; sleep 0.2; done
kill -CONT "$watcher"
expect_none_until "$watcher" 2000 "resumed after SIGSTOP"
expect_saver_by "$watcher" 6000 "resumed after SIGSTOP"
end_saver "$shown" "resumed after SIGSTOP"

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
  find_window 60 --pid "$by_hand" >/dev/null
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

  # The entry a link into a folder of the person's dotfiles: --autostart
  # writes the file it leads to and the link stays; --no-autostart removes
  # the link and leaves that file.
  mkdir -p "$work/dotfiles"
  ln -s "$work/dotfiles/vantlume-idle.desktop" "$entry"
  "$folder/vantlume" --autostart 5m >/dev/null 2>&1 || fail "--autostart through a link failed"
  [ -L "$entry" ] || fail "--autostart made the link a file"
  grep -q -- ' --idle-after 5m$' "$work/dotfiles/vantlume-idle.desktop" ||
    fail "--autostart did not write where the link leads: $(ls -la "$work/dotfiles")"
  # A comment the person added there stays through the next --autostart.
  sed -i '1i # from my dotfiles' "$work/dotfiles/vantlume-idle.desktop"
  "$folder/vantlume" --autostart 4m >/dev/null 2>&1 || fail "--autostart over a commented entry failed"
  [ "$(head -n 1 "$work/dotfiles/vantlume-idle.desktop")" = "# from my dotfiles" ] &&
    grep -q -- ' --idle-after 4m$' "$work/dotfiles/vantlume-idle.desktop" ||
    fail "--autostart lost the person's comment: $(cat "$work/dotfiles/vantlume-idle.desktop")"
  watcher=$(watcher_from "$folder")
  "$folder/vantlume" --no-autostart >"$work/no-autostart.out" 2>&1
  [ "$(cat "$work/no-autostart.out")" = "vantlume: removed the link $entry (the file it led to,\
 $work/dotfiles/vantlume-idle.desktop, stays); ended the watcher (pid $watcher)" ] ||
    fail "--no-autostart of a link said: $(cat "$work/no-autostart.out")"
  watcher=""
  [ ! -L "$entry" ] && [ -f "$work/dotfiles/vantlume-idle.desktop" ] ||
    fail "--no-autostart did not take the link alone away: $(ls -la "$entry" "$work/dotfiles")"

  # A file of the person's that hides the system's entry and runs a command
  # of their own: --autostart says so and what to do, and starts nothing;
  # --no-autostart leaves it too.
  printf '[Desktop Entry]\nHidden=true\nExec=my-own-thing\n' >"$entry"
  cp "$entry" "$work/persons.desktop"
  "$folder/vantlume" --autostart 5m >"$work/autostart.out" 2>&1 && fail "--autostart over a person's file succeeded"
  [ "$(cat "$work/autostart.out")" = "vantlume: left $entry as it is: a file of yours, not an entry vantlume \
made; move it away, then run vantlume --autostart 5m again" ] ||
    fail "--autostart over a person's file said: $(cat "$work/autostart.out")"
  [ -z "$(watcher_from "$folder")" ] || fail "--autostart over a person's file started a watcher"
  "$folder/vantlume" --no-autostart >"$work/no-autostart.out" 2>&1
  [ "$(cat "$work/no-autostart.out")" = "vantlume: left $entry as it is ($entry: not an entry vantlume made); \
no watcher runs in this session" ] || fail "--no-autostart of a person's file said: $(cat "$work/no-autostart.out")"
  cmp -s "$entry" "$work/persons.desktop" || fail "the person's file changed: $(cat "$entry")"
  rm "$entry"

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
