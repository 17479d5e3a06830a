#!/bin/sh
# Sets up a fresh Debian machine, builds the package and runs its main job.
# For now the main job shows, for a bundled PPD and a CUPS option string,
# which product the filters recognise and the job settings they resolve.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build-main}
cmake -S . -B "$BUILD" -DKEST_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j2
PPD=${1:-$BUILD/ppd/generated/kest-lx3100.ppd}
OPTIONS=${2:-"PageSize=A4 Duplex=DuplexNoTumble ColorModel=Gray Collate=True Booklet=True Scale=1.5"}
exec "$BUILD/tools/jobinfo/kest-jobinfo" "$PPD" "$OPTIONS"
