#!/bin/sh
# PCL XL encoder on 600 dpi A4 pages (a text page and a photo page, grey and
# RGB): raster MB/s consumed and bytes written, beside the size of
# Ghostscript's own PCL XL output (pxlmono / pxlcolor) for the same page.
# The encoder runs in an optimised build of its own; the best of REPEAT runs
# counts.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
#   REPEAT     timed runs per page (default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
REPEAT=${REPEAT:-3}
# The benchmark is built on the encoder's test support.
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF -DKEST_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" --target pclxl_bench kest_fixtures -j2 >/dev/null
FIX="$BUILD/tests/fixtures"
BENCH="$BUILD/benchmarks/pclxl/pclxl_bench"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
. "$ROOT/benchmarks/bench-table.sh"

printf '%-10s %-5s %10s %10s %12s %12s %9s\n' page mode raster_MB ours_MB/s ours_bytes gs_bytes ours/gs
for item in text.pdf:1 photo.pdf:1; do
    pdf=${item%%:*}
    page=${item#*:}
    for mode in grey rgb; do
        set -- $("$BENCH" "$FIX/$pdf" "$page" "$mode" $((REPEAT + 1)))
        raster=$1 ours=$2 rate=$4 seconds=$3
        device=pxlmono
        [ "$mode" = rgb ] && device=pxlcolor
        gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=$device -r600 -dFirstPage="$page" -dLastPage="$page" \
            -sOutputFile="$TMP/gs.pxl" "$FIX/$pdf"
        theirs=$(stat -c %s "$TMP/gs.pxl")
        printf '%-10s %-5s %10.1f %10s %12s %12s %9s\n' "$pdf" "$mode" \
            "$(echo "$raster" | awk '{print $1 / 1e6}')" "$rate" "$ours" "$theirs" \
            "$(echo "$ours $theirs" | awk '{printf "%.2f", $1 / $2}')"
        bench_row "PCL XL encoder $pdf p$page $mode (gs: bytes only)" "$seconds" - - -
    done
done
