#!/bin/sh
# Types into the demo's notes screen in a real window on a private X server,
# as a person would: a dead key and a compose sequence through GTK's input
# method, a selection with Shift and the arrows, copy, and paste into the
# title field. Each edit the demo prints is awaited, never slept for.
# Usage: typing-under-xvfb.sh STEWARD_UI_DEMO. Exits 77 (skipped) without
# Xvfb or xdotool.
set -u
demo="$1"
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
    echo "Xvfb or xdotool is not installed: skipped"
    exit 77
fi
work=$(mktemp -d)
xvfb_pid=""
demo_pid=""
finish() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null && wait "$demo_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# Waits up to 30 s for a line in the demo's output.
await() {
    tries=0
    until grep -qxF "$1" "$work/out"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ]; then
            echo "never printed: $1"
            echo "--- demo output"; cat "$work/out"; cat "$work/err"
            exit 1
        fi
        sleep 0.1
    done
}

# The server writes its display number when it is ready.
Xvfb -displayfd 3 -screen 0 400x700x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
tries=0
until [ -s "$work/display" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 300 ] && { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.1
done
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY
export GDK_BACKEND=x11 LANG=C.UTF-8 LC_ALL=C.UTF-8

"$demo" --notes >"$work/out" 2>"$work/err" &
demo_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Steward$' | head -n1)
xdotool windowfocus --sync "$window"

# The text view (its text starts 17 points in and 82 down), then typing.
xdotool mousemove --window "$window" 100 150 click 1
xdotool type --delay 20 "Jam"
await "notes: Jam"
# Keys missing from the keymap are mapped by xdotool on the fly: a pause
# between them lets the program see each new mapping before its key.
xdotool key --delay 150 dead_acute e
await "notes: Jamé"
xdotool key --delay 150 Multi_key apostrophe a
await "notes: Jaméá"
# Select the two composed letters, copy them, paste them into the title.
xdotool key shift+Left shift+Left ctrl+c
xdotool mousemove --window "$window" 100 47 click 1
xdotool key ctrl+v
await "title: éá"
echo "typed, composed, selected, copied and pasted in a real window"
