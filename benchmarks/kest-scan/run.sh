#!/bin/sh
# kest-scan beside the simulated scanner over loopback, in an optimised build
# of its own: whether converting and saving keep pace with the transport.
# The simulator draws each page before it sends it and answers each command
# as a device would; that time is the device's, so the host is timed from
# the page's first byte of image data (the simulator's clock, the system
# clock) to the end of kest-scan, beside the time the simulator spends
# sending the data.
#  1. One 300 dpi A4 colour page (26 MB of raw rows) to BMP, best of RUNS.
#  2. A 20-page feeder job at 300 dpi colour: per page, when kest-scan said
#     it was converted (its progress lines, stamped as they come) against
#     when the next page's data had gone out, and the whole job from the
#     first byte to the end beside the sending span.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
#   RUNS       runs of the single page (default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
RUNS=${RUNS:-3}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target kest-scan kest-scansim -j2 >/dev/null
WORK=$(mktemp -d)
SIM_PID=
stop_sim() {
    if [ -n "$SIM_PID" ]; then
        kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
    fi
    SIM_PID=
}
trap 'stop_sim; rm -rf "$WORK"' EXIT INT TERM
. "$ROOT/benchmarks/bench-table.sh"

# start_sim SHEETS: a simulator with that many sheets in its feeder; sets PORT.
start_sim() {
    stop_sim
    : >"$WORK/sim.out"
    "$BUILD/simulators/kest-scansim" --port 0 --slp-port -1 --mdns-port -1 --report-times --sheets "$1" \
        >"$WORK/sim.out" &
    SIM_PID=$!
    i=0
    while ! grep -q 'scan port' "$WORK/sim.out" 2>/dev/null; do
        i=$((i + 1))
        [ "$i" -gt 100 ] && { echo "kest-scansim did not start" >&2; exit 1; }
        sleep 0.1
    done
    PORT=$(sed -n 's/.*scan port \([0-9]*\),.*/\1/p' "$WORK/sim.out")
}

# scan SOURCE: one job into $WORK/out, its progress lines stamped with the
# system time in $WORK/scan.log; prints the system time it ended.
scan() {
    rm -rf "$WORK/out"
    { "$BUILD/scandesk/cli/kest-scan" --model "Kest MF-312" --device "127.0.0.1:$PORT" --source "$1" \
        --mode colour --resolution 300 --area A4 --output "$WORK/out" 2>&1 >/dev/null ||
        echo "kest-scan failed"; } | perl -MTime::HiRes=time -ne '$| = 1; printf "%.6f %s", time, $_' >"$WORK/scan.log"
    if grep -q 'kest-scan failed' "$WORK/scan.log"; then
        tail -3 "$WORK/scan.log" >&2
        exit 1
    fi
    date +%s.%N
}

# When kest-scan had converted N page sides.
converted() {
    sed -n "s/^\([0-9.]*\) kest-scan: page sides converted: $1\$/\1/p" "$WORK/scan.log"
}

# "from to" of the data of page N of the last job.
sent() {
    grep "page $1 data sent" "$WORK/sim.out" | tail -1 | sed 's/.* from \([0-9.]*\) to \([0-9.]*\)$/\1 \2/'
}

start_sim 1
best=
i=0
while [ "$i" -lt "$RUNS" ]; do
    ended=$(scan flatbed)
    set -- $(sent 1)
    best=$(echo "$1 $2 $ended $best" | awk 'NF == 3 || ($3 - $1) / ($2 - $1) < $4 / $5 {
        print $3 - $1, $2 - $1; next } { print $4, $5 }')
    i=$((i + 1))
done
[ -f "$WORK/out/page-001.bmp" ] || { echo "kest-scan wrote no page" >&2; exit 1; }
set -- $best
echo "$1 $2" | awk '{
    printf "one 300 dpi colour A4 page (best of runs)      seconds\n"
    printf "kest-scan: first byte to the end of the job    %6.3f\n", $1
    printf "kest-scansim: sending the page data            %6.3f\n", $2
    printf "ratio (kest-scan / sending, aim 1.5)           %6.2f\n", $1 / $2
}'
bench_row "kest-scan 300 dpi colour A4, first byte to end / sim sending" "$1" "$2" - - 1.5

PAGES=20
start_sim "$PAGES"
ended=$(scan feeder)
[ -f "$WORK/out/page-$(printf %03d "$PAGES").bmp" ] || { echo "kest-scan lost feeder pages" >&2; exit 1; }
echo "20-page feeder job, 300 dpi colour: each page converted, in seconds after its last byte,"
echo "and whether before the next page's data had all arrived"
overlapped=0
n=1
while [ "$n" -le "$PAGES" ]; do
    done_at=$(converted "$n")
    [ -n "$done_at" ] || { echo "kest-scan did not report page $n converted" >&2; exit 1; }
    set -- $(sent "$n")
    if [ "$n" -lt "$PAGES" ]; then
        in_time=$(echo "$done_at $(sent $((n + 1)) | cut -d' ' -f2)" | awk '{ print ($1 <= $2) ? "yes" : "no" }')
        [ "$in_time" = yes ] && overlapped=$((overlapped + 1))
    else
        in_time="(the last page)"
    fi
    echo "$n $done_at $2 $in_time" | awk '{ printf "  page %2d  %+7.3f s  %s %s %s\n", $1, $2 - $3, $4, $5, $6 }'
    n=$((n + 1))
done
first=$(sent 1 | cut -d' ' -f1)
last=$(sent "$PAGES" | cut -d' ' -f2)
echo "$overlapped $first $last $ended" | awk -v p="$PAGES" '{
    printf "pages converted while the next one arrived: %d of %d\n", $1, p - 1
    printf "job: first byte to end %.3f s, first to last byte %.3f s, ratio %.2f (aim 1.1)\n",
        $4 - $2, $3 - $2, ($4 - $2) / ($3 - $2)
}'
bench_row "kest-scan $PAGES feeder pages, first byte to end / first to last byte" \
    "$(echo "$first $ended" | awk '{ print $2 - $1 }')" "$(echo "$first $last" | awk '{ print $2 - $1 }')" - - 1.1
