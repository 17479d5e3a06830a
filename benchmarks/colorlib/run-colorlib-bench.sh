#!/bin/sh
# Builds GdiColorLib and its benchmark optimised and without sanitizers, then
# prints the page throughput of both generations beside a plain copy.
#   BUILD_DIR  build folder (default: build-bench beside the checkout)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/../build-bench}
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKEST_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target colorlib_bench -j2 >/dev/null
exec "$BUILD/benchmarks/colorlib/colorlib_bench"
