#!/bin/sh
# xlfilter (its backend discarding the stream) beside Ghostscript's own PCL XL
# devices, pxlmono and pxlcolor, at 600 dpi on the same multi-page PDFs, in an
# optimised build. Prints both times, their ratio and both peak memories.
# Ghostscript's PCL XL devices send text and vector art as drawing commands;
# for scale, the time Ghostscript takes to rasterise the same pages at 600 dpi
# (pgmraw/ppmraw, no encoding) is printed too.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target xlfilter kest-xlbackend kest_fixtures kest_ppds -j2 >/dev/null
FIX="$BUILD/tests/fixtures"
PPDS="$BUILD/ppd/generated"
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
mkdir -p "$WORK/tmp"

# A mono queue and a colour queue; the colour one is a network device whose
# keep-alive message goes to loopback.
MONO_PPD="$PPDS/kest-lx3100.ppd"
COLOUR_PPD="$PPDS/kest-le4100.ppd"

printf '%-12s %-9s %5s %10s %8s %7s %11s %11s %12s\n' document mode pages xlfilter_s gs_s gs/xl xl_peak_MiB gs_peak_MiB gs_raster_s
for item in long120.pdf:Grayscale:pxlmono:pgmraw text.pdf:Grayscale:pxlmono:pgmraw \
            vector.pdf:Grayscale:pxlmono:pgmraw mixed.pdf:Grayscale:pxlmono:pgmraw \
            vector.pdf:Color:pxlcolor:ppmraw mixed.pdf:Color:pxlcolor:ppmraw; do
    pdf=${item%%:*}
    rest=${item#*:}
    model=${rest%%:*}
    rest=${rest#*:}
    device=${rest%%:*}
    raster=${rest#*:}
    ppd=$MONO_PPD
    [ "$model" = Color ] && ppd=$COLOUR_PPD
    pages=$(qpdf --show-npages "$FIX/$pdf")
    set -- $(bench_measure env KEST_STAGING_ROOT="$ROOTFS" PPD="$ppd" DEVICE_URI=socket://127.0.0.1:9100 \
        TMPDIR="$WORK/tmp" CUPS_SERVER="$WORK/no-scheduler.sock" \
        bash -c 'exec -a bench-queue "$0" 1 bench doc 1 "ColorModel=$1" "$2"' \
        "$BUILD/src/filters/xlfilter/xlfilter" "$model" "$FIX/$pdf")
    xl_s=$1 xl_kb=$2
    set -- $(bench_measure gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE="$device" -r600 \
        -sOutputFile=/dev/null "$FIX/$pdf")
    gs_s=$1 gs_kb=$2
    set -- $(bench_measure gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE="$raster" -r600 \
        -sOutputFile=/dev/null "$FIX/$pdf")
    raster_s=$1
    awk -v d="$pdf" -v m="$model" -v p="$pages" -v xs="$xl_s" -v gs="$gs_s" -v xk="$xl_kb" \
        -v gk="$gs_kb" -v rs="$raster_s" \
        'BEGIN { printf "%-12s %-9s %5d %10.2f %8.2f %7.2f %11.1f %11.1f %12.2f\n", d, m, p, xs, gs, (xs > 0 ? gs / xs : 0), xk / 1024, gk / 1024, rs }'
    bench_row "xlfilter $pdf $model ($pages p) / gs $device" "$xl_s" "$gs_s" "$xl_kb" "$gs_kb"
done
echo "gs/xl above 1: xlfilter is faster. Peaks are the largest resident set of one process."
