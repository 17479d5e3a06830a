#!/bin/sh
# Sets up a fresh Debian machine (packages), builds everything with
# AddressSanitizer and UBSan, and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build-tests}
# A compiler cache, where the machine has one, makes rebuilds of a clean clone cheap.
LAUNCHER=
if command -v ccache >/dev/null 2>&1; then
    LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S . -B "$BUILD" -DKEST_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $LAUNCHER
cmake --build "$BUILD" -j2
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$BUILD"
ctest --output-on-failure -j2 --timeout 900
