#!/usr/bin/env bash
# Plays the sample job text (tools/qvjob/sample.job) with the job tool on
# each printer language and prints the three output files' paths. Installs
# what it needs on a fresh machine and builds the job tool in a Release tree
# (build messages go to standard error).
#
#   bash tools/sample-job.sh [FOLDER]      (default out)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev libpng-dev libfreetype-dev fonts-dejavu-core)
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
cmake --build build/release -j "$(nproc)" --target qvjob >&2
for printer in mono-pclxl colour-pcl5e postscript; do
  build/release/tools/qvjob/qvjob run --state "$folder/state" --printer "$printer" \
    -o "$folder/sample-job-$printer.prn" tools/qvjob/sample.job
done
