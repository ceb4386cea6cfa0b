#!/usr/bin/env bash
# The saver as MATE's or Xfce's screen saver runs it, in the real programs'
# flow (run it through with-xorg.sh with two monitors): a fresh home whose
# settings file holds a still scene (the background alone, which the
# saver's own defaults never show), the package's entry chosen as the
# theme, the daemon activated (one saver in each monitor's window) and
# deactivated, then the preferences' preview until its window goes. The
# settings file is the same byte for byte, and untouched, afterwards. Xfce
# hands the options of its Configure button on over those of the file:
# there the file holds sprites, and the options none.
# The daemons run only programs in their own folders and XScreenSaver's, so
# the test runs in a mount namespace of its own in which
# /usr/libexec/xscreensaver holds the built program alone; that needs root.
# A host its release does not package (xfce4-screensaver before Debian 13)
# is skipped (status 77), saying so.
# Usage: screensaver-host-flow.sh mate|xfce VANTLUME SOURCE_DIR
set -u
host=$1
case $host in
  mate)
    daemon=(mate-screensaver --no-daemon --debug) command=mate-screensaver-command
    preferences=mate-screensaver-preferences desktop=MATE ;;
  xfce)
    daemon=(xfce4-screensaver --debug) command=xfce4-screensaver-command
    preferences=xfce4-screensaver-preferences desktop=XFCE ;;
  *) echo "usage: $0 mate|xfce VANTLUME SOURCE_DIR" >&2; exit 2 ;;
esac
if ! command -v "${daemon[0]}" >/dev/null; then
  if apt-cache policy "${daemon[0]}" 2>/dev/null | grep -q '^  Candidate: [^(]'; then
    echo "FAIL: ${daemon[0]} is packaged for this release but not installed" >&2
    exit 1
  fi
  echo "SKIP: ${daemon[0]} is not packaged for this release ($(. /etc/os-release && echo "$PRETTY_NAME"))"
  exit 77
fi
if [ -z "${VANTLUME_HOST_NAMESPACE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: a mount namespace needs root"; exit 77; }
  unshare --mount true 2>/dev/null || { echo "SKIP: no mount namespace here (unshare --mount)"; exit 77; }
  VANTLUME_HOST_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi
shift
saver=$(readlink -f "$1")
source_dir=$2
hacks=/usr/libexec/xscreensaver
[ -d "$hacks" ] || { echo "FAIL: no $hacks to put the program in (install xscreensaver)" >&2; exit 1; }

home=$(mktemp -d "/tmp/vantlume-$host-XXXXXX")
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[$i]}" 2>/dev/null; done
  umount "$hacks" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
. "$(dirname "${BASH_SOURCE[0]}")/host-flow.sh"

mkdir -p "$home/hacks" "$home/.config/Vantlume" "$home/.local/share/applications/screensavers"
ln -s "$saver" "$home/hacks/vantlume"
mount --bind "$home/hacks" "$hacks" || { echo "FAIL: cannot bind a folder over $hacks" >&2; exit 1; }
# The entry as the package installs it, where the user's own entries go.
cp "$source_dir/packaging/vantlume-screensaver.desktop" \
  "$home/.local/share/applications/screensavers/vantlume.desktop"
settings="$home/.config/Vantlume/Vantlume.ini"
# As the dialog's Save writes them: no sprites, adaptive off (Xfce: sprites,
# the kaleidoscope and adaptive, which its options take away).
if [ "$host" = xfce ]; then
  printf '[Settings]\nadaptive=1\nbounce=35\nedge=warp\nelements=50\ngravity=flock\ngravstrngth=7\nkaleido=1\npreset=0\nspeed=20.5\n'
else
  printf '[Settings]\nadaptive=0\nbounce=35\nedge=warp\nelements=0\ngravity=flock\ngravstrngth=7\nkaleido=0\npreset=0\nspeed=20.5\n'
fi >"$settings"
keep_settings "$settings" "$home/settings-before"

# A session of its own: a private bus, the desktop's name (the hosts list
# only entries shown in it), its settings in files under this home.
mkdir -m 700 "$home/runtime"
session=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8
  XDG_RUNTIME_DIR="$home/runtime" XDG_CURRENT_DESKTOP=$desktop GSETTINGS_BACKEND=keyfile NO_AT_BRIDGE=1)
in_session() { env -i "${session[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" "$@"; }
# (Started with env itself, not through a function, so that $! is the
# program's own pid.)
env -i "${session[@]}" dbus-daemon --session --nofork --print-address=3 3>"$home/bus" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$home/bus" ] && break
  sleep 0.1
done
bus=$(head -1 "$home/bus")
[ -n "$bus" ] || { echo "FAIL: no session bus" >&2; exit 1; }
if [ "$host" = xfce ]; then
  # Through xfconf, as its preferences store them: mode 2 is a single theme.
  xfconf() { in_session xfconf-query -c xfce4-screensaver -n -p "$@"; }
  xfconf /saver/mode -t int -s 2
  xfconf /saver/themes/list -a -t string -s screensavers-vantlume
  xfconf /screensavers/vantlume/arguments -t string -s '-count 0 -no-kaleidoscope -no-adaptive'
  xfconf /lock/enabled -t bool -s false
  xfconf /saver/idle-activation/enabled -t bool -s false
