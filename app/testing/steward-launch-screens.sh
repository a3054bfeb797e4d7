#!/usr/bin/env bash
# The launch sequence as the window shows it on the demo printer: a first
# launch shows the set-up's welcome page; a later one (the first-launch record set)
# goes straight to the home screen with its device panel.
#   steward-launch-screens.sh PATH-TO-STEWARD
set -euo pipefail
steward=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each run ends once the demo printer's status and the screens are reported.
run() {
  STEWARD_CONTAINER=$1 "$steward" --headless --exit-after 60 >"$work/out.log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    if grep -q '^Steward: \(first launch\|home screen\)' "$work/out.log"; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  cat "$work/out.log"
}

first=$(run "$work/first")
echo "$first"
grep -q '^Steward: first launch, showing MPMOOBEWelcomeViewController$' <<<"$first" \
  || { echo "FAIL: the first launch does not show the welcome page" >&2; exit 1; }

mkdir -p "$work/later/Library/Preferences"
cp "$(dirname "$0")/later-launch-preferences.plist" "$work/later/Library/Preferences/com.steward.app.plist"
later=$(run "$work/later")
echo "$later"
grep -q '^Steward: home screen MP\(iPhone\|iPad\)HomeScreenViewController, device panel MPDeviceInfoViewController, on "Demo Printer"$' <<<"$later" \
  || { echo "FAIL: a later launch does not reach the home screen on the demo printer" >&2; exit 1; }
