#!/bin/bash
# The main job's command line: bad input is refused with one line on stderr
# before anything is installed; good input gets as far as installing.
# The script runs from a copy whose install step is a stand-in that records
# that it was reached and stops there.
#   main_job_options_test.sh MAIN_JOB_SCRIPT MODEL_LIST FIXTURE_DIR
set -u
script=$1
models=$2
fixtures=$3
dir=$(mktemp -d)
trap 'chmod -R u+rwx "$dir"; rm -rf "$dir"' EXIT
mkdir -p "$dir/scripts" "$dir/ppd" "$dir/folder.pdf"
cp "$script" "$dir/scripts/main-job.sh"
cp "$models" "$dir/ppd/models.txt"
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
expect refused "not a readable PDF"  --file "$fixtures/truncated.pdf"
expect refused "not a readable PDF"  --file "$fixtures/encrypted.pdf" kest-gj200
expect refused "unknown option"      --colour
# Root reads any file, so only others can see an unreadable one refused.
if [ "$(id -u)" -ne 0 ]; then
    expect refused "cannot read"     --file "$dir/unreadable.pdf"
fi
expect accepted ""                   --file "$fixtures/text.pdf" kest-gj200 -o Duplex=DuplexNoTumble
expect accepted ""                   -f "$fixtures/document.pdf"
expect accepted ""                   kest-lx3100 -n 2

# An unknown model: refused with the models listed after the one line.
for model in kest-zz999 ../../etc/passwd "kest-gj200;reboot" kest-lx31; do
    rm -f "$dir/reached"
    bash "$dir/scripts/main-job.sh" --file "$fixtures/text.pdf" "$model" >"$dir/out" 2>"$dir/err"
    rc=$?
    if [ $rc -eq 0 ] || [ -e "$dir/reached" ] || [ "$(head -n 1 "$dir/err")" != "main-job.sh: unknown model: $model; the models are:" ] ||
            ! grep -qw kest-lx3100 "$dir/err" || ! grep -qw kest-gj200 "$dir/err"; then
        echo "FAIL: model $model should be refused with the list of models (status $rc):" >&2
        cat "$dir/err" >&2
        failures=$((failures + 1))
    fi
done

rm -f "$dir/reached"
if ! bash "$dir/scripts/main-job.sh" --help >"$dir/out" 2>&1 || ! grep -q -- "--file PDF" "$dir/out" ||
        ! grep -q "searchable PDF" "$dir/out" || ! grep -qw kest-lr2600-plus "$dir/out" || [ -e "$dir/reached" ]; then
    echo "FAIL: --help should print the usage and stop" >&2
    failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "main job command line: all cases pass"
exit $((failures > 0))
