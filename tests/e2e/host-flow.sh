# Shared by the flows of the screen-saver hosts that run the saver as a
# module (xscreensaver-flow.sh, screensaver-host-flow.sh); sourced, not run.
# A module reads the settings file at most: it must be left as it was.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Keeps the settings file SETTINGS as it is now, in the file COPY, for
# settings_left_alone.
keep_settings() {
  settings_kept=$1
  settings_copy=$2
  cp "$settings_kept" "$settings_copy"
  settings_stat=$(stat -c '%s %Y %y' "$settings_kept")
}

# The kept settings file is the same byte for byte, was not written again,
# and has nothing new beside it.
settings_left_alone() {
  local after extra
  cmp -s "$settings_copy" "$settings_kept" ||
    fail "the settings file changed: $(diff "$settings_copy" "$settings_kept" | tr '\n' ' ')"
  after=$(stat -c '%s %Y %y' "$settings_kept")
  [ "$after" = "$settings_stat" ] || fail "the settings file was written again: $settings_stat, now $after"
  extra=$(ls -A "$(dirname "$settings_kept")" | grep -vxF "$(basename "$settings_kept")")
  [ -z "$extra" ] || fail "files beside the settings file: $extra"
}

# The flow's status: 1 when a check failed.
flow_status() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    return 1
  fi
  echo "all checks passed"
}
