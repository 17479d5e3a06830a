#!/bin/bash
# The main job, on a fresh Debian 12 machine as root: builds the packages and
# installs them, sets up a queue for a printer model (a PCL XL one unless told
# otherwise) on the local CUPS scheduler whose device is a stand-in network
# printer on 127.0.0.1, prints a PDF (the bundled sample unless told which),
# then tells where the device stream is and writes a preview image of its
# first page decoded from that stream. Where no scheduler can run, the filters
# are run one after the other as CUPS runs them. Then it scans two pages from
# the installed scanner simulator on 127.0.0.1 with kest-scan into a
# searchable PDF and names it. Safe to run again: the results of a run before
# stay until new ones replace them.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
# The models, one a line: the names of the PPDs the build makes.
MODELS=$ROOT/ppd/models.txt

usage() {
    cat <<'USAGE'
Usage: scripts/main-job.sh [--file PDF] [MODEL] [LP_OPTIONS...]
Builds and installs kest-printer and kest-printer-tools, prints a PDF on a
queue for MODEL (default kest-lx3100) whose device is a stand-in network
printer, and writes the device stream and a preview of its first page to
/var/lib/kest-main-job/; then scans two pages from the scanner simulator with
kest-scan into a searchable PDF, /var/lib/kest-main-job/scan/scan.pdf.
  -f, --file PDF   the PDF to print (default: the bundled sample chart,
                   /opt/kest-printer/share/sample.pdf; a one-page document is
                   beside it as sample-document.pdf)
  -h, --help       this text
LP_OPTIONS go to lp, e.g. scripts/main-job.sh kest-gj200 -o Duplex=DuplexNoTumble -n 2
USAGE
    echo "MODEL is one of:"
    fmt -w 78 "$MODELS" | sed 's/^/  /'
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

# A cut or damaged PDF passes the header check but the scheduler's filters
# cannot open it: it must open with at least one page (qpdf reads it; its
# status 3 means it opened with warnings). On a machine without qpdf yet this
# waits until the packages the job needs are there.
PDF_OPENS=no
check_pdf_opens() {
    local file=$1 pages status=0 reason
    [ $PDF_OPENS = no ] && command -v qpdf >/dev/null || return 0
    pages=$(qpdf --show-npages "$file" 2>/dev/null) || status=$?
    if { [ $status -ne 0 ] && [ $status -ne 3 ]; } || ! [[ $pages =~ ^[1-9][0-9]*$ ]]; then
        reason=$(qpdf --show-npages "$file" 2>&1 >/dev/null | tail -n 1 | sed 's/^qpdf: //; s/^.*\.pdf: //' || true)
        fail "not a readable PDF file (${reason:-no pages}): $file"
    fi
    PDF_OPENS=yes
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
    check_pdf_opens "$USER_PDF"
fi
MODEL=${1:-kest-lx3100}
[ $# -gt 0 ] && shift
# The model names the PPD, the queue and the output files: only a listed name.
if ! grep -qxF -- "$MODEL" "$MODELS"; then
    echo "main-job.sh: unknown model: $MODEL; the models are:" >&2
    fmt -w 78 "$MODELS" | sed 's/^/  /' >&2
    exit 2
fi

cd "$ROOT"
scripts/install-deps.sh
[ -z "$USER_PDF" ] || check_pdf_opens "$USER_PDF"

# The configuration the test suite's plain build has, with its compiler cache.
BUILD=${BUILD_DIR:-build-main}
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
    LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -DKEST_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j2
setting() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
PREFIX=$(setting KEST_PREFIX)
FILTER_DIR=$(setting KEST_CUPS_FILTER_DIR)
PPD_DIR=$(setting KEST_PPD_DIR)

echo "== Making and installing the packages"
rm -rf "$BUILD/packages"
cmake --build "$BUILD" --target kest_deb >/dev/null
DEBS=("$BUILD"/packages/kest-printer_*.deb "$BUILD"/packages/kest-printer-tools_*.deb)
dpkg -i "${DEBS[@]}" >/dev/null
for deb in "${DEBS[@]}"; do
    package=$(dpkg-deb -f "$deb" Package)
    echo "installed $(dpkg-query -W -f='${Package} ${Version}' "$package") from $deb"
done

# Root writes here, so not below a folder that others can write to. Each run
# works in a folder of its own; its results replace those of a run before
# only once they exist.
OUT=/var/lib/kest-main-job
QUEUE=$(echo "$MODEL" | tr '[:lower:]' '[:upper:]')
SAMPLE=${USER_PDF:-$PREFIX/share/sample.pdf}
STREAM=$OUT/$MODEL-stream.bin
UNMASKED=$OUT/$MODEL-stream-unmasked.bin
PREVIEW=$OUT/$MODEL-page1.png
mkdir -p -m 0755 "$OUT"
WORK=$(mktemp -d "$OUT/.run-XXXXXX")
SINK=
cleanup() {
    [ -z "$SINK" ] || kill "$SINK" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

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

# One attribute of a job or printer, as the scheduler answers it over IPP.
ipp_attribute() {
    local uri=$1 test=$2 name=$3
    ipptool -tv "$uri" "$test" 2>/dev/null | sed -n "s/^ *$name ([^)]*) = //p" | head -n 1
}

# Waits until the device has received the job (the stand-in printer ends), or
# the scheduler stops or ends the job without it: then says why and fails.
wait_for_device() {
    local job=$1 state completed=0
    for _ in $(seq 1 600); do
        kill -0 "$SINK" 2>/dev/null || return 0
        state=$(ipp_attribute "ipp://localhost/jobs/$job" get-job-attributes.test job-state)
        case $state in
            completed)
                # The device's end of the connection may still be writing.
                completed=$((completed + 1))
                [ $completed -lt 60 ] || break ;;
            processing-stopped|canceled|aborted)
                echo "CUPS ended job $job ($state) before it reached the device:" >&2
                local message printer_message
                message=$(ipp_attribute "ipp://localhost/jobs/$job" get-job-attributes.test job-printer-state-message)
                printer_message=$(ipp_attribute "ipp://localhost/printers/$QUEUE" get-printer-attributes.test \
                    printer-state-message)
                for line in "$message" "$printer_message"; do
                    [ -z "$line" ] || echo "  $line" >&2
                done
                echo "  (the scheduler's log: /var/log/cups/error_log)" >&2
                return 1 ;;
        esac
        sleep 0.5
    done
    echo "the job did not reach the device; the scheduler's view:" >&2
    lpstat -l -o "$QUEUE" >&2 || true
    return 1
}

if start_scheduler; then
    echo "== Printing $SAMPLE on queue $QUEUE through the CUPS scheduler"
    # The device: a stand-in network printer that keeps what it receives.
    : >"$WORK/sink.out"
    "$BUILD/simulators/kest-device-sink" "$WORK" --once >"$WORK/sink.out" &
    SINK=$!
    for _ in $(seq 1 100); do
        grep -q '^PORT=' "$WORK/sink.out" && break
        kill -0 "$SINK" 2>/dev/null || break
        sleep 0.1
    done
    PORT=$(sed -n 's/^PORT=//p' "$WORK/sink.out")
    [ -n "$PORT" ] || { echo "the stand-in printer did not start" >&2; exit 1; }
    PPD_NAME=$(lpinfo -m | awk -v m="$MODEL.ppd" '$1 ~ ("(^|/)" m "$") { print $1; exit }')
    [ -n "$PPD_NAME" ] || { echo "lpinfo -m does not list $MODEL.ppd" >&2; exit 1; }
    # The stand-in printer has no SNMP agent to ask for its device id.
    lpadmin -p "$QUEUE" -E -v "socket://127.0.0.1:$PORT/?snmp=false" -m "$PPD_NAME" \
        -o printer-error-policy=abort-job 2>/dev/null
    cupsenable "$QUEUE"
    cupsaccept "$QUEUE"
    cancel -a "$QUEUE" 2>/dev/null || true   # jobs of an earlier run that never ended
    echo "queue $QUEUE: PPD $PPD_NAME, device socket://127.0.0.1:$PORT"
    REQUEST=$(lp -d "$QUEUE" -t "kest main job" "$@" "$SAMPLE")
    echo "$REQUEST"
    JOB=$(echo "$REQUEST" | sed -n 's/^request id is .*-\([0-9][0-9]*\) .*/\1/p')
    [ -n "$JOB" ] || { echo "lp did not name the job" >&2; exit 1; }
    wait_for_device "$JOB" || exit 1
    SINK=
    [ -f "$WORK/stream-1.bin" ] || { echo "the device received no job" >&2; exit 1; }
    mv "$WORK/stream-1.bin" "$WORK/stream.bin"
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
            run_filter "$FILTER" 2>"$OUT/$FILTER.log" >"$WORK/stream.bin"; then
        echo "the filters failed; the end of their logs:" >&2
        tail -n 5 "$OUT/prepfilter.log" "$OUT/$FILTER.log" >&2
        exit 1
    fi
    echo "filter logs: $OUT/prepfilter.log, $OUT/$FILTER.log"
fi

echo "== Result"
DESCRIPTION=$("$BUILD/tools/preview/kest-preview" --unmasked "$WORK/unmasked.bin" "$WORK/stream.bin" "$WORK/page1.png")
mv "$WORK/stream.bin" "$STREAM"
mv "$WORK/page1.png" "$PREVIEW"
echo "device stream: $STREAM ($(stat -c %s "$STREAM") bytes)"
echo "  $DESCRIPTION"
if [ -f "$WORK/unmasked.bin" ]; then
    mv "$WORK/unmasked.bin" "$UNMASKED"
    echo "  The device reads this model's stream masked (each byte XOR 0xA5), so viewers and"
    echo "  'file' cannot read it as it is; an unmasked copy for them: $UNMASKED"
else
    rm -f "$UNMASKED"
fi
echo "preview of its first page: $PREVIEW"

echo "== Scanning two pages from the scanner simulator into a searchable PDF"
scripts/main-job-scan.sh "$PREFIX/bin/kest-scansim" "$PREFIX/bin/kest-scan" "$OUT/scan"
