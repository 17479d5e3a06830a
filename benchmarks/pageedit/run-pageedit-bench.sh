#!/bin/sh
# Builds the page editing library and its benchmark optimised and without
# sanitizers, then prints straighten and rotate of an A4 colour page beside
# QImage::transformed.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target pageedit_bench -j2 >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$BUILD/benchmarks/pageedit/pageedit_bench"
