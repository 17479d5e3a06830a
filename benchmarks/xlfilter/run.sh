#!/bin/sh
# xlfilter (its backend discarding the stream) beside Ghostscript's own PCL XL
# devices, pxlmono and pxlcolor, at 600 dpi on the same multi-page PDFs, in an
# optimised build; and beside the engine's own render of the same pages on one
# core (kestpdf_bench: the print render's 512-row bands, nothing encoded),
# in CPU seconds. Each command runs REPEAT times, xlfilter and Ghostscript in
# turn, and the medians count. Prints the times, the ratios (below 1 xlfilter
# is faster) and both peak memories, each with its aim, and which aims a row
# misses.
# Ghostscript's PCL XL devices are not a raster peer: they send text and
# vector art as drawing commands and images at their own resolution, leaving
# the rasterising to the printer (a 134-page text job is some 6 MB against
# xlfilter's 235 MB of 600 dpi rows), and they have no mode that sends page
# rasters. So both streams' sizes are printed, a run whose stream is empty
# fails, and the like-for-like figure is gs_raster: the time Ghostscript takes
# to rasterise the same pages at 600 dpi (pgmraw/ppmraw, no encoding).
# Beside the fixtures, two long documents are made from the fixtures' page
# makers: 134 pages of text and 42 image-heavy pages (photos, a letter with a
# photo and a table, vector art over photos).
#   BUILD_DIR  build folder (default: build-bench beside the checkout, made
#              an optimised one; a configured folder keeps its build type)
#   REPEAT     runs per command (default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
REPEAT=${REPEAT:-3}
DPI=600
[ -f "$BUILD/CMakeCache.txt" ] ||
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target xlfilter kest-xlbackend kestpdf_bench kest_fixtures kest_ppds -j2 >/dev/null
FIX="$BUILD/tests/fixtures"
PPDS="$BUILD/ppd/generated"
RENDER="$BUILD/benchmarks/pdfengine/kestpdf_bench"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
. "$ROOT/benchmarks/bench-table.sh"

# The installed package below a staging root; the backend's output (the
# device) is /dev/null.
ROOTFS="$WORK/root"
place() { mkdir -p "$ROOTFS$(dirname "$1")" && ln -s "$2" "$ROOTFS$1"; }
place /opt/kest-printer/bin/kest-xlbackend "$BUILD/backend/kest-xlbackend"
place /opt/kest-printer/scripts/pdfscale.sh "$BUILD/scripts/pdfscale/pdfscale.sh"
place /usr/bin/gs /usr/bin/gs
place /usr/lib/cups/filter/pdftopdf /usr/lib/cups/filter/pdftopdf
mkdir -p "$WORK/tmp" "$WORK/docs"

makepdf() { # makepdf <output> <postscript>
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dAutoRotatePages=/None \
       -sOutputFile="$WORK/docs/$1" "$ROOT/tests/fixtures/pages.ps" -c "$2"
}
makepdf text134.pdf "1 1 134 { a4 textpage pagenumber showpage } for"
makepdf image42.pdf "1 3 40 { /p exch def a4 photopage p pagenumber showpage \
    a4 documentpage p 1 add pagenumber showpage a4 vectorpage photopage p 2 add pagenumber showpage } for"

# timed COMMAND...: "wall cpu peak-KiB" of one run, its output discarded.
timed() {
    /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" "$@" >/dev/null 2>"$WORK/log" || {
        echo "failed: $*" >&2
        tail -5 "$WORK/log" >&2
        exit 1
    }
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$WORK/time"
}

