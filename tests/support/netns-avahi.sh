#!/usr/bin/env bash
# Runs a command next to a private service-discovery daemon:
#   tests/support/netns-avahi.sh COMMAND [ARGS...]
# Makes a network namespace of its own with a veth pair inside it (both ends
# in the namespace, nothing touches the host's network), a private mount
# namespace with tmpfs over /run/avahi-daemon and /run/dbus, a dbus-daemon
# with a system-bus configuration of its own, and avahi-daemon allowed only
# on the veth end. A second veth pair (address 10.213.8.1 on stw2, where
# the daemon does not run) stands for another network of the same machine:
# a printer that moves there is announced there by its own address record.
# The command runs inside with DBUS_SYSTEM_BUS_ADDRESS set
# and STEWARD_DNSSD_FIXTURE=1. Everything is stopped and removed at exit.
#
# When the machine forbids namespaces (not root, no ip/avahi/dbus), the
# command still runs, with STEWARD_DNSSD_SKIP set to the reason, so that
# the test can report why it skipped.
set -u

ARGV=("$@")
run_skipped() { STEWARD_DNSSD_SKIP="$1" exec "${ARGV[@]}"; }

if [ "$(id -u)" -ne 0 ]; then run_skipped "service-discovery tests need root for network namespaces"; fi
for tool in ip unshare dbus-daemon avahi-daemon avahi-publish-service; do
  command -v "$tool" >/dev/null 2>&1 || run_skipped "$tool is not installed"
done

if [ "${STEWARD_NETNS_INNER:-}" != "1" ]; then
  # Namespaces left by a run that was killed outright (its shell is gone):
  # stop what runs in them and remove them.
  for stale in $(ip netns list 2>/dev/null | awk '{print $1}' | grep '^stw-dnssd-'); do
    owner=${stale#stw-dnssd-}; owner=${owner%%-*}
    if ! kill -0 "$owner" 2>/dev/null; then
      ip netns pids "$stale" 2>/dev/null | xargs -r kill -9 2>/dev/null
      ip netns del "$stale" 2>/dev/null
    fi
  done
  ns="stw-dnssd-$$-$RANDOM"
  if ! ip netns add "$ns" 2>/dev/null; then run_skipped "network namespaces are not allowed here"; fi
  cleanup() { ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null; ip netns del "$ns" 2>/dev/null; }
  trap cleanup EXIT INT TERM
  STEWARD_NETNS_INNER=1 STEWARD_NETNS_NAME="$ns" \
    ip netns exec "$ns" unshare -m --propagation private bash "$0" "$@"
  status=$?
  exit $status
fi

# Inside the namespaces.
dir=$(mktemp -d /tmp/stw-dnssd-XXXXXX)
pids=()
# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds or the
# deadline passes. The limits are generous; they only matter when a daemon
# never gets ready, and a busy machine can be slow to start one.
wait_until() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
all_gone() {
  local pid
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && return 1; done
  return 0
}
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait_until 10 all_gone
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM

ip link set lo up
ip link add stw0 type veth peer name stw1
ip link set stw0 multicast on
ip addr add 10.213.7.1/24 dev stw0
ip link set stw0 up
ip link set stw1 up
ip link add stw2 type veth peer name stw3
ip addr add 10.213.8.1/24 dev stw2
ip link set stw2 up
ip link set stw3 up

mount -t tmpfs tmpfs /run/avahi-daemon 2>/dev/null || { mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon; }
mkdir -p /run/dbus && mount -t tmpfs tmpfs /run/dbus

cat > "$dir/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$dir/system.conf" --nofork --nopidfile >"$dir/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket"
bus_ready() { [ -S "$dir/system_bus_socket" ] || ! kill -0 "${pids[0]}" 2>/dev/null; }
wait_until 60 bus_ready

cat > "$dir/avahi-daemon.conf" <<CONF
[server]
host-name=steward-test
domain-name=local
use-ipv4=yes
use-ipv6=yes
allow-interfaces=stw0
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
CONF
avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$dir/avahi-daemon.conf" >"$dir/avahi.log" 2>&1 &
pids+=($!)
avahi_ready() { grep -q "Server startup complete" "$dir/avahi.log" 2>/dev/null; }
avahi_ended() { avahi_ready || ! kill -0 "${pids[1]}" 2>/dev/null; }
wait_until 60 avahi_ended
if ! avahi_ready; then
  echo "netns-avahi: avahi-daemon did not start:" >&2
  cat "$dir/avahi.log" "$dir/dbus.log" >&2
  export STEWARD_DNSSD_SKIP="avahi-daemon did not start in the namespace"
fi

export STEWARD_DNSSD_FIXTURE=1
"$@"
exit $?
