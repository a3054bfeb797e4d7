#!/usr/bin/env bash
# A second start hands its URL and file to the running instance of the same
# container, which takes them: the URL is opened, the file is copied into the
# inbox (the original stays), a folder is refused.
#   steward-handover.sh PATH-TO-STEWARD
set -euo pipefail
steward=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export STEWARD_CONTAINER=$work/container
export LSAN_OPTIONS=${LSAN_OPTIONS:-detect_leaks=0}

# Polls until the command succeeds, for at most 60 s.
await() {
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  echo "gave up waiting for: $*" >&2
  return 1
}

"$steward" --headless --exit-after 120 >"$work/primary.log" 2>&1 &
pid=$!
await test -S "$work/container/tmp/instance.socket"

printf '%%PDF-1.4 handed over\n' >"$work/report.pdf"
mkdir "$work/album"
"$steward" "wexmoor://scan" | grep -q "handed over to the running instance"
(cd "$work" && "$steward" report.pdf album) | grep -q "handed over to the running instance"

await grep -q 'Steward: opening wexmoor://scan' "$work/primary.log"
await grep -q 'cannot open ".*/album": it is not a file' "$work/primary.log"
found() { find "$work/container/tmp/DQ-Inbox" -name report.pdf -path '*DQ-Inbox/*/report.pdf' | grep -q .; }
await found
test -f "$work/report.pdf"
kill -0 "$pid"
echo "1 passed, 0 failed"
