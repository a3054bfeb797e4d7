#!/usr/bin/env bash
# A second start hands its URL and file to the running instance of the same
# container, which takes them: the URL is opened, the file is copied into the
# inbox (the original stays), a folder is refused. Files named by "file:"
# URLs (at launch and handed over) are copied too: every original is still
# in place and unchanged after later files were opened.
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

mkdir "$work/expected"
printf '%%PDF-1.4 thesis\n' >"$work/my thesis.pdf"
printf '%%PDF-1.4 handed over\n' >"$work/report.pdf"
printf '%%PDF-1.4 second copy\n' >"$work/second copy.pdf"
cp "$work/my thesis.pdf" "$work/report.pdf" "$work/second copy.pdf" "$work/expected/"
mkdir "$work/album"
found() { find "$work/container/tmp/DQ-Inbox" -path "*DQ-Inbox/*/$1" 2>/dev/null | grep -q .; }

# A later launch (the first-launch record set): during a first launch's
# set-up the application refuses incoming files and URLs as busy.
mkdir -p "$work/container/Library/Preferences"
cp "$(dirname "$0")/later-launch-preferences.plist" "$work/container/Library/Preferences/com.steward.app.plist"
"$steward" --headless --exit-after 120 "file://$work/my%20thesis.pdf" >"$work/primary.log" 2>&1 &
pid=$!
await test -S "$work/container/tmp/instance.socket"
await found "my thesis.pdf"

"$steward" "wexmoor://scan" | grep -q "handed over to the running instance"
(cd "$work" && "$steward" report.pdf album) | grep -q "handed over to the running instance"

await grep -q 'Steward: opening wexmoor://scan' "$work/primary.log"
await grep -q 'cannot open ".*/album": it is not a file' "$work/primary.log"
await found report.pdf
"$steward" "file://$work/second%20copy.pdf" | grep -q "handed over to the running instance"
await found "second copy.pdf"
for name in "my thesis.pdf" report.pdf "second copy.pdf"; do
  cmp "$work/expected/$name" "$work/$name"
done
kill -0 "$pid"
echo "1 passed, 0 failed"
