#!/bin/sh
# A picture of what a compositor nested in a headless sway shows, full
# screen on sway's output HEADLESS-1 (with-kwin.sh without OpenGL).
#   nested-shot.sh OUT.png SWAY_SOCKET
WAYLAND_DISPLAY=$2 exec grim -o HEADLESS-1 "$1"
