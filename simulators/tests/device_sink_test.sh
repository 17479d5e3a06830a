#!/bin/bash
# kest-device-sink: --help, refused command lines (one line, status 2, no
# port opened), and one job kept as a stream with the prints its PJL asks for.
#   device_sink_test.sh SINK
set -u
sink=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

timeout 10 "$sink" --help >"$dir/out" 2>"$dir/err" || fail "--help ends with $?"
grep -q '^usage: kest-device-sink FOLDER' "$dir/out" || fail "--help prints no usage"

# expect_refused <stderr pattern> <arguments...>
expect_refused() {
    local pattern=$1
    shift
    timeout 10 "$sink" "$@" >"$dir/out" 2>"$dir/err"
    local rc=$?
    if [ $rc -ne 2 ] || grep -q '^PORT=' "$dir/out" || ! grep -q -- "$pattern" "$dir/err"; then
        fail "$* should be refused with '$pattern' (status $rc): $(cat "$dir/err")"
    fi
}
expect_refused "usage:"
expect_refused "usage:"          --once
expect_refused "not a folder"    "$dir/missing"
expect_refused "not a folder"    "$sink"
expect_refused "not a port: x"   "$dir" --port x
expect_refused "not a port"      "$dir" --port 70000
expect_refused "not a port"      "$dir" --port ""
expect_refused "usage:"          "$dir" --port
expect_refused "usage:"          "$dir" --colour

# One job: the stream as sent, and the copies its PJL header asks for.
mkdir "$dir/jobs"
"$sink" "$dir/jobs" --once >"$dir/sink.out" 2>"$dir/sink.err" &
pid=$!
for _ in $(seq 1 100); do
    grep -q '^PORT=' "$dir/sink.out" && break
    sleep 0.1
done
port=$(sed -n 's/^PORT=//p' "$dir/sink.out")
printf '\033%%-12345X@PJL SET QTY=3\r\n@PJL ENTER LANGUAGE=PCLXL\r\npage data' >"$dir/job"
if [ -z "$port" ]; then
    fail "no PORT line"
else
    bash -c "cat '$dir/job' >/dev/tcp/127.0.0.1/$port" || fail "cannot send to port $port"
fi
wait "$pid" || fail "the sink ended with $?: $(cat "$dir/sink.err")"
cmp -s "$dir/job" "$dir/jobs/stream-1.bin" || fail "stream-1.bin differs from what was sent"
[ "$(cat "$dir/jobs/stream-1.copies" 2>/dev/null)" = 3 ] || fail "stream-1.copies is not 3"
[ ! -e "$dir/jobs/stream-1.part" ] || fail "stream-1.part left behind"

[ $failures -eq 0 ] && echo "device sink: all cases passed"
exit $((failures > 0))
