#!/bin/bash
# Runs every libFuzzer target of the tree for SECONDS each (default 180),
# starting from the target's seed folder, under AddressSanitizer and UBSan.
# The targets are built with clang in their own build folder first.
# Reproducers of findings are saved under the findings folder (one folder
# per target); the script exits with 1 when any target found something and
# ends with each target's edge coverage.
set -euo pipefail

usage() {
    cat <<'TEXT'
Usage: scripts/fuzz.sh [SECONDS]
Runs each fuzz target for SECONDS (default 180) and prints its edge coverage.
Environment: FUZZ_BUILD_DIR (default build-fuzz), FUZZ_OUT_DIR (default
fuzz-out: work corpora, logs, and findings/<target>/ with the reproducers),
FUZZ_JOBS (build jobs, default 2).
Exit status: 0 when no target found anything, 1 on a finding or failure.
TEXT
}

case ${1:-} in
    -h|--help) usage; exit 0 ;;
esac
seconds=${1:-180}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
    exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
out=${FUZZ_OUT_DIR:-$root/fuzz-out}
findings=$out/findings

mkdir -p "$out"
echo "fuzz.sh: building the fuzz targets in $build" >&2
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKEST_FUZZ=ON -DKEST_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$out/configure.log" 2>&1 ||
    { cat "$out/configure.log" >&2; echo "fuzz.sh: configure failed" >&2; exit 1; }
cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target kest_fuzz_targets >&2

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

rm -rf "$out/corpus" "$out/logs"
mkdir -p "$out/corpus" "$out/logs" "$findings"
failed=()
summary=()
while IFS=$'\t' read -r name binary seeds; do
    [[ -n $name ]] || continue
    corpus=$out/corpus/$name
    log=$out/logs/$name.log
    mkdir -p "$corpus" "$findings/$name"
    echo "fuzz.sh: $name for ${seconds}s" >&2
    # The work corpus comes first: new inputs go there, the seeds stay as
    # they are. The target's own output is closed; libFuzzer reports anyway.
    status=0
    nice "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -close_fd_mask=3 \
        -artifact_prefix="$findings/$name/" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
    # The last status line of the run: "#N DONE cov: E ft: F corp: ..."
    edges=$(grep -Eo 'cov: [0-9]+' "$log" | tail -n 1 | cut -d' ' -f2)
    runs=$(grep -Eo '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
    counters=$(sed -nE 's/.*\(([0-9]+) inline 8-bit counters\).*/\1/p' "$log" | head -n 1)
    if (( status != 0 )); then
        failed+=("$name")
        result="FINDING (status $status, log $log)"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$log" >&2 || tail -n 20 "$log" >&2
    else
        result=ok
        rmdir "$findings/$name" 2>/dev/null || true
    fi
    summary+=("$(printf '%-22s edges %6s of %7s  runs %9s  %s' "$name" "${edges:-?}" "${counters:-?}" "${runs:-?}" "$result")")
done <"$build/fuzz-targets.txt"

echo "fuzz.sh: edge coverage after ${seconds}s per target:"
printf '  %s\n' "${summary[@]}"
if (( ${#failed[@]} > 0 )); then
    echo "fuzz.sh: findings in ${failed[*]}; reproducers in $findings" >&2
    exit 1
fi
echo "fuzz.sh: no findings"
