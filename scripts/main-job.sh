#!/bin/bash
# The main job, on a fresh Debian 12 machine as root: builds the package and
# installs it, sets up a queue for a printer model (a PCL XL one unless told
# otherwise) on the local CUPS scheduler whose device is a stand-in network
# printer on 127.0.0.1, prints a PDF (the bundled sample unless told which),
# then tells where the device stream is and writes a preview image of its
# first page decoded from that stream. Where no scheduler can run, the filters
# are run one after the other as CUPS runs them. Then it scans two pages from
# the scanner simulator on 127.0.0.1 with kest-scan into a searchable PDF and
# names it. Safe to run again.
set -euo pipefail

usage() {
    cat <<'USAGE'
Usage: scripts/main-job.sh [--file PDF] [MODEL] [LP_OPTIONS...]
Builds and installs kest-printer, prints a PDF on a queue for MODEL (default
kest-lx3100) whose device is a stand-in network printer, and writes the device
stream and a preview of its first page to /var/lib/kest-main-job/; then scans
two pages from the scanner simulator with kest-scan into a searchable PDF,
/var/lib/kest-main-job/scan/scan.pdf.
  -f, --file PDF   the PDF to print (default: the bundled sample chart,
                   /opt/kest-printer/share/sample.pdf; a one-page document is
                   beside it as sample-document.pdf)
  -h, --help       this text
LP_OPTIONS go to lp, e.g. scripts/main-job.sh kest-gj200 -o Duplex=DuplexNoTumble -n 2
USAGE
}

fail() { echo "main-job.sh: $*" >&2; exit 2; }

# The job reads the file as root and hands it to the scheduler: take only a
# readable regular file that is a PDF, checked before anything is installed.
check_pdf() {
    local file=$1
    [ -e "$file" ] || fail "no such file: $file"
    [ -f "$file" ] || fail "not a regular file: $file"
    [ -r "$file" ] || fail "cannot read $file"
    [ "$(head -c 5 -- "$file")" = "%PDF-" ] || fail "not a PDF file (no %PDF- header): $file"
}

USER_PDF=
while [ $# -gt 0 ]; do
    case $1 in
        -h|--help) usage; exit 0 ;;
        -f|--file)
            [ $# -ge 2 ] || fail "$1 needs a PDF file"
            USER_PDF=$2; shift 2 ;;
        --file=*) USER_PDF=${1#--file=}; shift ;;
        -*) fail "unknown option $1 before the model (see --help)" ;;
        *) break ;;
    esac
done
if [ -n "$USER_PDF" ]; then
    check_pdf "$USER_PDF"
    USER_PDF=$(realpath -- "$USER_PDF")