# median FILE COLUMN: the median of a column; max FILE COLUMN: its largest.
median() { sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'; }
max() { sort -g -k"$2","$2" "$1" | awk -v c="$2" 'END { print $c }'; }

xlfilter() { # xlfilter MODEL PPD PDF
    timed env KEST_STAGING_ROOT="$ROOTFS" PPD="$2" DEVICE_URI=socket://127.0.0.1:9100 \
        TMPDIR="$WORK/tmp" CUPS_SERVER="$WORK/no-scheduler.sock" \
        bash -c 'exec -a bench-queue "$0" 1 bench doc 1 "ColorModel=$1" "$2"' \
        "$BUILD/src/filters/xlfilter/xlfilter" "$1" "$3"
}

# The aims each row is held to: xlfilter's wall time at most RENDER_AIM times
# the engine's one-core render CPU (on two cores the coding goes beside the
# drawing), at most 2 times Ghostscript's on text and 0.8 times on image-heavy
# pages, and a peak of at most PEAK_AIM_MIB.
RENDER_AIM=1.1
PEAK_AIM_MIB=64
echo "Medians of $REPEAT runs. xl/render: xlfilter's wall time over the engine's render CPU of the"
echo "same pages on one core; xl/gs: xlfilter's wall time over Ghostscript's. Each ratio and the"
echo "peak are followed by their aim; the last column names the aims a row misses. xl_MB and gs_MB"
echo "are the sizes of the two streams (Ghostscript's holds drawing commands, not rasters)."
printf '%-13s %-9s %5s %6s %6s %10s %9s %4s %6s %5s %4s %6s %4s %6s %8s %6s %6s  %s\n' document mode pages xl_s \
    xl_cpu render_cpu xl/render aim gs_s xl/gs aim xl_MiB aim gs_MiB gs_raster xl_MB gs_MB met
for item in text134.pdf:Grayscale:text long120.pdf:Grayscale:text text.pdf:Grayscale:text \
            image42.pdf:Grayscale:image vector.pdf:Grayscale:- mixed.pdf:Grayscale:- \
            image42.pdf:Color:image vector.pdf:Color:- mixed.pdf:Color:-; do
    pdf=${item%%:*}
    rest=${item#*:}
    model=${rest%%:*}
    kind=${rest#*:}
    file="$FIX/$pdf"
    [ -f "$file" ] || file="$WORK/docs/$pdf"
    ppd="$PPDS/kest-lx3100.ppd" device=pxlmono raster=pgmraw colour=grey
    if [ "$model" = Color ]; then
        ppd="$PPDS/kest-le4100.ppd" device=pxlcolor raster=ppmraw colour=rgb
    fi
    pages=$(qpdf --show-npages "$file")
    : >"$WORK/xl" && : >"$WORK/gs" && : >"$WORK/render"
    for _ in $(seq "$REPEAT"); do
        xlfilter "$model" "$ppd" "$file" >>"$WORK/xl"
        xl_bytes=$(sed -n 's/^DEBUG: kest-xlbackend passed \([0-9]*\) bytes\.$/\1/p' "$WORK/log")
        timed gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE="$device" -r$DPI -sOutputFile="$WORK/gs.pxl" "$file" >>"$WORK/gs"
        gs_bytes=$(stat -c %s "$WORK/gs.pxl")
        if [ "${xl_bytes:-0}" -eq 0 ] || [ "$gs_bytes" -eq 0 ]; then
            echo "failed: an empty stream for $pdf (xlfilter ${xl_bytes:-none}, gs $gs_bytes bytes)" >&2
            exit 1
        fi
        timed "$RENDER" "$colour" $DPI "$file" 1 "$pages" 512 >>"$WORK/render"
    done
    raster_s=$(timed gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE="$raster" -r$DPI -sOutputFile=/dev/null "$file" |
        cut -d' ' -f1)
    xl_s=$(median "$WORK/xl" 1) xl_cpu=$(median "$WORK/xl" 2) xl_kb=$(max "$WORK/xl" 3)
    gs_s=$(median "$WORK/gs" 1) gs_kb=$(max "$WORK/gs" 3)
    render_cpu=$(median "$WORK/render" 2) render_kb=$(max "$WORK/render" 3)
    gs_aim=-
    [ "$kind" = text ] && gs_aim=2
    [ "$kind" = image ] && gs_aim=0.8
    awk -v d="$pdf" -v m="$model" -v p="$pages" -v xs="$xl_s" -v xc="$xl_cpu" -v gs="$gs_s" -v ga="$gs_aim" \
        -v rc="$render_cpu" -v ra="$RENDER_AIM" -v xk="$xl_kb" -v pa="$PEAK_AIM_MIB" -v gk="$gs_kb" \
        -v rs="$raster_s" -v xb="$xl_bytes" -v gb="$gs_bytes" \
        'BEGIN { render = rc > 0 ? xs / rc : 0; vs_gs = gs > 0 ? xs / gs : 0; mib = xk / 1024
                 missed = ""
                 if (render > ra + 0) missed = missed " xl/render"
                 if (ga != "-" && vs_gs > ga + 0) missed = missed " xl/gs"
                 if (mib > pa + 0) missed = missed " peak"
                 printf "%-13s %-9s %5d %6.2f %6.2f %10.2f %9.2f %4s %6.2f %5.2f %4s %6.1f %4s %6.1f %8.2f %6.1f %6.1f  %s\n",
                        d, m, p, xs, xc, rc, render, ra, gs, vs_gs, ga, mib, pa, gk / 1024, rs, xb / 1e6, gb / 1e6,
                        missed == "" ? "yes" : "no:" missed }'
    bench_row "xlfilter $pdf $model ($pages p) / gs $device" "$xl_s" "$gs_s" "$xl_kb" "$gs_kb" "$gs_aim" \
        "${PEAK_AIM_MIB}MiB"
    bench_row "xlfilter $pdf $model wall / engine render cpu, 1 core" "$xl_s" "$render_cpu" "$xl_kb" "$render_kb" \
        "$RENDER_AIM" "${PEAK_AIM_MIB}MiB"
done
echo "Peaks are the largest resident set of one process; xl_cpu is xlfilter's own CPU time (both cores)."
