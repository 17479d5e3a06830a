#!/bin/sh
# Rendering speed of the engine layer beside MuPDF's own `mutool draw` and
# poppler's `pdftoppm` on the same pages of the shared fixture PDFs at 600 dpi,
# grey and RGB, in an optimised build of its own. Every command renders the
# same pages; the engine and mutool render without writing files, pdftoppm
# writes its pages to /dev/null. Each command runs REPEAT times and the best
# run counts, both in CPU time (user + system, steady on a busy machine) and in
# wall time.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
#   REPEAT     runs per command (default 5)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
REPEAT=${REPEAT:-5}
DPI=600
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target kestpdf_bench kest_fixtures -j2 >/dev/null
FIX="$BUILD/tests/fixtures"
BENCH="$BUILD/benchmarks/pdfengine/kestpdf_bench"
. "$ROOT/benchmarks/bench-table.sh"

# best_of <command...>: prints "cpu wall", the best of REPEAT runs in seconds.
best_of() {
    python3 - "$REPEAT" "$@" <<'PY'
import resource, subprocess, sys, time
def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime
repeat, command = int(sys.argv[1]), sys.argv[2:]
best_cpu = best_wall = float("inf")
for _ in range(repeat):
    before = children_cpu()
    start = time.monotonic()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.monotonic() - start
    best_cpu, best_wall = min(best_cpu, children_cpu() - before), min(best_wall, wall)
print(f"{best_cpu:.3f} {best_wall:.3f}")
PY
}

cpu() { echo "${1% *}"; }
wall() { echo "${1#* }"; }
ratio() { echo "$1 $2" | awk '{printf "%.2f", $1 / $2}'; }

echo "CPU seconds (best of $REPEAT) and ratios; below 1 the engine is faster."
printf '%-18s %-5s %7s %8s %7s %8s %11s %11s %13s\n' document mode engine gdi-call mutool pdftoppm \
    "eng/mutool" "eng/mutool" "eng/pdftoppm"
printf '%-18s %-5s %7s %8s %7s %8s %11s %11s %13s\n' "" "" "" "" "" "" "(cpu)" "(wall)" "(cpu)"
for item in long120.pdf:1:20 mixed.pdf:1:5 vector.pdf:1:2 photo.pdf:1:1; do
    pdf=${item%%:*}
    range=${item#*:}
    first=${range%%:*}
    last=${range##*:}
    for mode in grey rgb; do
        if [ "$mode" = grey ]; then mu=gray; pp=-gray; else mu=rgb; pp=; fi
        ours=$(best_of "$BENCH" "$mode" "$DPI" "$FIX/$pdf" "$first" "$last")
        gdi=-
        if [ "$mode" = grey ]; then
            gdi=$(cpu "$(best_of "$BENCH" gdi "$DPI" "$FIX/$pdf" "$first" "$last")")
        fi
        mutool=$(best_of mutool draw -q -r "$DPI" -c "$mu" "$FIX/$pdf" "$first-$last")
        poppler=$(best_of sh -c "pdftoppm -r $DPI $pp -f $first -l $last '$FIX/$pdf' > /dev/null")
        printf '%-18s %-5s %7s %8s %7s %8s %11s %11s %13s\n' "$pdf p$first-$last" "$mode" "$(cpu "$ours")" "$gdi" \
            "$(cpu "$mutool")" "$(cpu "$poppler")" "$(ratio "$(cpu "$ours")" "$(cpu "$mutool")")" \
            "$(ratio "$(wall "$ours")" "$(wall "$mutool")")" "$(ratio "$(cpu "$ours")" "$(cpu "$poppler")")"
        bench_row "engine render $pdf p$first-$last $mode / mutool draw (cpu)" "$(cpu "$ours")" "$(cpu "$mutool")" - -
    done
done
echo "engine: the page raster the print render uses; gdi-call: gdifilter's render call"
echo "(grey bitmap plus flag buffer)."
