#!/bin/bash
# `cmake --install` into a staging folder lays the package out as CUPS needs
# it: every filter our PPDs name is in the filter folder with the owner and
# mode the scheduler accepts, the helpers and libraries are in their fixed
# places, every program finds its libraries, and cupstestppd, looking below
# the staging folder, finds the filters of every PPD.
# The OCR program and its data are links at their fixed paths to Debian's.
# The SANE backend is where Debian's SANE loads backends, with its dll.d
# entry and its kest.conf. The commands users type are linked in /usr/bin.
# The scan and print servers' units are installed but not enabled.
#   package_layout_test.sh BUILD FILTER_DIR PPD_DIR BACKEND PDFSCALE COLORLIB_DIR LIB_DIR \
#                          TESSERACT SYSTEM_TESSERACT TESSDATA SYSTEM_TESSDATA \
#                          SANE_BACKEND_DIR SANE_CONFIG_DIR BIN_DIR
set -eu
build=$1 filter_dir=$2 ppd_dir=$3 backend=$4 pdfscale=$5 colorlib_dir=$6 lib_dir=$7
tesseract=$8 system_tesseract=$9 tessdata=${10} system_tessdata=${11}
sane_backend_dir=${12} sane_config_dir=${13} bin_dir=${14}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail=0
problem() {
    echo "$*" >&2
    fail=1
}

DESTDIR=$root cmake --install "$build" >"$root.log" 2>&1 || { cat "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"

ppds=("$root$ppd_dir"/*.ppd)
[ -e "${ppds[0]}" ] || problem "no PPD in $ppd_dir"
for ppd in "${ppds[@]}"; do
    [ "$(stat -c %a "$ppd")" = 644 ] || problem "$ppd: mode $(stat -c %a "$ppd")"
done

# A filter must be root's (when we install as root) and writable by its owner only.
filters=$(sed -n 's/^\*cupsFilter2: "[^"]* [^"]* [0-9]* \([^"]*\)"/\1/p; s/^\*cupsPreFilter: "[^"]* [0-9]* \([^"]*\)"/\1/p' \
    "${ppds[@]}" | sort -u)
[ -n "$filters" ] || problem "the PPDs name no filter"
for f in $filters; do
    path=$root$filter_dir/$f
    if [ ! -f "$path" ]; then
        problem "filter $f is not installed in $filter_dir"
        continue
    fi
    [ "$(stat -c %a "$path")" = 755 ] || problem "filter $f: mode $(stat -c %a "$path"), not 755"
    [ "$(id -u)" -ne 0 ] || [ "$(stat -c %u "$path")" = 0 ] || problem "filter $f is not owned by root"
done

for file in "$backend" "$pdfscale"; do
    [ -x "$root$file" ] || problem "$file is not installed as a program"
done
[ -f "$root$colorlib_dir/libGdiColorLib.so" ] || problem "libGdiColorLib.so is not in $colorlib_dir"
[ "$(readlink "$root$tesseract")" = "$system_tesseract" ] || problem "$tesseract is not a link to $system_tesseract"
[ "$(readlink "$root$tessdata")" = "$system_tessdata" ] || problem "$tessdata is not a link to $system_tessdata"

for program in scandesk kest-scan kest-scansim kest-escl kest-printer-app; do
    if [ "$(readlink "$root/usr/bin/$program")" != "$bin_dir/$program" ] || [ ! -x "$root$bin_dir/$program" ]; then
        problem "/usr/bin/$program is not a link to the installed $bin_dir/$program"
    fi
done

# The two servers come with their units, which the package does not enable,
# and the scan server with its settings file.
for unit in kest-escl kest-printer-app; do
    [ -f "$root/lib/systemd/system/$unit.service" ] || problem "$unit.service is not in /lib/systemd/system"
done
enabled=$(find "$root" -path '*/systemd/system/*.wants/*' 2>/dev/null)
[ -z "$enabled" ] || problem "the package enables $enabled"
[ -f "$root/etc/kest-printer/escl.conf" ] || problem "escl.conf is not in /etc/kest-printer"

# The SANE backend: the name the dll backend opens, only its entry points
# exported, its libraries found, named in dll.d, with its configuration.
sane_lib=$root$sane_backend_dir/libsane-kest.so.1
if [ -f "$sane_lib" ]; then
    exported=$(nm -D --defined-only "$sane_lib" | awk '$2 == "T" { print $3 }' | sort)
    [ "$(echo "$exported" | grep -c '^sane_kest_')" = 13 ] || problem "libsane-kest.so.1 lacks SANE entry points"
    others=$(echo "$exported" | grep -v '^sane_kest_' | grep -v '^_' || true)
    [ -z "$others" ] || problem "libsane-kest.so.1 exports $others"
    missing=$(ldd "$sane_lib" | grep 'not found' || true)
    [ -z "$missing" ] || problem "libsane-kest.so.1: $missing"
else
    problem "libsane-kest.so.1 is not in $sane_backend_dir"
fi
[ "$(grep -v '^#' "$root$sane_config_dir/dll.d/kest" 2>/dev/null)" = kest ] || problem "no dll.d entry for kest in $sane_config_dir"
[ -f "$root$sane_config_dir/kest.conf" ] || problem "kest.conf is not in $sane_config_dir"

# Every program finds its libraries once installed: our own through the
# package's library folder, the rest on the system.
for prog in "$root$filter_dir"/* "$root$backend"; do
    [ -f "$prog" ] && readelf -h "$prog" >/dev/null 2>&1 || continue
    if ! readelf -d "$prog" | grep -q 'NEEDED.*libkestpdf' ; then
        continue
    fi
    readelf -d "$prog" | grep -q "R.*PATH.*\[$lib_dir\]" || problem "$(basename "$prog") does not look in $lib_dir"
    missing=$(LD_LIBRARY_PATH=$root$lib_dir ldd "$prog" | grep 'not found' || true)
    [ -z "$missing" ] || problem "$(basename "$prog"): $missing"
done

# cupstestppd below the staging root finds each PPD's filters.
for ppd in "${ppds[@]}"; do
    out=$(cupstestppd -R "$root" -W none "$ppd" 2>&1) || true
    if echo "$out" | grep -qi 'filter'; then
        problem "$(basename "$ppd"): $(echo "$out" | grep -i filter | head -3)"
    fi
done

[ $fail -eq 0 ] && echo "package layout ok: $(echo "$filters" | wc -w) filters, ${#ppds[@]} PPDs"
exit $fail
