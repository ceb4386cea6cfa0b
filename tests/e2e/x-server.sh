# Shared by with-xvfb.sh and with-xorg.sh; sourced, not run.

# Starts an X server on the first free display number from FIRST to LAST:
# `start_x_server FIRST LAST COMMAND...` runs COMMAND with the display
# (":N") added, which must exec the server so that its pid is the server's,
# and waits until the display answers. Another run (or a desktop) may own a
# display: numbers with a lock or socket are skipped, and the next is tried
# if the server still loses a race for the one picked. Sets display and
# server_pid, both empty when no server started.
start_x_server() {
  local first=$1 last=$2 n _
  shift 2
  display=""
  server_pid=""
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    # A server of another system on this machine (scripts/debian13's, whose
    # /tmp is its own) shows only by its abstract socket, which clients try
    # first: a display number taken there is taken here too.
    grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
    "$@" ":$n" &
    server_pid=$!
    for _ in $(seq 1 100); do
      kill -0 "$server_pid" 2>/dev/null || break
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        # What answers may be another run's server, started a moment before
        # ours, which then fails: the display is ours when its lock names ours.
        [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$server_pid" ] || break
        display=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
  done
  return 1
}
