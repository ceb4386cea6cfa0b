#!/bin/sh
# Runs a Windows program through the build's Wine wrapper in a prefix where
# Wine draws the window frames itself. On Xvfb no window manager runs, and
# Wine waits 2 s for one at every close of a managed window.
# Usage: run-under-wine.sh WINE_RUN PROGRAM [ARGS...]
set -u
wine_run=$1
shift
"$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
exec "$wine_run" "$@"
