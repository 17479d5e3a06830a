#!/bin/bash
# The main job's command line: bad input is refused with one line on stderr
# before anything is installed; good input gets as far as installing.
# The script runs from a copy whose install step is a stand-in that records
# that it was reached and stops there.
#   main_job_options_test.sh MAIN_JOB_SCRIPT FIXTURE_DIR
set -u
script=$1
fixtures=$2
dir=$(mktemp -d)
trap 'chmod -R u+rwx "$dir"; rm -rf "$dir"' EXIT
mkdir -p "$dir/scripts" "$dir/folder.pdf"
cp "$script" "$dir/scripts/main-job.sh"
printf '#!/bin/sh\ntouch "%s/reached"\nexit 1\n' "$dir" > "$dir/scripts/install-deps.sh"
chmod 755 "$dir/scripts/install-deps.sh"
cp "$fixtures/text.pdf" "$dir/unreadable.pdf"
chmod 000 "$dir/unreadable.pdf"
failures=0

# expect <refused|accepted> <stderr pattern> <arguments...>
expect() {
    local want=$1 pattern=$2
    shift 2
    rm -f "$dir/reached"
    bash "$dir/scripts/main-job.sh" "$@" >"$dir/out" 2>"$dir/err"
    local rc=$? lines
    lines=$(wc -l <"$dir/err")
    if [ "$want" = refused ]; then
        if [ $rc -eq 0 ] || [ -e "$dir/reached" ] || [ "$lines" -ne 1 ] || ! grep -q -- "$pattern" "$dir/err"; then
            echo "FAIL: $* should be refused with one line matching '$pattern' (status $rc):" >&2
            cat "$dir/err" >&2
            failures=$((failures + 1))
        fi
    elif [ ! -e "$dir/reached" ]; then
        echo "FAIL: $* should be accepted (status $rc):" >&2
        cat "$dir/err" >&2
        failures=$((failures + 1))
    fi
}

expect refused "no such file"        --file "$dir/missing.pdf"
expect refused "needs a PDF file"    --file
expect refused "not a regular file"  --file "$dir/folder.pdf"
expect refused "not a PDF file"      --file "$fixtures/notpdf.pdf"
expect refused "not a PDF file"      --file "$fixtures/empty.pdf" kest-gj200
expect refused "not a PDF file"      --file="$fixtures/notpdf.pdf"
expect refused "unknown option"      --colour
expect refused "not a kest model"    --file "$fixtures/text.pdf" ../../etc/passwd
expect refused "not a kest model"    "kest-gj200;reboot"
# Root reads any file, so only others can see an unreadable one refused.
if [ "$(id -u)" -ne 0 ]; then
    expect refused "cannot read"     --file "$dir/unreadable.pdf"
fi
expect accepted ""                   --file "$fixtures/text.pdf" kest-gj200 -o Duplex=DuplexNoTumble
expect accepted ""                   -f "$fixtures/document.pdf"
expect accepted ""                   kest-lx3100 -n 2

rm -f "$dir/reached"
if ! bash "$dir/scripts/main-job.sh" --help >"$dir/out" 2>&1 || ! grep -q -- "--file PDF" "$dir/out" ||
        ! grep -q "searchable PDF" "$dir/out" || [ -e "$dir/reached" ]; then
    echo "FAIL: --help should print the usage and stop" >&2
    failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "main job command line: all cases pass"
exit $((failures > 0))
