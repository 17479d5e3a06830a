#!/bin/sh
# Our JBIG encoder beside jbigkit's encoder on the same 600 dpi A4 pages
# (the shared fixture PDFs rendered by Ghostscript), in an optimised build
# of its own. Prints MB/s, bytes out and the ratios.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target jbig_bench kest_fixtures -j2 >/dev/null
FIX="$BUILD/tests/fixtures"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
for item in text.pdf:1 text.pdf:2 vector.pdf:1 vector.pdf:2 photo.pdf:1; do
    pdf=${item%%:*}
    page=${item##*:}
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r600 -dFirstPage="$page" -dLastPage="$page" \
        -sOutputFile="$WORK/${pdf%.pdf}-p$page.pbm" "$FIX/$pdf"
done
"$BUILD/benchmarks/jbig/jbig_bench" "$WORK"/*.pbm
