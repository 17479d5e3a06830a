#!/bin/bash
# Runs the scaling script on real PDFs and checks the page sizes with pdfinfo.
# Arguments: the built script, the fixture folder.
set -uo pipefail
script=$1 fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Prints "W H" (rounded points) of every page, one line each.
sizes() {
    pdfinfo -f 1 -l 1000 "$1" | awk '$1 == "Page" && $3 == "size:" { printf "%d %d\n", $4 + 0.5, $6 + 0.5 }'
}

expect_sizes() {
    local what=$1 file=$2 expected=$3 got
    got=$(sizes "$file" | tr '\n' ',')
    if [[ $got != "$expected" ]]; then
        echo "FAIL: $what: pages $got, expected $expected"
        failures=$((failures + 1))
    fi
}

expect_refused() {
    local what=$1; shift
    rm -f "$work/bad.pdf" "$work/pwned"
    bash "$script" "$@" 2>/dev/null
    local rc=$?
    if (( rc != 2 )) || [[ -s $work/bad.pdf || -e $work/pwned ]]; then
        echo "FAIL: $what: status $rc"
        failures=$((failures + 1))
    fi
}

bash "$script" -s 0.500000 "$fixtures/text.pdf" "$work/half.pdf"
expect_sizes "text halved" "$work/half.pdf" "298 421,298 421,298 421,"

# Runs of different sizes each keep their own proportions.
bash "$script" -s 2 "$fixtures/mixed.pdf" "$work/double.pdf"
expect_sizes "mixed doubled" "$work/double.pdf" "1190 1684,1224 1584,840 1190,1684 2382,1684 1190,"

# Pages turned by /Rotate are scaled as they are shown.
bash "$script" -s 1.5 "$fixtures/rotate90.pdf" "$work/rot.pdf"
expect_sizes "rotated scaled" "$work/rot.pdf" "1263 893,1263 893,"

bash "$script" -r 'custom pts 1190 1684' "$fixtures/text.pdf" "$work/a2.pdf"
expect_sizes "resized to 1190x1684" "$work/a2.pdf" "1190 1684,1190 1684,1190 1684,"

expect_refused "factor with shell text" -s '1;touch pwned' "$fixtures/text.pdf" "$work/bad.pdf"
expect_refused "size with command substitution" -r "custom pts \$(touch $work/pwned) 10" "$fixtures/text.pdf" "$work/bad.pdf"
expect_refused "size with a quote" -r "custom pts 10' 10" "$fixtures/text.pdf" "$work/bad.pdf"
expect_refused "zero size" -r 'custom pts 0 10' "$fixtures/text.pdf" "$work/bad.pdf"
expect_refused "unknown mode" -x 1 "$fixtures/text.pdf" "$work/bad.pdf"

bash "$script" -s 2 "$fixtures/notpdf.pdf" "$work/fail.pdf" 2>/dev/null
if (( $? != 1 )); then echo "FAIL: not a PDF accepted"; failures=$((failures + 1)); fi

exit $(( failures > 0 ))