fi
MODEL=${1:-kest-lx3100}
[ $# -gt 0 ] && shift
# The model names the PPD and the output files, so only a plain model name.
[[ $MODEL =~ ^kest-[a-z0-9-]+$ ]] || fail "not a kest model name: $MODEL (see --help)"

cd "$(dirname "$0")/.."
scripts/install-deps.sh

BUILD=${BUILD_DIR:-build-main}
cmake -S . -B "$BUILD" -DKEST_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j2
setting() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
PREFIX=$(setting KEST_PREFIX)
FILTER_DIR=$(setting KEST_CUPS_FILTER_DIR)
PPD_DIR=$(setting KEST_PPD_DIR)

echo "== Making and installing the package"
rm -rf "$BUILD/packages"
cmake --build "$BUILD" --target kest_deb >/dev/null
DEB=$(ls "$BUILD"/packages/kest-printer_*.deb)
dpkg -i "$DEB" >/dev/null
echo "installed $(dpkg-query -W -f='${Package} ${Version}' kest-printer) from $DEB"

# Root writes here, so not below a folder that others can write to.
OUT=/var/lib/kest-main-job
QUEUE=$(echo "$MODEL" | tr '[:lower:]' '[:upper:]')
SAMPLE=${USER_PDF:-$PREFIX/share/sample.pdf}
STREAM=$OUT/$MODEL-stream.bin
PREVIEW=$OUT/$MODEL-page1.png
mkdir -p -m 0755 "$OUT"
# The stand-in printer makes its files new, so those of a run before go first.
rm -f "$OUT"/stream-*.bin "$OUT"/stream-*.part "$OUT"/stream-*.copies "$STREAM" "$PREVIEW"

scheduler_running() { lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }
start_scheduler() {
    scheduler_running && return 0
    if [ -d /run/systemd/system ]; then
        systemctl start cups || true
    else
        /usr/sbin/cupsd || true   # goes into the background by itself
    fi
    for _ in $(seq 1 50); do
        scheduler_running && return 0
        sleep 0.2
    done
    return 1
}

if start_scheduler; then
    echo "== Printing $SAMPLE on queue $QUEUE through the CUPS scheduler"
    # The device: a stand-in network printer that keeps what it receives.
    "$BUILD/simulators/kest-device-sink" "$OUT" --once >"$OUT/sink.out" &
    SINK=$!
    trap 'kill $SINK 2>/dev/null || true' EXIT
    for _ in $(seq 1 50); do
        grep -q '^PORT=' "$OUT/sink.out" && break
        sleep 0.1
    done
    PORT=$(sed -n 's/^PORT=//p' "$OUT/sink.out")
    PPD_NAME=$(lpinfo -m | awk -v m="$MODEL.ppd" '$1 ~ ("(^|/)" m "$") { print $1; exit }')
    [ -n "$PPD_NAME" ] || { echo "lpinfo -m does not list $MODEL.ppd" >&2; exit 1; }
    # The stand-in printer has no SNMP agent to ask for its device id.
    lpadmin -p "$QUEUE" -E -v "socket://127.0.0.1:$PORT/?snmp=false" -m "$PPD_NAME" \
        -o printer-error-policy=abort-job 2>/dev/null
    cupsenable "$QUEUE"
    cupsaccept "$QUEUE"
    cancel -a "$QUEUE" 2>/dev/null || true   # jobs of an earlier run that never ended
    echo "queue $QUEUE: PPD $PPD_NAME, device socket://127.0.0.1:$PORT"
    lp -d "$QUEUE" -t "kest main job" "$@" "$SAMPLE"
    for _ in $(seq 1 600); do
        kill -0 "$SINK" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$SINK" 2>/dev/null || [ ! -f "$OUT/stream-1.bin" ]; then
        echo "the job did not reach the device; the scheduler's view:" >&2
        lpstat -l -o "$QUEUE" >&2 || true
        exit 1
    fi
    trap - EXIT
    mv "$OUT/stream-1.bin" "$STREAM"
    rm -f "$OUT/stream-1.copies"
else
    echo "== No CUPS scheduler can run here: running the filters of $MODEL as CUPS would"
    PPD_FILE=$PPD_DIR/$MODEL.ppd
    # argv[0] is the queue name; PPD and DEVICE_URI as the scheduler sets them.
    run_filter() {
        local filter=$1
        shift
        PPD=$PPD_FILE DEVICE_URI=socket://127.0.0.1:9100 \
            bash -c 'exec -a "$0" "$@"' "$QUEUE" "$FILTER_DIR/$filter" 1 root "kest main job" 1 "" "$@"
    }
    # The model's own filter (xlfilter or gdifilter) after prepfilter, as the PPD names them.
    FILTER=$(sed -n 's/^\*cupsFilter2: "[^"]* [^"]* [0-9]* \([^"]*\)"/\1/p' "$PPD_FILE")
    [ $# -eq 0 ] || echo "(the lp options $* need the scheduler; printing without them)"
    if ! run_filter prepfilter "$SAMPLE" 2>"$OUT/prepfilter.log" |
            run_filter "$FILTER" 2>"$OUT/$FILTER.log" >"$STREAM"; then
        echo "the filters failed; the end of their logs:" >&2
        tail -n 5 "$OUT/prepfilter.log" "$OUT/$FILTER.log" >&2
        exit 1
    fi
    echo "filter logs: $OUT/prepfilter.log, $OUT/$FILTER.log"
fi

echo "== Result"
echo "device stream: $STREAM ($(stat -c %s "$STREAM") bytes)"
"$BUILD/tools/preview/kest-preview" "$STREAM" "$PREVIEW"
echo "preview of its first page: $PREVIEW"

echo "== Scanning two pages from the scanner simulator into a searchable PDF"
scripts/main-job-scan.sh "$BUILD/simulators/kest-scansim" "$PREFIX/bin/kest-scan" "$OUT/scan"
