#!/bin/sh
# Builds the page editing library and its benchmark optimised and without
# sanitizers, then prints straighten and rotate of an A4 colour page beside
# QImage::transformed.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target pageedit_bench -j2 >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$BUILD/benchmarks/pageedit/pageedit_bench"
