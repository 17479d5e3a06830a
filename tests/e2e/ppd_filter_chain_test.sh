#!/bin/bash
# Queues made from our PPDs run a PDF job through prepfilter and then the
# filter of their device family (xlfilter or gdifilter). Stand-in filters
# record that they ran; a private scheduler does the routing.
#   ppd_filter_chain_test.sh FIXTURE PPD_DIR
set -eu
fixture=$1
ppds=$2
dir=$(mktemp -d)
trap 'bash "$fixture" stop "$dir"; rm -rf "$dir"' EXIT

mkdir -p "$dir/filters"
for f in prepfilter xlfilter gdifilter; do
    printf '#!/bin/sh\necho "DEBUG: stand-in %s ran" >&2\ncat ${6:-}\n' "$f" > "$dir/filters/$f"
    chmod 755 "$dir/filters/$f"
done
printf '%%PDF-1.4\n%%%%EOF\n' > "$dir/job.pdf"
chmod 644 "$dir/job.pdf"

eval "$(bash "$fixture" start "$dir" "$dir/filters")"
bash "$fixture" add-queue "$dir" pdl "$ppds/kest-lx3100.ppd" file:///dev/null 2>/dev/null
bash "$fixture" add-queue "$dir" gdi "$ppds/kest-gj200.ppd" file:///dev/null 2>/dev/null
lp -h "$CUPS_SERVER" -d pdl "$dir/job.pdf" >/dev/null
lp -h "$CUPS_SERVER" -d gdi "$dir/job.pdf" >/dev/null

log=$dir/log/error_log
for _ in $(seq 1 100); do
    [ "$(grep -c 'stand-in' "$log" || true)" -ge 4 ] && break
    sleep 0.1
done
fail=0
check() {
    if ! grep -q "$1" "$log"; then
        echo "missing in the scheduler log: $1" >&2
        fail=1
    fi
}
check '\[Job 1\] stand-in prepfilter ran'
check '\[Job 1\] stand-in xlfilter ran'
check '\[Job 2\] stand-in prepfilter ran'
check '\[Job 2\] stand-in gdifilter ran'
if grep -q '\[Job 1\] stand-in gdifilter\|\[Job 2\] stand-in xlfilter' "$log"; then
    echo "a job ran the other family's filter" >&2
    fail=1
fi
[ $fail -eq 0 ] || sed -n '/Job 1\|Job 2/p' "$log" | tail -40 >&2
exit $fail
