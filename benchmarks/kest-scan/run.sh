#!/bin/sh
# One 600 dpi A4 colour page (about 104 MB of raw rows) scanned by kest-scan
# from the simulated scanner over loopback and written as BMP, beside the
# time the simulator itself spends sending the page's data, in an optimised
# build of its own. Best of RUNS runs. kest-scan's wall clock includes the
# simulator drawing the page before it sends; its processor time (user +
# system, all threads) is the host's own work: reading, treating the rows,
# converting and writing. The ratios show whether the host holds the job up.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
#   RUNS       runs (default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
RUNS=${RUNS:-3}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target kest-scan kest-scansim -j2 >/dev/null
WORK=$(mktemp -d)
SIM_PID=
cleanup() {
    [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

"$BUILD/simulators/kest-scansim" --port 0 --slp-port -1 --mdns-port -1 --report-times >"$WORK/sim.out" &
SIM_PID=$!
i=0
while ! grep -q 'scan port' "$WORK/sim.out" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -gt 100 ] && { echo "kest-scansim did not start" >&2; exit 1; }
    sleep 0.1
done
PORT=$(sed -n 's/.*scan port \([0-9]*\),.*/\1/p' "$WORK/sim.out")

scan=
send=
i=0
while [ "$i" -lt "$RUNS" ]; do
    rm -rf "$WORK/out"
    /usr/bin/time -f '%e %U %S' -o "$WORK/time" "$BUILD/scandesk/cli/kest-scan" --model "Kest MF-312" \
        --device "127.0.0.1:$PORT" --mode colour --resolution 600 --area A4 --output "$WORK/out" 2>/dev/null
    t_scan=$(awk '{ print $1, $2 + $3 }' "$WORK/time")
    t_send=$(grep 'job sent' "$WORK/sim.out" | tail -1 | sed 's/.* in \([0-9.]*\) s$/\1/')
    scan=$(echo "$t_scan $scan" | awk 'NF == 2 || $1 + $2 < $3 + $4 { print $1, $2; next } { print $3, $4 }')
    send=$(echo "$t_send $send" | awk '{ print (NF == 1 || $1 < $2) ? $1 : $2 }')
    i=$((i + 1))
done
[ -f "$WORK/out/page-001.bmp" ] || { echo "kest-scan wrote no page" >&2; exit 1; }
echo "$scan $send" | awk '{
    printf "                                        wall s   cpu s\n"
    printf "kest-scan: page scanned to BMP          %6.3f  %6.3f\n", $1, $2
    printf "kest-scansim: sending the page data     %6.3f\n", $3
    printf "ratio (kest-scan / sending)             %6.2f  %6.2f\n", $1 / $3, $2 / $3
}'
