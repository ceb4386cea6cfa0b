#!/usr/bin/env bash
# Runs a command inside a private headless KWin (KDE's compositor) and
# returns the command's status. KWin runs as root here, with a session bus
# of its own and its permission checks off, so a test's client may move the
# pointer through its fake-input protocol and take screenshots through
# org.kde.KWin.ScreenShot2. The command gets WAYLAND_DISPLAY (the socket's
# path), DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR (the compositor's runtime
# folder) and VANTLUME_COMPOSITOR_PID. Output size: VANTLUME_KWIN_SIZE
# (1280x800).
#
# KWin's screenshot and screen-cast interfaces need OpenGL compositing, and
# KWin 6 gets OpenGL on its virtual output only from a DRM render node,
# which a machine without a GPU (or a container without /dev/dri) lacks:
# KWin then composites with QPainter and has no picture to give. With
# VANTLUME_KWIN_PICTURES=1 KWin then runs again as a window of a headless
# sway (its Wayland backend, QPainter into shared memory), full screen on
# sway's output, so that what KWin composites is that output's picture: the
# command then gets the sway socket in VANTLUME_KWIN_NESTED_IN, the picture
# being grim's of its output HEADLESS-1.
# Usage: with-kwin.sh PROGRAM [ARGS...]
set -u

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi
. "$(dirname "${BASH_SOURCE[0]}")/desktop-session.sh" kwin

# kwin_wayland carries a file capability (cap_sys_resource); where the
# bounding set lacks it, as in containers, the kernel refuses to run it. A
# copy has none.
cp /usr/bin/kwin_wayland "$runtime/kwin_wayland"
size="${VANTLUME_KWIN_SIZE:-1280x800}"
compositor_env=(KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1)
if [ -n "${VANTLUME_KWIN_NESTED_IN:-}" ]; then
  # Full screen on sway's output as it comes, so KWin's output is as large
  # and shown 1:1.
  swaymsg 'for_window [title="^KDE Wayland Compositor"] fullscreen enable' >/dev/null || exit 1
  start_compositor "$runtime/kwin_wayland" --wayland-display "$VANTLUME_KWIN_NESTED_IN" \
    --width "${size%x*}" --height "${size#*x}" --socket wayland-0
  wait_until_ready org.kde.KWin || exit 1
  fullscreen=""
  for _ in $(seq 1 100); do
    fullscreen=$(swaymsg -r -t get_tree | python3 -c '
import json, sys
def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)
print(" ".join("%dx%d" % (n["rect"]["width"], n["rect"]["height"]) for n in walk(json.load(sys.stdin))
               if n.get("pid") == int(sys.argv[1]) and n.get("fullscreen_mode") == 1))' "$compositor_pid")
    [ "$fullscreen" = "$size" ] && break
    sleep 0.1
  done
  [ "$fullscreen" = "$size" ] || { echo "with-kwin: KWin's window is not full screen in sway" >&2; exit 1; }
  # And KWin has taken that size for its output.
  for _ in $(seq 1 100); do
    DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.kde.KWin /KWin \
      org.kde.KWin.supportInformation | grep -q "Geometry: 0,0,$size" && break
    sleep 0.1
  done
  run_in_session "$@"
  exit
fi
start_compositor "$runtime/kwin_wayland" --virtual --width "${size%x*}" --height "${size#*x}" --socket wayland-0
wait_until_ready org.kde.KWin || exit 1
if [ -n "${VANTLUME_KWIN_PICTURES:-}" ] &&
  ! DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.kde.KWin /KWin \
    org.kde.KWin.supportInformation | grep -q 'Compositing Type: OpenGL'; then
  echo "with-kwin: KWin composites without OpenGL here (no DRM render node); running it in a headless sway" \
    "for pictures of what it shows" >&2
  cleanup
  trap - EXIT
  VANTLUME_SWAY_OUTPUTS="$size" exec "$(dirname "${BASH_SOURCE[0]}")/with-sway.sh" \
    bash -c 'VANTLUME_KWIN_NESTED_IN=$WAYLAND_DISPLAY exec "$0" "$@"' "$0" "$@"
fi
run_in_session "$@"