else
  in_session gsettings set org.mate.screensaver themes "['screensavers-vantlume']"
  in_session gsettings set org.mate.screensaver mode single
  in_session gsettings set org.mate.screensaver lock-enabled false
  in_session gsettings set org.mate.screensaver idle-activation-enabled false
fi

# The savers the host runs for this home, other than those given.
savers() {
  local pid
  for pid in $(pgrep -x vantlume); do
    [[ " $* " == *" $pid "* ]] && continue
    grep -qz "^HOME=$home\$" "/proc/$pid/environ" 2>/dev/null &&
      grep -qz '^XSCREENSAVER_WINDOW=' "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}
# Waits up to 20 s for COUNT savers other than those given; prints them.
wait_for_savers() {
  local count=$1 found _
  shift
  for _ in $(seq 1 200); do
    found=$(savers "$@")
    [ "$(wc -w <<<"$found")" -ge "$count" ] && { echo $found; return 0; }
    sleep 0.1
  done
  echo $found
  return 1
}
# Milliseconds from START (date +%s%N) until none of the given processes
# is left, waiting up to 10 s.
ended_after() {
  local start=$1 now pid left
  shift
  while :; do
    left=0
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && left=1; done
    now=$(date +%s%N)
    if [ "$left" = 0 ] || [ $(((now - start) / 1000000)) -gt 10000 ]; then
      echo $(((now - start) / 1000000))
      return "$left"
    fi
    sleep 0.02
  done
}
# "WxH+X+Y" of the window a saver draws into.
window_of() {
  local id
  id=$(tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w "x" h "+" x "+" y}'
}
# Waits up to 10 s for the screen's area GEOMETRY to show the still scene:
# the background picture placed 7 pixels left and 5 above, black beyond.
shows_still_scene() {
  local geometry=$1 size=${1%%+*} differing deadline=$((SECONDS + 10))
  convert "$source_dir/assets/background.png" -crop "$size+7+5" +repage -background black \
    -extent "$size" "$home/expected.png"
  while [ "$SECONDS" -le "$deadline" ]; do
    import -window root -crop "$geometry" +repage "$home/shot.png" 2>/dev/null
    differing=$(compare -metric AE "$home/shot.png" "$home/expected.png" null: 2>&1)
    [ "$differing" = 0 ] && return 0
    sleep 0.2
  done
  cp "$home/shot.png" "/tmp/vantlume-$host-${geometry//[x+]/_}.png"
  echo "$differing pixels differ (kept in /tmp/vantlume-$host-${geometry//[x+]/_}.png)"
  return 1
}

env -i "${session[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" "${daemon[@]}" >"$home/daemon.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  in_session "$command" --query >/dev/null 2>&1 && break
  sleep 0.1
done

echo "== $command --activate: one saver on each monitor"
in_session "$command" --activate >/dev/null 2>&1 || fail "the daemon did not take --activate"
if running=$(wait_for_savers 2); then
  pids+=($running)
  geometries=$(for pid in $running; do window_of "$pid"; done | sort | tr '\n' ' ')
  [ "$geometries" = "1024x768+0+0 800x600+1024+0 " ] || fail "the savers' windows: $geometries"
  for geometry in $geometries; do
    said=$(shows_still_scene "$geometry") || fail "monitor $geometry does not show the stored still scene: $said"
  done
  start=$(date +%s%N)
  in_session "$command" --deactivate >/dev/null 2>&1
  # The daemon waits for its savers to end before it lets the desktop go.
  took=$(ended_after "$start" $running) || fail "the savers still run 10 s after --deactivate"
  echo "the savers ended ${took} ms after --deactivate"
  [ "$took" -le 1000 ] || fail "the savers took $took ms to end"
else
  fail "the daemon ran $(wc -w <<<"$running") savers for two monitors: $(grep -i 'command\|job' "$home/daemon.log" | tail -5)"
fi

echo "== $preferences: the preview, until its window goes"
env -i "${session[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" "$preferences" >"$home/preferences.log" 2>&1 &
preferences=$!
pids+=("$preferences")
if preview=$(wait_for_savers 1 ${running:-}); then
  pids+=($preview)
  geometry=$(window_of "$preview")
  # MATE's preview has a size of its own; Xfce's grows with the window.
  [ "$host" = xfce ] || [ "${geometry%%+*}" = 480x300 ] || fail "the preview's window is $geometry"
  said=$(shows_still_scene "$geometry") || fail "the preview does not show the stored still scene: $said"
  # The preferences end without a word to the saver: only its window goes.
  start=$(date +%s%N)
  kill -KILL "$preferences"
  wait "$preferences" 2>/dev/null
  took=$(ended_after "$start" "$preview") || fail "the preview still runs 10 s after its window went"
  echo "the preview ended ${took} ms after its window went"
else
  fail "the preferences started no preview: $(tail -5 "$home/preferences.log")"
fi
in_session "$command" --exit >/dev/null 2>&1

echo "== what the savers said, and the settings file"
said=$(sed -n 's/.*command output: //Ip' "$home/daemon.log" | grep -v '^QStandardPaths: ' | sort -u)
[ -z "$said" ] || fail "the savers said: $said"
settings_left_alone
flow_status
