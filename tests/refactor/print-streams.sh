#!/bin/bash
# Records what every printing filter makes of every fixture PDF, and compares
# two such records byte for byte: run "record" on the tree before a change
# and again after it, then "compare" the two folders.
#
#   tests/refactor/print-streams.sh record BUILD_DIR OUT_DIR
#   tests/refactor/print-streams.sh compare BEFORE_DIR AFTER_DIR
#
# prepfilter's output carries the fixture PDFs' ids, which differ from one
# build folder to another: to compare records of two build folders, record
# both from one fixture folder (KEST_STREAM_FIXTURES=DIR).
#
# BUILD_DIR is a configured and built tree (cmake --build BUILD_DIR). Each
# job is kept as <filter>/<model>/<fixture>[.<options>]: the exit status and
# the size and SHA-256 of its standard output. The clock is fixed during the
# runs so that dates in the streams repeat. Jobs run in two lanes (host-based
# models, the rest) beside each other.
set -euo pipefail

usage() {
    sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
}

die() { echo "print-streams: $*" >&2; exit 1; }

# Fixed path of the package, as the build configured it.
fixed_path() {
    sed -n "s/^#define $1 \"\(.*\)\"$/\1/p" "$BUILD/generated/kest_paths_config.h"
}

# A program or library of the build tree, wherever its folder put it (the
# newest, should a folder move have left an old copy behind).
built() {
    local found
    found=$(find "$BUILD" -name "$1" -type f ! -path '*/CMakeFiles/*' -printf '%T@ %p\n' |
        sort -rn | head -n 1 | cut -d' ' -f2-)
    [ -n "$found" ] || die "$1 is not built in $BUILD"
    echo "$found"
}

link_below() { # fixed path, target
    mkdir -p "$(dirname "$STAGE$1")"
    ln -sf "$2" "$STAGE$1"
}

# One job: filter, PPD file, input PDF, options, copies, output name.
run_job() {
    local filter=$1 ppd=$2 pdf=$3 options=$4 copies=$5 out=$6
    local work
    work=$(mktemp -d "$STAGE/job-XXXXXX")
    mkdir -p "$(dirname "$out")" "$work/tmp"
    local status=0
    env KEST_STAGING_ROOT="$STAGE" PPD="$ppd" DEVICE_URI=socket://127.0.0.1:9100 \
        TMPDIR="$work/tmp" CUPS_SERVER="$STAGE/no-scheduler.sock" TZ=UTC LC_ALL=C \
        LD_PRELOAD="$CLOCK" ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
        "$filter" 31 alice report "$copies" "$options" "$pdf" \
        >"$work/stream" 2>"$work/log" </dev/null || status=$?
    echo "status $status size $(stat -c %s "$work/stream") sha256 $(sha256sum <"$work/stream" | cut -d' ' -f1)" >"$out"
    rm -rf "$work"
}

# The first generated PPD of each model series (cupsModelNumber); host-based
# models also by command family and toner-parameter series, as their PPDs'
# "PlatForm" line and the model table tell them apart.
pick_ppds() { # gdi | xl
    local seen=" " ppd key
    for ppd in "$PPDS"/*.ppd; do
        if grep -q ' gdifilter"' "$ppd"; then
            [ "$1" = gdi ] || continue
            key=$(basename "$ppd")
            case "$key" in kest-gj210.ppd | kest-gj3[1-4]0.ppd | kest-gk320.ppd) continue ;; esac
        else
            [ "$1" = xl ] || continue
            key=$(sed -n 's/^\*cupsModelNumber: *//p' "$ppd")
            case "$seen" in *" $key "*) continue ;; esac
            seen="$seen$key "
        fi
        echo "$ppd"
    done
}

