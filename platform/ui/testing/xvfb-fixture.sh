#!/bin/sh
# A private X server for the web engine's tests, shared by every test of
# the run as a CTest fixture.
#   xvfb-fixture.sh start DIR   starts Xvfb, writes DIR/display (":N") and DIR/xvfb.pid
#   xvfb-fixture.sh stop DIR    stops it
set -eu
action=$1
dir=$2
mkdir -p "$dir"
case "$action" in
start)
    if [ -f "$dir/xvfb.pid" ] && kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null; then
        kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    fi
    rm -f "$dir/display" "$dir/display.raw" "$dir/xvfb.pid"
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed (package xvfb)" >&2; exit 1; }
    # Xvfb picks a free display and writes its number to descriptor 3 once
    # it accepts clients. Its output goes to a file so that CTest does not
    # wait for it.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$dir/display.raw" >"$dir/xvfb.log" 2>&1 </dev/null &
    echo $! >"$dir/xvfb.pid"
    tries=0
    while [ ! -s "$dir/display.raw" ]; do
        if ! kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null; then
            echo "Xvfb ended:" >&2; cat "$dir/xvfb.log" >&2; exit 1
        fi
        tries=$((tries + 1))
        if [ $tries -gt 1200 ]; then echo "Xvfb did not come up" >&2; exit 1; fi
        sleep 0.05
    done
    echo ":$(tr -d '\n' <"$dir/display.raw")" >"$dir/display"
    echo "Xvfb on $(cat "$dir/display")"
    ;;
stop)
    if [ -f "$dir/xvfb.pid" ]; then
        kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
        rm -f "$dir/xvfb.pid" "$dir/display" "$dir/display.raw"
    fi
    ;;
esac
