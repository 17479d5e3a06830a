#!/bin/sh
# gdifilter (its stream discarded) beside Ghostscript plus jbigkit on the
# same PDFs in an optimised build: the peer renders every page at 600 dpi
# into a bi-level PBM (gs -sDEVICE=pbmraw -r600) and codes each with
# pbmtojbg, which is what gdifilter does with its own renderer, screening and
# JBIG coder. Prints both times and peak memories, their ratios beside the
# aims (time at most 0.40 of the peer's, peak at most 1.2 times) and which
# aims a row misses.
#   BUILD_DIR  build folder (default: build-bench beside the checkout, made
#              an optimised one; a configured folder keeps its build type)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
[ -f "$BUILD/CMakeCache.txt" ] ||
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target gdifilter GdiColorLib kest_fixtures kest_ppds -j2 >/dev/null
FIX="$BUILD/tests/fixtures"
PPDS="$BUILD/ppd/generated"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
. "$ROOT/benchmarks/bench-table.sh"

# The colour library where the installed filter looks for it, below a staging root.
ROOTFS="$WORK/root"
COLORLIB_DIR=$(sed -n 's/^#define KEST_COLORLIB_DIR "\(.*\)"$/\1/p' "$BUILD/generated/kest_paths_config.h")
mkdir -p "$ROOTFS$COLORLIB_DIR" "$WORK/tmp" "$WORK/pages"
ln -s "$BUILD/colorlib/libGdiColorLib.so" "$ROOTFS$COLORLIB_DIR/libGdiColorLib.so"

# The peer: every page to PBM, then every PBM to JBIG.
cat >"$WORK/peer.sh" <<'PEER'
set -e
rm -f "$2"/*
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r600 -sOutputFile="$2/p%04d.pbm" "$1"
for p in "$2"/*.pbm; do pbmtojbg "$p" "$p.jbg"; done
PEER

TIME_AIM=0.40
PEAK_AIM=1.2
printf '%-12s %-7s %5s %11s %9s %8s %4s %12s %13s %10s %4s  %s\n' document queue pages gdifilter_s peer_s \
    gdi/peer aim gdi_peak_MiB peer_peak_MiB peak_ratio aim met
for item in long120.pdf:kest-gj200 text.pdf:kest-gj200 vector.pdf:kest-gj200 photo.pdf:kest-gj200 \
            mixed.pdf:kest-gj200 text.pdf:kest-gk310 photo.pdf:kest-gk310; do
    pdf=${item%%:*}
    ppd=${item#*:}
    pages=$(qpdf --show-npages "$FIX/$pdf")
    set -- $(bench_measure env KEST_STAGING_ROOT="$ROOTFS" PPD="$PPDS/$ppd.ppd" TMPDIR="$WORK/tmp" \
        "$BUILD/src/filters/gdi_filter/gdi_black_filter/gdifilter" 1 bench doc 1 "" "$FIX/$pdf")
    gdi_s=$1 gdi_kb=$2
    set -- $(bench_measure sh "$WORK/peer.sh" "$FIX/$pdf" "$WORK/pages")
    peer_s=$1 peer_kb=$2
    awk -v d="$pdf" -v q="${ppd#kest-}" -v p="$pages" -v gs="$gdi_s" -v ps="$peer_s" -v gk="$gdi_kb" -v pk="$peer_kb" \
        -v ta="$TIME_AIM" -v pa="$PEAK_AIM" \
        'BEGIN { time = ps > 0 ? gs / ps : 0; peak = pk > 0 ? gk / pk : 0; missed = ""
                 if (time > ta + 0) missed = missed " time"
                 if (peak > pa + 0) missed = missed " peak"
                 printf "%-12s %-7s %5d %11.2f %9.2f %8.2f %4s %12.1f %13.1f %10.2f %4s  %s\n", d, q, p, gs, ps, time, ta,
                        gk / 1024, pk / 1024, peak, pa, missed == "" ? "yes" : "no:" missed }'
    bench_row "gdifilter $pdf ${ppd#kest-} ($pages p) / gs pbmraw + pbmtojbg" "$gdi_s" "$peer_s" "$gdi_kb" "$peer_kb" \
        "$TIME_AIM" "$PEAK_AIM"
done
echo "gdi/peer below 1: gdifilter is faster; each ratio is followed by its aim. gj200 sends 1-bit pages, gk310 (kilda) 2-bit pages."
echo "Peaks are the largest resident set of one process."
