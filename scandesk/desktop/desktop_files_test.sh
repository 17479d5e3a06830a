#!/bin/bash
# The installed desktop entry, icons and metainfo: the application's install
# script run into a staging folder, then the freedesktop and AppStream validators on what it
# put there, and every icon size the entry names present.
#   desktop_files_test.sh SCANDESK_BUILD_DIR APP_ID
set -eu
build=$1 id=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake -P "$build/cmake_install.cmake" >"$root.log" 2>&1 || { cat "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
fail=0
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail=1
appstreamcli validate --no-net "$metainfo" || fail=1
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root$exec_line" ] || { echo "the entry starts $exec_line, which is not installed" >&2; fail=1; }
for size in 48x48 128x128 256x256; do
    icon=$root/usr/share/icons/hicolor/$size/apps/$id.png
    [ -f "$icon" ] || { echo "no $size icon" >&2; fail=1; continue; }
    file "$icon" | grep -q "PNG image data, ${size/x/ x }" || { echo "$icon is not a $size PNG" >&2; fail=1; }
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || { echo "no scalable icon" >&2; fail=1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || { echo "metainfo names another entry" >&2; fail=1; }
exit $fail
