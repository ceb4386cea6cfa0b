#!/usr/bin/env bash
# vantlume.scr end to end under Wine on an Xvfb display of 1024 x 768 (run it
# through with-xvfb.sh; with-xorg.sh for two monitors): what the screen
# shows, the pointer rule, the registry before and after, the preview in
# another program's window, values that cannot be read, pictures that
# cannot be loaded.
# Usage: saver-e2e.sh VANTLUME_SCR PREVIEW_HOST BACKGROUND_PNG POINTER_MESSAGES
# VANTLUME_WINE names the wine wrapper, VANTLUME_WINEPREFIX the prefix;
# VANTLUME_SHOTS, when set, a folder that keeps the screenshots of what a
# person should see, for a look at them.
set -u
scr=$1
host=$2
background=$3
pointer_messages=$4
. "$(dirname "${BASH_SOURCE[0]}")/wine-lib.sh"

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/saver.err" ]; then sed 's/^/  saver: /' "$work/saver.err" >&2; fi
  failures=$((failures + 1))
}

make_prefix

# Replaces the saver's settings by the given .reg lines.
settings() {
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[-HKEY_CURRENT_USER\\Software\\Vantlume]\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Vantlume\\Settings]\r\n'
    for line in "$@"; do printf '%s\r\n' "$line"; done
  } >"$work/settings.reg"
  "$wine" reg import "$(winepath_of "$work/settings.reg")" >/dev/null 2>&1 ||
    fail "cannot import settings: $*"
}

# The stored text of a setting, or nothing.
stored() {
  "$wine" reg query 'HKCU\Software\Vantlume\Settings' /v "$1" 2>/dev/null |
    awk -v key="$1" '$1 == key && $2 == "REG_SZ" { print $3 }' | tr -d '\r'
}

# Starts the saver with the given arguments; its pid in saver_pid.
start_saver() {
  : >"$work/saver.err"
  "$wine" "$scr" "$@" >"$work/saver.out" 2>"$work/saver.err" &
  saver_pid=$!
  pids+=("$saver_pid")
}

# Waits up to $2 seconds for a visible window named $1.
wait_window() {
  find_window "$2" --name "$1" >/dev/null
}

