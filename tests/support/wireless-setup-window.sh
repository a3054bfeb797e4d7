#!/usr/bin/env bash
# Test equipment, not a feature: the wireless set-up in the application's
# window, walked by hand. In one private namespace (netns-avahi.sh: its own
# network, system bus and avahi-daemon) it starts python3-dbusmock's
# NetworkManager with a Wi-Fi device whose access point is "HomeNet", the
# simulated set-up printer (steward-wireless-setup-printer: it sees
# "HomeNet" with the pass phrase "correct horse") and the application in
# a window ($DISPLAY, or Xvfb of your own). Ask for
# a new printer on the home screen, then switch the phone's network from
# another terminal:
#   tests/support/wireless-setup-window.sh [--state DIR] [--steward PATH]
#       [--printer PATH] [STEWARD-ARGS...]
#   tests/support/wireless-setup-window.sh [--state DIR] switch SSID|none
# "switch VQ-Setup-Steward" (any "VQ-Setup-..." name) joins the printer's
# set-up network, where the printer is announced; "switch HomeNet" (any
# other name; "none" leaves Wi-Fi) leaves it: a printer that has joined
# HomeNet is then announced at its home address, else no longer seen. A
# switch returns once the printer's announcement and NetworkManager's
# access point have changed.
# The state folder (default ${TMPDIR:-/tmp}/steward-wireless-window) holds
# the bus address and the logs (networkmanager.log, printer.log). Ending
# the application ends everything; SIGTERM or SIGINT ends the application.
# Exits 77 where the namespace cannot be made (not root), saying why.
set -u

self=$(readlink -f "$0")
root=$(cd "$(dirname "$self")/../.." && pwd)
state=${TMPDIR:-/tmp}/steward-wireless-window
steward=
printer=
inner=0
while [ $# -gt 0 ]; do
  case "$1" in
    --state) state=$2; shift 2 ;;
    --steward) steward=$2; shift 2 ;;
    --printer) printer=$2; shift 2 ;;
    --inner) inner=1; shift ;;
    *) break ;;
  esac
done

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds or the
# deadline passes.
wait_until() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# A call to the stand-in NetworkManager's control interface; prints gdbus's reply.
mock() {
  local object=$1 method=$2; shift 2
  gdbus call --system --dest org.freedesktop.NetworkManager --object-path "$object" \
    --method "org.freedesktop.DBus.Mock.$method" "$@"
}
object_path() { sed -n "s/^('\(\/[^']*\)',)\$/\1/p"; }
wireless=org.freedesktop.NetworkManager.Device.Wireless
# Debian's Python, which python3-dbusmock is installed for.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

# --- switch SSID: from outside, over the namespace's system bus.
if [ "${1:-}" = switch ]; then
  ssid=${2:-}
  if [ -z "$ssid" ] || [ $# -ne 2 ]; then echo "usage: $0 [--state DIR] switch SSID|none" >&2; exit 2; fi
  if [ ! -s "$state/bus" ] || [ ! -s "$state/device" ] || [ ! -s "$state/printer.pid" ]; then echo "wireless-setup-window: nothing runs with the state folder $state" >&2; exit 1; fi
  DBUS_SYSTEM_BUS_ADDRESS=$(cat "$state/bus"); export DBUS_SYSTEM_BUS_ADDRESS
  device=$(cat "$state/device")
  # What the phone can see follows its network: the printer is announced
  # on its set-up network while the phone is there; one that has joined
  # HomeNet moves to its home address once the phone leaves.
  case "$ssid" in VQ-Setup-*) signal=USR1 ;; *) signal=USR2 ;; esac
  before=$(wc -l 2>/dev/null <"$state/printer.moves" || echo 0)
  kill -"$signal" "$(cat "$state/printer.pid")" || exit 1
  answered() { [ "$(wc -l 2>/dev/null <"$state/printer.moves" || echo 0)" -gt "$before" ]; }
  wait_until 120 answered || { echo "wireless-setup-window: the printer did not answer" >&2; exit 1; }
  echo "printer seen: $(tail -n 1 "$state/printer.moves")"
  if [ "$ssid" = none ]; then
    path=/
  else
    key=$(printf '%s' "$ssid" | od -An -tx1 | tr -d ' \n')
    path=$(cat "$state/ap-$key" 2>/dev/null)
    if [ -z "$path" ]; then
      n=$(ls "$state" | grep -c '^ap-')
      mac=$(printf '02:00:5E:10:01:%02X' $((n + 1)))
      path=$(mock /org/freedesktop/NetworkManager AddAccessPoint "$device" "ap_$n" "$ssid" "$mac" 2 2437 54000 70 1 | object_path)
      [ -n "$path" ] || { echo "wireless-setup-window: NetworkManager took no access point" >&2; exit 1; }
      echo "$path" >"$state/ap-$key"
    fi
  fi
  mock /org/freedesktop/NetworkManager SetProperty "$device" "$wireless" ActiveAccessPoint "<objectpath '$path'>" >/dev/null || exit 1
  echo "Wi-Fi: $ssid"
  exit 0
fi

