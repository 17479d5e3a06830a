# Timing helpers sourced by the benchmark scripts; WORK must name a folder.

# "wall cpu" of one command, both in seconds.
measure() {
    /usr/bin/time -f '%e %U %S' -o "$WORK/time" "$@" >/dev/null
    awk '{ print $1, $2 + $3 }' "$WORK/time"
}
# The smaller of two "wall cpu" pairs, field by field.
best() {
    if [ -z "$1" ]; then echo "$2"; return; fi
    echo "$1 $2" | awk '{ print ($3 < $1 ? $3 : $1), ($4 < $2 ? $4 : $2) }'
}
