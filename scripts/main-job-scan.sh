#!/bin/bash
# The scanning half of the main job: starts the project's scanner simulator
# on loopback with a feeder of two text pages, scans them with kest-scan into
# one searchable PDF (English and Chinese text recognition), OUT/scan.pdf,
# and names it. The simulator ends with the script, whatever happens.
# kest-scan's progress shows on a terminal only.
#   main-job-scan.sh KEST_SCANSIM KEST_SCAN OUT_FOLDER
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: main-job-scan.sh KEST_SCANSIM KEST_SCAN OUT_FOLDER" >&2; exit 2; }
SCANSIM=$1 KEST_SCAN=$2 OUT=$3
MODEL="Kest MF-312"

SIM_OUT=$(mktemp)
# A free port on 127.0.0.1, no discovery answers.
"$SCANSIM" --address 127.0.0.1 --port 0 --slp-port -1 --mdns-port -1 --model "$MODEL" --family 1 \
    --sheets 2 --text-chart >"$SIM_OUT" 2>&1 &
SIM=$!
trap 'kill $SIM 2>/dev/null || true; wait $SIM 2>/dev/null || true; rm -f "$SIM_OUT"' EXIT
PORT=
for _ in $(seq 1 100); do
    PORT=$(sed -n 's/.*, scan port \([0-9]*\),.*/\1/p' "$SIM_OUT")
    [ -n "$PORT" ] && break
    kill -0 $SIM 2>/dev/null || break
    sleep 0.1
done
[ -n "$PORT" ] || { echo "the scanner simulator did not start:" >&2; cat "$SIM_OUT" >&2; exit 1; }
echo "scanner: $MODEL simulated on 127.0.0.1:$PORT"
# The pages are scanned into a folder of their own: the PDF of a scan before
# stays until the new one is whole.
mkdir -p "$OUT"
SCAN_DIR=$(mktemp -d "$OUT/.scan-XXXXXX")
# What a failed scan kept there stays, and is named.
trap 'kill $SIM 2>/dev/null || true; wait $SIM 2>/dev/null || true; rm -f "$SIM_OUT"
      rmdir "$SCAN_DIR" 2>/dev/null || echo "the pages of the failed scan are kept in $SCAN_DIR" >&2' EXIT
SCAN=("$KEST_SCAN" --model "$MODEL" --device "127.0.0.1:$PORT" --source feeder --mode grey --resolution 300
      --area A4 --format pdf --ocr eng+chi_sim --merge --output "$SCAN_DIR")
if [ -t 2 ]; then
    # kest-scan keeps its progress on one updating line of the terminal.
    "${SCAN[@]}"
else
    # Elsewhere it writes a line for each step of each page: left out here.
    { "${SCAN[@]}" 2>&1 >&3 | sed -u -e '/^kest-scan: page [0-9]*: [0-9]*%$/d' -e '/^kest-scan: page sides converted: [0-9]*$/d' >&2; } 3>&1
fi
mv "$SCAN_DIR/scan.pdf" "$OUT/scan.pdf"
echo "searchable PDF of the two scanned pages: $OUT/scan.pdf"
