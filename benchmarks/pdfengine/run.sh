#!/bin/sh
# Rendering speed of the engine layer beside MuPDF's own `mutool draw` and
# poppler's `pdftoppm` on the same pages of the shared fixture PDFs at 600 dpi,
# grey and RGB, in an optimised build of its own. Every command renders the
# same pages; the best of REPEAT runs counts. The engine and mutool render
# without writing files; pdftoppm writes its pages to /dev/null.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
#   REPEAT     runs per command (default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
REPEAT=${REPEAT:-3}
DPI=600
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target kestpdf_bench kest_fixtures -j2 >/dev/null
FIX="$BUILD/tests/fixtures"
BENCH="$BUILD/benchmarks/pdfengine/kestpdf_bench"

# best_of <command...>: prints the shortest wall time in seconds of REPEAT runs.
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

ratio() { echo "$1 $2" | awk '{printf "%.2f", $1 / $2}'; }

printf '%-20s %-5s %8s %8s %8s %8s %13s %15s\n' document mode engine gdi-call mutool pdftoppm engine/mutool engine/pdftoppm
for spec in long120.pdf:1:20 mixed.pdf:1:5 vector.pdf:1:2 photo.pdf:1:1; do
    pdf=${spec%%:*}
    range=${spec#*:}
    first=${range%%:*}
    last=${range##*:}
    for mode in grey rgb; do
        if [ "$mode" = grey ]; then mu=gray; pp=-gray; else mu=rgb; pp=; fi
        ours=$(best_of "$BENCH" "$mode" "$DPI" "$FIX/$pdf" "$first" "$last")
        gdi=-
        if [ "$mode" = grey ]; then
            gdi=$(printf '%.3f' "$(best_of "$BENCH" gdi "$DPI" "$FIX/$pdf" "$first" "$last")")
        fi
        mutool=$(best_of mutool draw -q -r "$DPI" -c "$mu" "$FIX/$pdf" "$first-$last")
        # shellcheck disable=SC2086
        poppler=$(best_of sh -c "pdftoppm -r $DPI $pp -f $first -l $last '$FIX/$pdf' > /dev/null")
        printf '%-20s %-5s %8.3f %8s %8.3f %8.3f %13s %15s\n' "$pdf p$first-$last" "$mode" "$ours" "$gdi" \
            "$mutool" "$poppler" "$(ratio "$ours" "$mutool")" "$(ratio "$ours" "$poppler")"
    done
done
echo "Times in seconds (best of $REPEAT). engine: the page raster the print render uses;"
echo "gdi-call: gdifilter's render call (grey bitmap plus flag buffer). A ratio below 1: the engine is faster."
