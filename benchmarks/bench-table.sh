# Shared by the benchmark scripts (sourced). run-all.sh sets BENCH_TABLE to a
# file; every benchmark then appends its rows there for the summary table:
# work, our seconds, the peer's seconds, our peak KiB, the peer's peak KiB,
# the aim for the time ratio (ours / peer at most) and the aim for the peak
# (a ratio, or an absolute bound such as 64MiB), tab-separated, with "-"
# where a figure or an aim does not apply.

# bench_row WORK OURS_S PEER_S OURS_KIB PEER_KIB [TIME_AIM [PEAK_AIM]]
bench_row() {
    [ -n "${BENCH_TABLE:-}" ] || return 0
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "${6:--}" "${7:--}" >>"$BENCH_TABLE"
}

# bench_measure COMMAND...: prints "seconds peak-KiB" of a command (the peak
# of its largest process), its output discarded; needs WORK (a scratch
# folder). On failure shows the end of the command's log and exits.
bench_measure() {
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/log" || {
        echo "failed: $*" >&2
        tail -5 "$WORK/log" >&2
        exit 1
    }
    cat "$WORK/time"
}
