#!/bin/sh
# Runs every benchmark of the tree in one optimised build (no sanitizers)
# and prints one table: the work, our time, the peer's time, their ratio
# (ours / peer: below 1 ours is faster) and both peak memories. The
# benchmarks' own reports go to a log whose name is printed first.
# Times are wall seconds unless a row says otherwise; on a shared machine
# compare ratios of runs made back to back.
#   BUILD_DIR  build folder (default: build-bench in the checkout)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
BENCH_TABLE=$(mktemp)
LOG=$(mktemp --suffix=.log)
export BENCH_TABLE
trap 'rm -f "$BENCH_TABLE"' EXIT INT TERM
echo "benchmark reports: $LOG" >&2
status=0
for script in "$ROOT"/benchmarks/*/run*.sh; do
    echo "running ${script#"$ROOT"/}" >&2
    { echo "== $script"; sh "$script"; } >>"$LOG" 2>&1 || {
        echo "failed: $script (see $LOG)" >&2
        status=1
    }
done
awk -F '\t' '
function mib(kib) { return kib == "-" ? "-" : sprintf("%.1f", kib / 1024) }
BEGIN { printf "%-64s %9s %9s %7s %9s %9s\n", "work (ours / peer)", "ours_s", "peer_s", "ratio", "ours_MiB", "peer_MiB" }
{
    ratio = ($3 == "-" || $3 + 0 == 0) ? "-" : sprintf("%.2f", $2 / $3)
    printf "%-64s %9s %9s %7s %9s %9s\n", $1, $2, $3, ratio, mib($4), mib($5)
}' "$BENCH_TABLE"
exit $status