# --- Outside: the namespace is made by netns-avahi.sh.
if [ $inner -eq 0 ]; then
  [ -n "$steward" ] || for flavour in debug release; do
    [ -x "$root/build/$flavour/app/steward" ] && { steward=$root/build/$flavour/app/steward; break; }
  done
  [ -n "$printer" ] || for flavour in debug release; do
    [ -x "$root/build/$flavour/tests/support/steward-wireless-setup-printer" ] && { printer=$root/build/$flavour/tests/support/steward-wireless-setup-printer; break; }
  done
  if [ ! -x "$steward" ] || [ ! -x "$printer" ]; then
    echo "wireless-setup-window: build first (bash scripts/build debug), or give --steward and --printer" >&2
    exit 1
  fi
  if ! "$python" -c 'import dbusmock' 2>/dev/null; then echo "wireless-setup-window: python3-dbusmock is not installed" >&2; exit 77; fi
  mkdir -p "$state"
  rm -f "$state"/bus "$state"/device "$state"/ap-* "$state"/inner.pid "$state"/printer.pid "$state"/printer.moves
  "$root/tests/support/netns-avahi.sh" bash "$self" --inner --state "$state" --steward "$(readlink -f "$steward")" \
    --printer "$(readlink -f "$printer")" "$@" &
  child=$!
  # The namespace's shell waits for its command in the foreground: the
  # stop goes to the inner script, which ends the application.
  forward() { [ -s "$state/inner.pid" ] && kill -TERM "$(cat "$state/inner.pid")" 2>/dev/null; }
  trap forward TERM INT
  while :; do
    wait "$child"
    status=$?
    kill -0 "$child" 2>/dev/null || break
  done
  exit $status
fi

# --- Inside the namespace.
if [ -n "${STEWARD_DNSSD_SKIP:-}" ]; then echo "wireless-setup-window: $STEWARD_DNSSD_SKIP" >&2; exit 77; fi
echo $$ >"$state/inner.pid"
nm= printer_pid= app= stopping=0
cleanup() {
  for pid in $app $printer_pid $nm; do kill -TERM "$pid" 2>/dev/null; done
  for pid in $app $printer_pid $nm; do wait "$pid" 2>/dev/null; done
  rm -f "$state/bus" "$state/device" "$state/inner.pid" "$state/printer.pid"
}
trap cleanup EXIT
trap 'stopping=1; [ -n "$app" ] && kill -TERM "$app" 2>/dev/null' TERM INT

"$python" -m dbusmock --system --template networkmanager >"$state/networkmanager.log" 2>&1 &
nm=$!
nm_on_bus() {
  gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.NetworkManager 2>/dev/null | grep -q true
}
wait_until 60 nm_on_bus || { echo "wireless-setup-window: NetworkManager's stand-in did not start" >&2; cat "$state/networkmanager.log" >&2; exit 1; }
# The phone's Wi-Fi is the namespace's veth end avahi-daemon runs on.
device=$(mock /org/freedesktop/NetworkManager AddWiFiDevice mock_wlan stw0 100 | object_path)
home=$(mock /org/freedesktop/NetworkManager AddAccessPoint "$device" ap_home HomeNet 02:00:5E:10:00:02 2 2412 54000 60 1 | object_path)
setup=$(mock /org/freedesktop/NetworkManager AddAccessPoint "$device" ap_setup VQ-Setup-Steward 02:00:5E:10:00:01 2 2437 54000 80 0 | object_path)
if [ -z "$device" ] || [ -z "$home" ] || [ -z "$setup" ]; then echo "wireless-setup-window: NetworkManager took no Wi-Fi device" >&2; exit 1; fi
mock "$device" AddProperty "$wireless" ActiveAccessPoint "<objectpath '$home'>" >/dev/null || exit 1
printf '%s\n' "$home" >"$state/ap-$(printf HomeNet | od -An -tx1 | tr -d ' \n')"
printf '%s\n' "$setup" >"$state/ap-$(printf VQ-Setup-Steward | od -An -tx1 | tr -d ' \n')"

"$printer" --moves="$state/printer.moves" >"$state/printer.log" 2>&1 &
printer_pid=$!
printer_ready() { grep -q "wireless-setup-printer: ready" "$state/printer.log" 2>/dev/null || ! kill -0 "$printer_pid" 2>/dev/null; }
wait_until 120 printer_ready
if ! grep -q "wireless-setup-printer: ready" "$state/printer.log"; then
  echo "wireless-setup-printer did not start:" >&2; cat "$state/printer.log" >&2; exit 1
fi
echo "$printer_pid" >"$state/printer.pid"
echo "$device" >"$state/device"
echo "$DBUS_SYSTEM_BUS_ADDRESS" >"$state/bus"
echo "wireless-setup-window: ready; Wi-Fi: HomeNet. Switch with: $self --state $state switch VQ-Setup-Steward (and back: switch HomeNet)"

[ $stopping -eq 0 ] || exit 0
"$steward" "$@" &
app=$!
while :; do
  wait "$app"
  status=$?
  kill -0 "$app" 2>/dev/null || break
done
app=
exit $status
