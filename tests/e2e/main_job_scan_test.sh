#!/bin/bash
# The main job's scan: the simulator on loopback, two text pages through
# kest-scan into one searchable PDF whose text layer holds the chart's English
# and Chinese words; nothing else left in the folder, the simulator gone, no
# progress lines in the log. A scan that fails leaves the PDF of a scan
# before as it was.
# Where the package is not installed, the OCR program's fixed path is linked
# to Debian's tesseract below a staging root.
#   main_job_scan_test.sh SCAN_SCRIPT KEST_SCANSIM KEST_SCAN TESSERACT SYSTEM_TESSERACT TESSDATA SYSTEM_TESSDATA
set -u
script=$1 scansim=$2 kestscan=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [ ! -e "$4" ]; then
    mkdir -p "$dir/stage$(dirname "$4")" "$dir/stage$(dirname "$6")"
    ln -s "$5" "$dir/stage$4"
    ln -s "$7" "$dir/stage$6"
    export KEST_STAGING_ROOT=$dir/stage
fi
fail() { echo "FAIL: $*" >&2; cat "$dir/log" >&2; exit 1; }

bash "$script" "$scansim" "$kestscan" "$dir/out" >"$dir/log" 2>&1 || fail "the scan script failed"
grep -q "^searchable PDF of the two scanned pages: $dir/out/scan.pdf$" "$dir/log" || fail "the PDF is not named"
[ "$(ls -A "$dir/out")" = "scan.pdf" ] || fail "the folder holds more than scan.pdf: $(ls -A "$dir/out")"
qpdf --check "$dir/out/scan.pdf" >/dev/null || fail "qpdf --check refuses the PDF"
[ "$(qpdf --show-npages "$dir/out/scan.pdf")" = 2 ] || fail "the PDF does not hold two pages"
text=$(pdftotext "$dir/out/scan.pdf" - | tr -d '[:space:]')
for word in KEST SCANNER QUICK LASER 扫描仪 打印机; do
    case $text in *"$word"*) ;; *) fail "'$word' is not in the text layer: $text" ;; esac
done
! grep -q "^kest-scan: page" "$dir/log" || fail "kest-scan's progress lines are in the log"
port=$(sed -n 's/^scanner: .* on 127.0.0.1:\([0-9]*\)$/\1/p' "$dir/log")
[ -n "$port" ] || fail "the scanner's port is not named"
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    fail "the simulator still listens on port $port"
fi
before=$(md5sum <"$dir/out/scan.pdf")
if bash "$script" "$scansim" /bin/false "$dir/out" >"$dir/log" 2>&1; then
    fail "a failed scan is reported as done"
fi
[ "$(md5sum <"$dir/out/scan.pdf")" = "$before" ] || fail "a failed scan changed the PDF of the scan before"
[ "$(ls -A "$dir/out")" = "scan.pdf" ] || fail "a failed scan left $(ls -A "$dir/out")"
echo "main job scan: searchable PDF with the chart's words"
