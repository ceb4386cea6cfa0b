# What the idle watcher's end-to-end tests share, sourced by them once
# $work, $desktop, $interface, pids and move_pointer are set: the cleanup,
# the clock, saying and failing, clients on pipes, pointer moves, and
# waiting for the watcher's saver (in $watcher) to come, or not, and go.

. "$(dirname "${BASH_SOURCE[0]}")/../../e2e/find-window.sh"

# At the end, whatever the test started: its clients, the watcher and its
# saver (a stopped watcher woken first).
cleanup() {
  local p left
  left="$(pgrep -f "^$work/" 2>/dev/null) ${watcher:+$(pgrep -P "$watcher")} $watcher ${pids[*]}"
  for p in $left; do
    kill -CONT "$p" 2>/dev/null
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
  # Emptied here, not only by the background job's redirection, which may
  # come after the first look: an earlier watcher's line is no answer.
  : >"$work/watcher.out"
  : >"$work/watcher.err"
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
