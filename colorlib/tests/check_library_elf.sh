#!/bin/sh
# Checks the built library's dynamic section: it needs only libc and libm
# (plus the sanitizer runtimes in a sanitizer build), and it exports only the
# dispatchers and the generation-suffixed functions and tables.
# Usage: check_library_elf.sh LIBRARY SANITIZE(ON|OFF)
set -eu
lib=$1
sanitize=$2
status=0

needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for n in $needed; do
    case $n in
        libc.so.*|libm.so.*) ;;
        libasan.so.*|libubsan.so.*|libstdc++.so.*|libgcc_s.so.*)
            if [ "$sanitize" != ON ]; then
                echo "unexpected NEEDED entry: $n"; status=1
            fi ;;
        *) echo "unexpected NEEDED entry: $n"; status=1 ;;
    esac
done

exported=$(nm -D --defined-only "$lib" | awk '{print $3}')
for s in $exported; do
    case $s in
        GetCMSDllVersion|GdiColormain|*_kilda|*_jotta) ;;
        *) echo "unexpected exported symbol: $s"; status=1 ;;
    esac
done
for s in GetCMSDllVersion GdiColormain GdiColormain_kilda GdiColormain_jotta \
         GDI_sRGB2CMYK_kilda GDI_ht_jotta bi_highLPI_K_cluster_thresh_kilda \
         sRGBTable_Vivid_600_jotta curTonerChan_jotta; do
    echo "$exported" | grep -qx "$s" || { echo "missing export: $s"; status=1; }
done
[ $status -eq 0 ] && echo "NEEDED: $(echo $needed); $(echo "$exported" | wc -l) exported symbols"
exit $status
