#!/usr/bin/env bash
# The program ends cleanly (exit status 0, no sanitizer report) however it is
# ended: by SIGTERM or by its own --exit-after timer, on the agreements of a
# first launch and on the home screen of a later one, on both idioms. Each run
# is ended only once it has reported its screens on the demo printer, so the
# home screen's status observers are subscribed when the teardown comes.
#   steward-exit.sh PATH-TO-STEWARD
set -uo pipefail
steward=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A container whose first launch is behind it.
later_container() {
  mkdir -p "$1/Library/Preferences"
  cp "$(dirname "$0")/later-launch-preferences.plist" "$1/Library/Preferences/com.steward.app.plist"
}

# run NAME LAUNCH(first|later) IDIOM WAY(term|timer)
run() {
  local name=$1 launch=$2 idiom=$3 way=$4
  local container="$work/$name" log="$work/$name.log"
  mkdir -p "$container"
  [ "$launch" = later ] && later_container "$container"
  local args=(--headless "--idiom=$idiom")
  # The timer run ends by itself; the deadline only bounds a run that
  # never gets ready.
  if [ "$way" = timer ]; then args+=(--exit-after 30); else args+=(--exit-after 600); fi
  STEWARD_CONTAINER=$container "$steward" "${args[@]}" >"$log" 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null && ! grep -q '^Steward: \(first launch\|home screen\)' "$log"; do
    sleep 0.1
  done
  if ! grep -q '^Steward: \(first launch\|home screen\)' "$log"; then
    echo "FAIL $name: ended before it reported its screens"
    cat "$log"
    failures=$((failures + 1))
    wait "$pid"
    return
  fi
  [ "$way" = term ] && kill -TERM "$pid"
  wait "$pid"
  local status=$?
  if [ "$status" -ne 0 ] || grep -q 'ERROR: \(Address\|Leak\)Sanitizer\|runtime error:' "$log"; then
    echo "FAIL $name: exit status $status"
    cat "$log"
    failures=$((failures + 1))
  else
    echo "ok $name: $(grep -m1 '^Steward: \(first launch\|home screen\)' "$log")"
  fi
}

run later-phone-term later phone term
run later-pad-term later pad term
run later-phone-timer later phone timer
run first-phone-term first phone term
run first-pad-timer first pad timer
exit $((failures > 0))
