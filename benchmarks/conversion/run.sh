#!/bin/sh
# A raw 600 dpi A4 colour page (4960 x 7016 pixels, 104 MB) converted to BMP
# by DataObj, beside a plain copy of the same bytes with cp, in an optimised
# build of its own. Best of RUNS runs each, wall clock and processor time
# (user + system: on a busy machine the wall clock mostly measures the wait
# for a processor); prints both and their ratios.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
#   RUNS       runs per side (default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
RUNS=${RUNS:-3}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target conversion_bench -j2 >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
. "$ROOT/benchmarks/bench-table.sh"
head -c $((4960 * 7016 * 3)) /dev/urandom >"$WORK/source.raw"

. "$ROOT/benchmarks/timing.sh"

copy=
ours=
i=0
while [ "$i" -lt "$RUNS" ]; do
    sync
    copy=$(best "$copy" "$(measure cp "$WORK/source.raw" "$WORK/copy.raw")")
    rm -f "$WORK/copy.raw"
    cp "$WORK/source.raw" "$WORK/page.dat"
    sync
    ours=$(best "$ours" "$(measure "$BUILD/benchmarks/conversion/conversion_bench" "$WORK/page.dat")")
    rm -f "$WORK/page.bmp"
    i=$((i + 1))
done
echo "$ours $copy" | awk '{
    printf "                       wall s   cpu s\n"
    printf "page to BMP (DataObj)  %6.3f  %6.3f\n", $1, $2
    printf "cp of the same bytes   %6.3f  %6.3f\n", $3, $4
    printf "ratio (ours / cp)      %6.2f  %6.2f\n", $1 / $3, ($4 > 0 ? $2 / $4 : 0)
}'
bench_row "scandesk raw colour page to BMP (DataObj) / cp (cpu)" "${ours#* }" "${copy#* }" - -
