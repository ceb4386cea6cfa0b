# Shared by with-kwin.sh and with-mutter.sh, sourced: a runtime folder of
# the compositor's own with a session bus in it, and the end of everything
# started there when the script ends.

runtime="$(mktemp -d "/tmp/vantlume-$1-XXXXXX")"
chmod 700 "$runtime"
mkdir -p "$runtime/home"
bus="unix:path=$runtime/bus"
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
  done
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address="$bus" --nofork \
  >"$runtime/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -S "$runtime/bus" ] && break
  sleep 0.1
done

# Starts the compositor "$@" in the background with a clean environment and
# the variables in compositor_env; its pid in compositor_pid.
start_compositor() {
  env -i PATH="$PATH" HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus" \
    LANG=C.UTF-8 "${compositor_env[@]}" "$@" >"$runtime/compositor.log" 2>&1 &
  compositor_pid=$!
  pids+=($compositor_pid)
}

# Waits up to 30 s for the compositor's socket and its name $1 on the bus,
# then runs the rest of the arguments in the session and returns their status.
run_when_ready() {
  wait_until_ready "$1" || return 1
  shift
  run_in_session "$@"
}

# Waits up to 30 s for the compositor's socket and its name $1 on the bus;
# says what the compositor said and fails when they do not come.
wait_until_ready() {
  local name=$1 ready=""
  for _ in $(seq 1 300); do
    kill -0 "$compositor_pid" 2>/dev/null || break
    if [ -S "$runtime/wayland-0" ] && DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply \
      --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$name" \
      2>/dev/null | grep -q 'boolean true'; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "$(basename "$0"): the compositor did not start:" >&2
    cat "$runtime/compositor.log" >&2
    return 1
  fi
}

# Runs the arguments in the session and returns their status.
run_in_session() {
  unset DISPLAY QT_QPA_PLATFORM
  export WAYLAND_DISPLAY="$runtime/wayland-0" XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="$bus"
  export VANTLUME_COMPOSITOR_PID="$compositor_pid"
  "$@"
}
