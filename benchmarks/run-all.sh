#!/bin/sh
# Runs every benchmark of the tree in one optimised build (no sanitizers)
# and prints one table: the work, our time, the peer's time, their ratio
# (ours / peer: below 1 ours is faster) and both peak memories, each with
# the aim the row is held to and whether it is met. The benchmarks' own
# reports go to a log whose name is printed first.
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
# A row meets its aims when its time ratio and its peak (as a ratio to the
# peer's, or in MiB where the aim says MiB) are within them; rows without an
# aim show "-".
awk -F '\t' '
function mib(kib) { return kib == "-" ? "-" : sprintf("%.1f", kib / 1024) }
function peak_ok(aim,    bound) {
    if (aim == "-" || aim == "") return -1
    if ($4 == "-") return 0
    if (aim ~ /MiB$/) { bound = aim; sub(/MiB$/, "", bound); return $4 / 1024 <= bound + 0 }
    return $5 != "-" && $5 + 0 > 0 && $4 / $5 <= aim + 0
}
BEGIN {
    printf "%-64s %9s %9s %7s %6s %9s %9s %7s  %s\n", "work (ours / peer)", "ours_s", "peer_s", "ratio", "aim",
        "ours_MiB", "peer_MiB", "aim", "met"
}
{
    ratio = ($3 == "-" || $3 + 0 == 0) ? "-" : sprintf("%.2f", $2 / $3)
    time_aim = NF >= 6 ? $6 : "-"
    peak_aim = NF >= 7 ? $7 : "-"
    met = "-"
    if (time_aim != "-") met = ratio != "-" && ratio + 0 <= time_aim + 0 ? "yes" : "NO"
    p = peak_ok(peak_aim)
    if (p >= 0) met = (met == "NO" || p == 0) ? "NO" : "yes"
    if (met == "yes") ++met_rows
    if (met == "NO") ++missed_rows
    printf "%-64s %9s %9s %7s %6s %9s %9s %7s  %s\n", $1, $2, $3, ratio, time_aim, mib($4), mib($5), peak_aim, met
}
END { printf "aims met: %d of %d rows with an aim\n", met_rows, met_rows + missed_rows }' "$BENCH_TABLE"
exit $status
