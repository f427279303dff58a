#!/usr/bin/env bash
# Sets the sample job's settings on each printer's document sheet with the
# sheet tool (tools/uisheet/sample.sheet), writing the sample printer's
# pages as PNG files, then plays the sample job text (tools/qvjob/sample.job)
# with those settings on each printer language and prints the three output
# files' paths. Installs what it needs on a fresh machine and builds the
# tools in a Release tree (build messages go to standard error).
#
#   bash tools/sample-job.sh [FOLDER]      (default out)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev libpng-dev libpolyclipping-dev libfreetype-dev fonts-dejavu-core fonts-liberation)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi

folder=${1:-out}
mkdir -p "$folder/state"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build build/release -j "$(nproc)" --target qvjob uisheet >&2
for printer in mono-pclxl colour-pcl5e postscript; do
  # The sample printer's pages are kept (out/pages/page-<template>.png).
  pages=()
  [ "$printer" = mono-pclxl ] && pages=(--pages "$folder/pages")
  build/release/tools/uisheet/uisheet --state "$folder/state" --printer "$printer" "${pages[@]}" \
    -o "$folder/sample-$printer.dm" tools/uisheet/sample.sheet
  build/release/tools/qvjob/qvjob run --state "$folder/state" --printer "$printer" \
    --devmode "$folder/sample-$printer.dm" -o "$folder/sample-job-$printer.prn" tools/qvjob/sample.job
done
