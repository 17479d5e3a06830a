#!/bin/sh
# 20 A4 pages at 300 dpi (2480 x 3508 colour JPEGs) merged into one PDF by
# our PDF writer, beside img2pdf on the same JPEGs, in an optimised build of
# its own. Best of RUNS runs each, wall clock and processor time, output
# sizes; prints both sides and their ratios (aim: no slower, no larger).
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
#   RUNS       runs per side (default 3)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
RUNS=${RUNS:-3}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target pdf_bench -j2 >/dev/null
BENCH=$(find "$BUILD" -name pdf_bench -type f -perm -u+x | head -1)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

# Scan-like pages: a paper tone, text-like strokes and noise, so that the
# JPEGs have the size of real scans.
# Debian's python, whose PIL img2pdf brings along.
/usr/bin/python3 - "$WORK" <<'PY'
import random, sys
from PIL import Image, ImageDraw
random.seed(7)
for k in range(20):
    image = Image.new("RGB", (2480, 3508), (246, 244, 238))
    draw = ImageDraw.Draw(image)
    for line in range(120):
        y = 150 + line * 27
        x = 150
        while x < 2300:
            w = random.randint(20, 120)
            draw.rectangle([x, y, x + w, y + 14], fill=(random.randint(0, 60),) * 3)
            x += w + random.randint(10, 30)
    noise = Image.effect_noise((2480, 3508), 12).convert("RGB")
    Image.blend(image, noise, 0.06).save(f"{sys.argv[1]}/page{k:02d}.jpg", quality=75, dpi=(300, 300))
PY

. "$ROOT/benchmarks/timing.sh"
ours= peer=
i=0
while [ $i -lt "$RUNS" ]; do
    ours=$(best "$ours" "$(measure "$BENCH" "$WORK/ours.pdf" "$WORK"/page*.jpg)")
    peer=$(best "$peer" "$(measure img2pdf --output "$WORK/peer.pdf" "$WORK"/page*.jpg)")
    i=$((i + 1))
done
qpdf --check "$WORK/ours.pdf" >/dev/null
ours_size=$(stat -c %s "$WORK/ours.pdf")
peer_size=$(stat -c %s "$WORK/peer.pdf")
echo "$ours $ours_size $peer $peer_size" | awk '{
    printf "pdf writer  wall %.3f s  cpu %.3f s  size %d bytes\n", $1, $2, $3
    printf "img2pdf     wall %.3f s  cpu %.3f s  size %d bytes\n", $4, $5, $6
    printf "ratio (ours / img2pdf)  wall %.2f  cpu %.2f  size %.4f\n", $1 / $4, $2 / $5, $3 / $6
}'
