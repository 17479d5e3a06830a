#!/bin/sh
# kest-escl announces its scanner with DNS-SD: in a private network
# namespace (only its loopback, made multicast), with a D-Bus system bus and
# an Avahi daemon of its own, avahi-browse -rt _uscan._tcp lists the scanner
# with the TXT keys eSCL clients read. Skipped (77) where the namespace,
# D-Bus or Avahi cannot be had.
# Usage: escl_avahi_test.sh KEST_ESCL KEST_SCAN
set -u
escl=$1
scan=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in unshare ip dbus-daemon avahi-daemon avahi-browse; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ "$(id -u)" -eq 0 ] || skip "a network namespace and an Avahi daemon need root"
[ -e /run/avahi-daemon/pid ] && skip "an Avahi daemon runs already (its pid file is taken)"
unshare -n true 2>/dev/null || skip "no network namespace can be made here"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/avahi.conf" <<'CONF'
[server]
allow-interfaces=lo
use-ipv6=no
enable-dbus=yes
[publish]
publish-hinfo=no
publish-workstation=no
CONF
cat >"$work/inside.sh" <<'INSIDE'
set -u
work=$1 escl=$2 scan=$3
ip link set lo up && ip link set lo multicast on || { echo "SKIP: loopback cannot carry multicast"; exit 77; }
dbus-daemon --config-file=/usr/share/dbus-1/system.conf --address="unix:path=$work/bus" --nopidfile --fork \
    --print-pid >"$work/dbus.pid" || { echo "SKIP: no D-Bus system bus can start"; exit 77; }
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
avahi-daemon -f "$work/avahi.conf" --no-chroot --no-drop-root --no-rlimits >"$work/avahi.log" 2>&1 &
avahi=$!
KEST_SCAN_PROGRAM=$scan TMPDIR=$work "$escl" --config /dev/null --port 0 --scanner "Kest MF-318=127.0.0.1:9" \
    >"$work/escl.out" 2>"$work/escl.err" &
server=$!
status=1
i=0
while [ $i -lt 120 ]; do
    if avahi-browse -rtp _uscan._tcp >"$work/browse" 2>/dev/null && grep -q '^=.*Kest MF-318' "$work/browse"; then
        status=0
        break
    fi
    i=$((i + 1))
    sleep 0.5
done
kill "$server" "$avahi"
wait "$server"
server_status=$?
kill "$(cat "$work/dbus.pid")"
if [ $status -ne 0 ]; then
    echo "FAIL: avahi-browse does not list the scanner"; cat "$work/browse" "$work/escl.err" "$work/avahi.log"; exit 1
fi
line=$(grep '^=.*Kest MF-318' "$work/browse" | head -n 1)
port=$(cut -f2 "$work/escl.out" | head -n 1 | sed 's|http://[^:]*:\([0-9]*\)/.*|\1|')
for want in ";$port;" '"rs=kest-mf-318/eSCL"' '"duplex=T"' '"is=platen,adf"' '"cs=color,grayscale,binary"' \
    '"pdl=image/jpeg,image/png,application/pdf"' '"uuid=' '"representation='; do
    case $line in
        *"$want"*) ;;
        *) echo "FAIL: the record lacks $want: $line"; exit 1 ;;
    esac
done
[ $server_status -eq 0 ] || { echo "FAIL: kest-escl ended with $server_status"; cat "$work/escl.err"; exit 1; }
echo "1 passed, 0 failed"
INSIDE
timeout 300 unshare -n sh "$work/inside.sh" "$work" "$escl" "$scan"
