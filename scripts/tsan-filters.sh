#!/bin/bash
# Builds the printing filters, the PDF engine and the backend with
# ThreadSanitizer in a build folder of their own, and runs their tests under
# it. Every process counts, the filters that the tests start too: each
# writes its reports to a file of the log folder, and any report fails the
# run. Not part of the regular suite (a ThreadSanitizer build takes long);
# run it after changing the filters' threads or signal handling.
set -euo pipefail

usage() {
    cat <<'TEXT'
Usage: scripts/tsan-filters.sh
Builds the filters and their tests with ThreadSanitizer and runs the tests.
Environment: TSAN_BUILD_DIR (default build-tsan), TSAN_LOG_DIR (default
TSAN_BUILD_DIR/tsan-logs: each test program's output and the reports),
BUILD_JOBS (default 2), BUILD_LOCK (a lock file the build waits for, where
builds on the machine take turns).
Exit status: 0 when every test passed without a report, 1 otherwise.
TEXT
}

case ${1:-} in
    -h|--help) usage; exit 0 ;;
    "") ;;
    *) usage >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$root/build-tsan}
logs=${TSAN_LOG_DIR:-$build/tsan-logs}

# The filters and what they load, then the tests that run them.
programs="xlfilter kest-xlbackend prepfilter gdifilter GdiColorLib kestpdf"
tests="xlfilter_run_test xlfilter_unit_test kest_xlbackend_test print_render_test
       kestpdf_core_test kestpdf_api_test rawdata2pcl_test imagemode_test gdifilter_test
       gdi_prnt_test prepfilter_test velora_common_test velora_dammy_test
       velora_communication_test"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
flags="-fsanitize=thread -fno-omit-frame-pointer"
mkdir -p "$build"
echo "tsan-filters: configuring $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEST_SANITIZE=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    "${launcher[@]}" >"$build/tsan-configure.log" 2>&1 ||
    { cat "$build/tsan-configure.log" >&2; echo "tsan-filters: configure failed" >&2; exit 1; }
echo "tsan-filters: building" >&2
# shellcheck disable=SC2086
build_cmd=(cmake --build "$build" -j"${BUILD_JOBS:-2}" --target $programs $tests)
if [ -n "${BUILD_LOCK:-}" ]; then
    flock "$BUILD_LOCK" "${build_cmd[@]}" >&2
else
    "${build_cmd[@]}" >&2
fi

rm -rf "$logs"
mkdir -p "$logs"
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp log_path=$logs/report second_deadlock_stack=1"
# ThreadSanitizer of GCC 12 refuses some randomised address layouts of
# newer kernels; the tests do not need the randomisation.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_aslr=(setarch "$(uname -m)" -R)
fi

failed=0
for t in $tests; do
    binary=$(find "$build" -name "$t" -type f -perm -u+x ! -path '*/CMakeFiles/*' | head -n 1)
    [ -n "$binary" ] || { echo "tsan-filters: $t was not built" >&2; exit 1; }
    start=$(date +%s)
    if (cd "$(dirname "$binary")" && "${no_aslr[@]}" "$binary") >"$logs/$t.log" 2>&1; then
        result=passed
    else
        result=FAILED
        failed=1
    fi
    echo "tsan-filters: $t $result ($(($(date +%s) - start)) s)" >&2
done

reports=$(find "$logs" -name 'report.*' | sort)
if [ -n "$reports" ]; then
    echo "tsan-filters: ThreadSanitizer reports:" >&2
    for r in $reports; do
        echo "== $r" >&2
        cat "$r" >&2
    done
    failed=1
fi
if [ "$failed" = 0 ]; then
    echo "tsan-filters: every test passed without a report" >&2
else
    echo "tsan-filters: failed (logs in $logs)" >&2
fi
exit "$failed"
