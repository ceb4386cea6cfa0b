#!/usr/bin/env bash
# Runs dialog_tree.py on the current X display with a session bus and an
# AT-SPI bus of its own, and a recording xdg-open first on PATH, so that
# the dialog's outside links land in a file instead of a browser.
# Usage: dialog-tree.sh PROGRAM   (under tests/e2e/with-xvfb.sh)
set -euo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" && mkdir -m 700 "$work/runtime"
cat >"$work/bin/xdg-open" <<'OPEN'
#!/bin/sh
echo "$1" >>"$(dirname "$0")/../opened"
OPEN
chmod +x "$work/bin/xdg-open"
XDG_RUNTIME_DIR=$work/runtime dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  status=0
  /usr/bin/python3 -u "$1" "$2" "$3" || status=$?
  kill "$launcher"
  wait "$launcher" 2>/dev/null
  exit "$status"' bash "$here/dialog_tree.py" "$program" "$work"
