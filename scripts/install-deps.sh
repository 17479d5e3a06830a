#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: apt only adds what is missing.
set -eu
export DEBIAN_FRONTEND=noninteractive
PACKAGES="
build-essential cmake pkg-config git ca-certificates
clang libclang-rt-14-dev
libgtest-dev libgmock-dev
libcups2-dev cups cups-daemon cups-client cups-bsd cups-ppdc cups-filters cups-ipp-utils
libusb-1.0-0-dev
libsane-dev sane-utils
qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qttools5-dev qttools5-dev-tools xvfb xauth
desktop-file-utils appstream
libjpeg-dev libtiff-dev zlib1g-dev libminizip-dev
libmupdf-dev libmujs-dev mupdf-tools libfreetype-dev libharfbuzz-dev libjbig2dec0-dev libopenjp2-7-dev libgumbo-dev
ghostscript qpdf poppler-utils pdfposter
libjbig-dev jbigkit-bin libpng-dev
tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim fonts-wqy-microhei
libtiff-tools libgxps-utils img2pdf
dpkg-dev fakeroot patchelf time
libpappl-dev cups-ipp-utils chromium
libmicrohttpd-dev libavahi-client-dev avahi-daemon avahi-utils sane-airscan openssl
"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
