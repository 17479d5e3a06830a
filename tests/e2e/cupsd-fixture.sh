#!/bin/bash
# A private CUPS scheduler for tests: its own configuration, spool, state and
# log folders below one folder, listening on a free loopback port only.
#
#   cupsd-fixture.sh start DIR [FILTER_DIR [NAME=VALUE ...]]
#       Starts cupsd with everything below DIR and prints "CUPS_SERVER=host:port"
#       (also written to DIR/cupsd.env). With FILTER_DIR, the files in it are
#       offered to the scheduler as filters beside the system's own (an empty
#       FILTER_DIR offers none). Each NAME=VALUE is set in the environment of
#       the filters and backends.
#   cupsd-fixture.sh add-queue DIR NAME PPD DEVICE_URI
#       Adds an enabled, accepting queue NAME with that PPD and device URI
#       (e.g. socket://127.0.0.1:PORT or file:///dev/null).
#   cupsd-fixture.sh stop DIR
#       Stops the scheduler started in DIR (DIR itself is left to the caller).
#
# Runs as root (as CI does); filters and backends then run as user lp, so DIR
# is made traversable.
set -eu

usage() {
    sed -n '2,19p' "$0" >&2
    exit 2
}

server_of() {
    sed -n 's/^CUPS_SERVER=//p' "$1/cupsd.env"
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pick_port() {
    local port tries=0
    while [ $tries -lt 200 ]; do
        port=$((20000 + RANDOM % 30000))
        if ! port_in_use "$port"; then
            echo "$port"
            return 0
        fi
        tries=$((tries + 1))
    done
    echo "no free port found" >&2
    return 1
}

make_serverbin() {
    local dir=$1 filters=$2 bin=$1/serverbin entry
    mkdir -p "$bin/filter"
    for entry in /usr/lib/cups/*; do
        [ "$(basename "$entry")" = filter ] || ln -sfn "$entry" "$bin/"
    done
    for entry in /usr/lib/cups/filter/* "$filters"/*; do
        [ -e "$entry" ] && ln -sfn "$(readlink -f "$entry")" "$bin/filter/$(basename "$entry")"
    done
    echo "$bin"
}

start() {
    local dir=$1 filters=${2:-} serverbin=/usr/lib/cups port attempt setenv="" pair
    [ -n "$dir" ] || usage
    shift $(($# < 2 ? $# : 2))
    for pair in "$@"; do
        case "$pair" in
            [A-Za-z_]*=*) setenv="${setenv}SetEnv ${pair%%=*} ${pair#*=}"$'\n' ;;
            *) usage ;;
        esac
    done
    mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/state" "$dir/cache" "$dir/log"
    chmod 755 "$dir"
    [ -n "$filters" ] && serverbin=$(make_serverbin "$dir" "$filters")
    cat > "$dir/conf/cups-files.conf" <<EOF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
StateDir $dir/state
CacheDir $dir/cache
ServerBin $serverbin
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice Yes
User lp
Group lp
SystemGroup root
${setenv}
EOF
    for attempt in 1 2 3; do
        port=$(pick_port)
        cat > "$dir/conf/cupsd.conf" <<EOF
LogLevel debug
Listen 127.0.0.1:$port
Browsing Off
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
        cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" > "$dir/log/cupsd.out" 2>&1 &
        echo $! > "$dir/cupsd.pid"
        for _ in $(seq 1 100); do
            if port_in_use "$port"; then
                echo "CUPS_SERVER=127.0.0.1:$port" > "$dir/cupsd.env"
                cat "$dir/cupsd.env"
                return 0
            fi
            kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
            sleep 0.1
        done
        stop "$dir" || true
    done
    echo "cupsd did not start; see $dir/log" >&2
    return 1
}

add_queue() {
    local dir=$1 name=$2 ppd=$3 uri=$4
    lpadmin -h "$(server_of "$dir")" -p "$name" -v "$uri" -P "$ppd" -E
    cupsaccept -h "$(server_of "$dir")" "$name"
}

stop() {
    local dir=$1 pid
    [ -f "$dir/cupsd.pid" ] || return 0
    pid=$(cat "$dir/cupsd.pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    fi
    rm -f "$dir/cupsd.pid"
}

[ $# -ge 2 ] || usage
command=$1
shift
case "$command" in
    start) start "$@" ;;
    add-queue) [ $# -eq 4 ] || usage; add_queue "$@" ;;
    stop) [ $# -eq 1 ] || usage; stop "$1" ;;
    *) usage ;;
esac