# Every fixture through the model's filter and through prepfilter, with the
# defaults and with duplex and collated copies. The 120-page document runs
# on the lane's first model only.
record_lane() { # gdi | xl, filter
    local extra="Duplex=DuplexNoTumble Collate=True"
    local ppd model pdf name long=1
    while read -r ppd; do
        model=$(basename "$ppd" .ppd)
        echo "print-streams: $model" >&2
        for pdf in "$FIXTURES"/*.pdf; do
            name=$(basename "$pdf" .pdf)
            if [ "$name" = long120 ]; then
                [ "$long" = 1 ] || continue
            fi
            run_job "$2" "$ppd" "$pdf" "" 1 "$OUT/$(basename "$2")/$model/$name"
            run_job "$PREPFILTER" "$ppd" "$pdf" "" 1 "$OUT/prepfilter/$model/$name"
        done
        long=0
        for name in text mixed; do
            run_job "$2" "$ppd" "$FIXTURES/$name.pdf" "$extra" 2 \
                "$OUT/$(basename "$2")/$model/$name.duplex-collate"
            run_job "$PREPFILTER" "$ppd" "$FIXTURES/$name.pdf" "$extra" 2 \
                "$OUT/prepfilter/$model/$name.duplex-collate"
        done
    done < <(pick_ppds "$1")
}

record() {
    BUILD=$(cd "$1" && pwd)
    mkdir -p "$2"
    OUT=$(cd "$2" && pwd)
    [ -f "$BUILD/generated/kest_paths_config.h" ] || die "$BUILD is not a configured build tree"
    PPDS="$BUILD/ppd/generated"
    FIXTURES=$(cd "${KEST_STREAM_FIXTURES:-$BUILD/tests/fixtures}" && pwd)
    STAGE=$(mktemp -d /tmp/print-streams-XXXXXX)
    trap 'rm -rf "$STAGE"' EXIT
    CLOCK="$STAGE/fixed_clock.so"
    cc -shared -fPIC -o "$CLOCK" "$(dirname "$0")/fixed_clock.c"

    local xlfilter gdifilter
    xlfilter=$(built xlfilter)
    PREPFILTER=$(built prepfilter)
    gdifilter=$(built gdifilter)
    link_below "$(fixed_path KEST_BACKEND_PATH)" "$(built kest-xlbackend)"
    link_below "$(fixed_path KEST_PDFSCALE_PATH)" "$BUILD/scripts/pdfscale/pdfscale.sh"
    link_below "$(fixed_path KEST_COLORLIB_DIR)/libGdiColorLib.so" "$(built libGdiColorLib.so)"
    link_below "$(fixed_path KEST_GS)" "$(fixed_path KEST_GS)"
    link_below "$(fixed_path KEST_PDFTOPDF)" "$(fixed_path KEST_PDFTOPDF)"

    mkdir -p "$OUT"
    (cd "$FIXTURES" && sha256sum -- *.pdf) >"$OUT/fixtures.sha256"
    record_lane gdi "$gdifilter" &
    local gdi_lane=$!
    record_lane xl "$xlfilter"
    wait "$gdi_lane"
    echo "print-streams: recorded $(find "$OUT" -mindepth 2 -type f | wc -l) jobs in $OUT" >&2
}

compare() {
    [ -d "$1" ] && [ -d "$2" ] || die "compare needs two recorded folders"
    cmp -s "$1/fixtures.sha256" "$2/fixtures.sha256" ||
        echo "print-streams: the records do not show the same fixture PDFs (see KEST_STREAM_FIXTURES)" >&2
    if diff -r -x fixtures.sha256 "$1" "$2"; then
        echo "print-streams: $(find "$1" -mindepth 2 -type f | wc -l) jobs byte-identical" >&2
    else
        die "the records differ (listed above)"
    fi
}

case "${1:-}" in
record) [ $# -eq 3 ] || { usage >&2; exit 2; }; record "$2" "$3" ;;
compare) [ $# -eq 3 ] || { usage >&2; exit 2; }; compare "$2" "$3" ;;
-h|--help) usage ;;
*) usage >&2; exit 2 ;;
esac