# True when the saver has ended within $1 seconds; its status in saver_status.
wait_exit() {
  local i
  for i in $(seq 1 $(($1 * 10))); do
    if ! kill -0 "$saver_pid" 2>/dev/null; then
      wait "$saver_pid"
      saver_status=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

shot() { import -window root "$1" 2>/dev/null; }

# Starts the stand-in preview host; its window's handle in hwnd (empty when
# it gave none), its pid in host_pid. Touching $work/close destroys the
# window, $work/quit ends the host.
start_host() {
  local _
  # The last host's handle must not be read for this one's.
  rm -f "$work/close" "$work/quit" "$work/host.out"
  "$wine" "$host" "$(winepath_of "$work/close")" "$(winepath_of "$work/quit")" >"$work/host.out" 2>/dev/null &
  host_pid=$!
  pids+=("$host_pid")
  for _ in $(seq 1 600); do
    grep -q '^[0-9]' "$work/host.out" 2>/dev/null && break
    sleep 0.1
  done
  hwnd=$(tr -dc '0-9' <"$work/host.out")
}

# Pixels that differ between two pictures of one size.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'; }

# Pixels of the screen area W x H at (X, Y) that differ from the background
# picture's area of that size at (BX, BY).
background_differs() {
  local shot=$1 w=$2 h=$3 x=$4 y=$5 bx=$6 by=$7
  convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage "$work/screen-area.png"
  convert "$background" -crop "${w}x${h}+${bx}+${by}" +repage "$work/background-area.png"
  differing "$work/screen-area.png" "$work/background-area.png"
}

# Checks that the sprites in the area W x H at (X, Y) move: two screenshots
# half a second apart differ, tried for some seconds while start-up may still
# be busy. The second, which shows the running scene, stays in $work/b.png.
check_moving() {
  local what=$1 w=$2 h=$3 x=$4 y=$5 moved=0 _
  for _ in $(seq 1 10); do
    shot "$work/a.png"
    sleep 0.5
    shot "$work/b.png"
    convert "$work/a.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/a-area.png"
    convert "$work/b.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/b-area.png"
    moved=$(differing "$work/a-area.png" "$work/b-area.png")
    [ "$moved" -gt 50 ] && return 0
  done
  fail "$what: the sprites did not move ($moved pixels changed in half a second)"
}

# Checks that a window whose client area is W x H at (X, Y) on the screen
# shows the background shifted by (7, 5) under a few sprites that move.
check_scene() {
  local what=$1 w=$2 h=$3 x=$4 y=$5
  check_moving "$what" "$w" "$h" "$x" "$y"
  local area=$((w * h)) shifted unshifted
  shifted=$(background_differs "$work/b.png" "$w" "$h" "$x" "$y" 7 5)
  unshifted=$(background_differs "$work/b.png" "$w" "$h" "$x" "$y" 0 0)
  [ "$shifted" -lt $((area / 10)) ] ||
    fail "$what: $shifted of $area pixels differ from the background shifted by (7, 5)"
  [ "$unshifted" -gt $((area / 3)) ] ||
    fail "$what: only $unshifted of $area pixels differ from the background unshifted"
}

# Windows hands a window a mouse move where the pointer rests as it shows
# and as windows change around it, so the saver has had some before the
# pointer moves. Hands the saver's window at X,Y eight moves there, more
# than the five it ignores wherever they are, and checks that each left it
# running: a move to where the one before went never ends it.
moves_in_place() {
  local what=$1 at=$2 said
  said=$("$wine" "$pointer_messages" "$at" "$at" "$at" "$at" "$at" "$at" "$at" "$at" 2>&1 | tr -d '\r')
  [ "$(grep -c ' shown$' <<<"$said")" -eq 8 ] || fail "$what: moves where the pointer rests: $said"
}

# Moves the pointer to the given positions, one after another.
pointer_moves() {
  local p
  for p in "$@"; do
    xdotool mousemove "${p%,*}" "${p#*,}"
    sleep 0.3
  done
}

few_sprites=('"adaptive"="0"' '"elements"="6"' '"kaleido"="0"' '"preset"="0"')

# Checks that the saver $1 ended within 10 s with status 0, after $2.
check_ended() {
  if wait_exit 10; then
    [ "$saver_status" -eq 0 ] || fail "$1: ended with status $saver_status"
  else
    fail "$1: still running after $2"
  fi
}

# A window manager, as every desktop has: Wine asks it to keep a topmost
# window above the others and a tool window off the taskbar, and Wine 10
# asks nothing of a manager that is not there. Its settings and files are
# its own, not the user's.
start_window_manager() {
  local _
  mkdir -p "$work/openbox"
  XDG_CONFIG_HOME=$work/openbox XDG_CACHE_HOME=$work/openbox openbox --sm-disable >/dev/null 2>&1 &
  manager_pid=$!
  pids+=("$manager_pid")
  for _ in $(seq 1 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "no window manager within 30 s"
}

stop_window_manager() {
  kill "$manager_pid" 2>/dev/null
  wait "$manager_pid" 2>/dev/null
}

# Said at the end: how many checks failed.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# With VANTLUME_E2E_MONITORS set the display has two monitors, RandR
# outputs side by side (with-xorg.sh): 1024 x 768 and 800 x 600 to its right.
if [ -n "${VANTLUME_E2E_MONITORS:-}" ]; then
  # A prefix that an earlier form of this test told to leave RandR aside.
  if "$wine" reg delete 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /f >/dev/null 2>&1; then
    WINEPREFIX=$VANTLUME_WINEPREFIX wineserver -k 2>/dev/null
  fi

  echo "== /s on two monitors: a scene on each, a move over either ends both (${SECONDS}s)"
  xdotool mousemove 512 700
  settings "${few_sprites[@]}"
  start_saver /s
  if wait_window '^Vantlume$' 30; then
    check_scene "/s, the left monitor" 770 768 0 0
    check_scene "/s, the right monitor" 770 600 1024 0
    # Seeded at the same moment, the two scenes still differ.
    convert "$work/b.png" -crop 770x600+0+0 +repage "$work/left.png"
    convert "$work/b.png" -crop 770x600+1024+0 +repage "$work/right.png"
    [ "$(differing "$work/left.png" "$work/right.png")" -gt 0 ] || fail "/s: the two monitors show one scene"
    moves_in_place "/s" 512,700
    pointer_moves 1100,100
    check_ended "/s" "a move over the other monitor"
  else
    fail "/s: no saver window within 30 s"
  fi

  echo "== /s with screens=primary: the right monitor black (${SECONDS}s)"
  settings "${few_sprites[@]}" '"screens"="primary"'
  start_saver /s
  if wait_window '^Vantlume$' 30; then
    check_scene "/s, screens=primary, the left monitor" 770 768 0 0
    convert "$work/b.png" -crop 800x600+1024+0 +repage -format '%[max]' info: \
      >"$work/right-max.txt"
    [ "$(cat "$work/right-max.txt")" = 0 ] || fail "/s, screens=primary: the right monitor is not black"
  else
    fail "/s, screens=primary: no saver window within 30 s"
  fi
  kill "$saver_pid" 2>/dev/null
  finish
fi

echo "== /s under a window manager: its states, the scene, the pointer rule (${SECONDS}s)"
start_window_manager
xdotool mousemove 512 384
settings "${few_sprites[@]}"
start_saver /s
if wait_window '^Vantlume$' 30; then
  # What Wine asks of the window manager for a topmost, borderless window
  # without a taskbar button.
  window=$(find_window 5 --name '^Vantlume$')
  state=$(xprop -id "$window" _NET_WM_STATE _MOTIF_WM_HINTS 2>/dev/null)
  for hint in _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR; do
    [[ "$state" == *"$hint"* ]] || fail "/s: the window lacks $hint: $state"
  done
  [[ "$state" =~ _MOTIF_WM_HINTS.*=\ 0x[0-9a-f]+,\ 0x[0-9a-f]+,\ 0x0, ]] ||
    fail "/s: the window has decorations: $state"
  check_scene "/s" 770 768 0 0
  moves_in_place "/s" 512,384
  pointer_moves 150,100
  check_ended "/s" "the pointer moved"
else
  fail "/s: no saver window within 30 s"
fi
stop_window_manager

echo "== /s with an empty store: the adaptive count reaches the registry (${SECONDS}s)"
settings
start_saver /s
if wait_window '^Vantlume$' 30; then
  # The count reaches the registry within a second of its first change.
  for _ in $(seq 1 150); do
    during=$(stored elements)
    [ -n "$during" ] && break
    sleep 0.2
  done
  [ -n "$during" ] || fail "adaptive: no count in the registry while running"
  pointer_moves 200,200 210,200 220,200 230,200 240,200 250,200
  wait_exit 10 || fail "adaptive: still running after six pointer moves"
  after=$(stored elements)
  if [[ "$after" =~ ^[0-9]+$ ]] && [ "$after" -ge 5 ] && [ "$after" -le 200 ]; then
    [ "$after" -ge "${during:-0}" ] || fail "adaptive: the count fell from $during to $after"
  else
    fail "adaptive: after the run \"elements\" holds \"$after\""
  fi
else
  fail "adaptive: no saver window within 30 s"
fi

echo "== values that cannot be read run with the defaults (${SECONDS}s)"
# Bytes (REG_BINARY) are no setting, a word no number: the default 0 moves
# the sprites, where the preset 5 they might spell would show no frames.
for preset in '"preset"=hex:35' '"preset"="five"'; do
  settings '"adaptive"="0"' '"elements"="6"' '"kaleido"="0"' "$preset"
  start_saver /s
  if wait_window '^Vantlume$' 30; then
    sleep 2
    check_moving "$preset" 770 768 0 0
    kill "$saver_pid" 2>/dev/null
    wait_exit 10
    if [[ "$preset" == *hex* ]]; then
      grep -q 'setting "preset" in the registry is neither text nor a number' "$work/saver.err" ||
        fail "$preset: no line on stderr about it"
    fi
  else
    fail "$preset: no saver window within 30 s"
  fi
done

echo "== /p: the preview in another program's window, which writes nothing (${SECONDS}s)"
for form in "/p" "/p:"; do
  # With the adaptive count on once: a preview keeps it to itself.
  if [ "$form" = "/p" ]; then
    settings "${few_sprites[@]}"
  else
    settings '"adaptive"="1"' '"elements"="6"' '"kaleido"="0"' '"preset"="0"'
  fi
  "$wine" reg export 'HKCU\Software\Vantlume' "$(winepath_of "$work/before.reg")" /y >/dev/null 2>&1
  elements_before=$(stored elements)
  start_host
  if [ -z "$hwnd" ]; then
    fail "$form: the preview host gave no window: $(cat "$work/host.out")"
    touch "$work/quit"
    continue
  fi
  # Windows passes "/p HWND" as two words.
  if [ "$form" = "/p" ]; then start_saver /p "$hwnd"; else start_saver "/p:$hwnd"; fi
  sleep 4
  # The adaptive count soon covers the window with sprites: they move.
  if [ "$form" = "/p" ]; then
    check_scene "$form $hwnd" 320 240 100 100
  else
    check_moving "$form $hwnd" 320 240 100 100
  fi
  touch "$work/close"
  if wait_exit 10; then
    [ "$saver_status" -eq 0 ] || fail "$form: ended with status $saver_status: $(cat "$work/saver.err")"
  else
    fail "$form: still running after its window was destroyed"
  fi
  "$wine" reg export 'HKCU\Software\Vantlume' "$(winepath_of "$work/after.reg")" /y >/dev/null 2>&1
  cmp -s "$work/before.reg" "$work/after.reg" ||
    fail "$form: the preview changed the registry (\"elements\" was $elements_before, is $(stored elements))"
  touch "$work/quit"
  wait "$host_pid" 2>/dev/null
done

echo "== pictures that cannot be loaded: a box says so over the desktop, then start-up ends (${SECONDS}s)"
VANTLUME_PICTURES='Z:\no-such-folder' start_saver /s
# The box, titled as the hidden saver window is, but not the screen's size.
# With no window manager to withdraw it, Wine 10 leaves the hidden window
# mapped under the box.
box=""
for _ in $(seq 1 300); do
  for id in $(xdotool search --onlyvisible --name '^Vantlume$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ "$WIDTH" -lt 1024 ]; then
      box=$id
      break
    fi
  done
  [ -n "$box" ] && break
  sleep 0.1
done
if [ -n "$box" ]; then
  sleep 1
  shot "$work/no-pictures.png"
  if [ -n "${VANTLUME_SHOTS:-}" ]; then mkdir -p "$VANTLUME_SHOTS" && cp "$work/no-pictures.png" "$VANTLUME_SHOTS/"; fi
  kill -0 "$saver_pid" 2>/dev/null || fail "no pictures: the saver ended before the box was closed"
  grep -qF 'vantlume: cannot start the saver after 3 attempts: cannot load the picture' "$work/saver.err" ||
    fail "no pictures: no line on stderr"
  # OK closes it, and the program ends. No window manager gives the box the
  # keyboard here: the test does.
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  if wait_exit 20; then
    [ "$saver_status" -eq 1 ] || fail "no pictures: ended with status $saver_status, not 1"
  else
    fail "no pictures: still running after OK"
  fi
else
  fail "no pictures: no box over the desktop: $(cat "$work/saver.err")"
  kill "$saver_pid" 2>/dev/null
  wait_exit 10
fi

echo "== /p without a window ends at once; a preview that cannot load its pictures says so on stderr only (${SECONDS}s)"
start_host
[ -n "$hwnd" ] || fail "no preview host for the preview without pictures"
# Arguments, the picture folder, the status and a line of stderr expected.
while IFS='|' read -r args pictures status line; do
  if [ -n "$pictures" ]; then
    VANTLUME_PICTURES=$pictures start_saver $args
  else
    start_saver $args
  fi
  if wait_exit 30; then
    [ "$saver_status" -eq "$status" ] || fail "$args: ended with status $saver_status, not $status"
    [ -z "$line" ] || grep -qF "$line" "$work/saver.err" ||
      fail "$args: no \"$line\" on stderr: $(cat "$work/saver.err")"
  else
    fail "$args: still running"
  fi
done <<TABLE
/p||0|
/p 0||0|
/p $hwnd|Z:\\no-such-folder|1|vantlume: cannot start the saver after 3 attempts: cannot load the picture
TABLE
touch "$work/quit"

finish
