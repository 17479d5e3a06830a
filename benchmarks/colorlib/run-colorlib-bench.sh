#!/bin/sh
# Builds GdiColorLib and its benchmark optimised and without sanitizers, then
# prints the page throughput of both generations beside a plain copy.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target colorlib_bench -j2 >/dev/null
exec "$BUILD/benchmarks/colorlib/colorlib_bench"
