#!/bin/sh
# prepfilter's booklet and poster on a 50-page A4 document beside the peers
# that do the same job alone: pdftopdf's own booklet and pdfposter (2 x 2 A4
# sheets per page), in an optimised build of its own. The best of REPEAT runs
# counts; the ratio is prepfilter's time over the peer's.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
#   REPEAT     runs per command (default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
REPEAT=${REPEAT:-3}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target prepfilter kest_fixtures kest_ppds -j2 >/dev/null
FIX="$BUILD/tests/fixtures"
PREPFILTER="$BUILD/src/filters/prepfilter/prepfilter"
PDFTOPDF=$(sed -n 's/^#define KEST_PDFTOPDF "\(.*\)"$/\1/p' "$BUILD/generated/kest_paths_config.h")
GS=$(sed -n 's/^#define KEST_GS "\(.*\)"$/\1/p' "$BUILD/generated/kest_paths_config.h")
SCRIPT=$(sed -n 's/^#define KEST_PDFSCALE_PATH "\(.*\)"$/\1/p' "$BUILD/generated/kest_paths_config.h")

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
. "$ROOT/benchmarks/bench-table.sh"
DOC="$WORK/doc50.pdf"
qpdf --empty --pages "$FIX/long120.pdf" 1-50 -- "$DOC"

# prepfilter finds its tools below a staging root, as in the tests.
STAGE="$WORK/stage"
mkdir -p "$STAGE$(dirname "$SCRIPT")" "$STAGE$(dirname "$GS")" "$STAGE$(dirname "$PDFTOPDF")" "$WORK/tmp"
ln -s "$BUILD/scripts/pdfscale/pdfscale.sh" "$STAGE$SCRIPT"
ln -s "$GS" "$STAGE$GS"
ln -s "$PDFTOPDF" "$STAGE$PDFTOPDF"

# prepfilter OPTIONS: one job on the 50 pages, output discarded.
prepfilter() {
    PPD="$BUILD/ppd/generated/kest-lx3100.ppd" TMPDIR="$WORK/tmp" KEST_STAGING_ROOT="$STAGE" \
        CUPS_SERVER=127.0.0.1:9 "$PREPFILTER" 1 bench bench 1 "$1" "$DOC"
}
pdftopdf_booklet() {
    "$PDFTOPDF" 1 bench bench 1 "Booklet=True PageSize=A4" "$DOC"
}
pdfposter_2x2() {
    pdfposter -p 2x2a4 "$DOC" "$WORK/poster.pdf"
}

# best_of <command...>: the shortest wall time in seconds of REPEAT runs.
best_of() {
    best=""
    i=0
    while [ "$i" -lt "$REPEAT" ]; do
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s.%N)
        best=$(echo "$start $end ${best:-1e9}" | awk '{t = $2 - $1; print (t < $3) ? t : $3}')
        i=$((i + 1))
    done
    echo "$best"
}

report() { # report <what> <ours> <peer name> <peer>
    echo "$1 $2 $3 $4" | awk '{printf "%-8s prepfilter %7.2f s   %-16s %7.2f s   ratio %5.2f\n", $1, $2, $3, $4, $2 / $4}'
    bench_row "prepfilter $1, 50 pages / $3" "$2" "$4" - -
}

report booklet "$(best_of prepfilter "Booklet=True")" "pdftopdf" "$(best_of pdftopdf_booklet)"
report poster "$(best_of prepfilter "Poster=2")" "pdfposter" "$(best_of pdfposter_2x2)"
