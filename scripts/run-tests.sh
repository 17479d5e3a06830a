#!/bin/sh
# Sets up a fresh Debian machine (packages), then builds and runs the whole
# test suite twice: with AddressSanitizer and UBSan (BUILD_DIR, default
# build-tests), and as the plain RelWithDebInfo build the package is made
# from (PLAIN_BUILD_DIR, default build-plain), so that a fault only one of
# the two shows cannot hide. Both suites run even when the first fails; the
# script exits 0 only when both pass.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
SANITIZED=${BUILD_DIR:-build-tests}
PLAIN=${PLAIN_BUILD_DIR:-build-plain}
# A compiler cache, where the machine has one, makes rebuilds of a clean clone cheap.
LAUNCHER=
if command -v ccache >/dev/null 2>&1; then
    LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi

build() {
    # shellcheck disable=SC2086
    cmake -S . -B "$1" -DKEST_SANITIZE="$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo $LAUNCHER
    cmake --build "$1" -j2
}
build "$SANITIZED" ON
build "$PLAIN" OFF

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
failed=
for dir in "$SANITIZED" "$PLAIN"; do
    echo "run-tests.sh: the test suite in $dir"
    (cd "$dir" && ctest --output-on-failure -j2 --timeout 900) || failed="$failed $dir"
done
if [ -n "$failed" ]; then
    echo "run-tests.sh: tests failed in$failed" >&2
    exit 1
fi
echo "run-tests.sh: both builds pass ($SANITIZED, $PLAIN)"
