#!/usr/bin/env bash
# Plays the sample job text (tools/qvjob/sample.job) with the job tool and
# writes the printer's output file. Installs what it needs on a fresh
# machine, builds the job tool in a Release tree and prints the output
# file's path.
#
#   bash tools/sample-job.sh [OUTPUT]      (default out/sample-job.prn)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev libfreetype-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

output=${1:-out/sample-job.prn}
mkdir -p "$(dirname "$output")" out/state
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target qvjob
build/release/tools/qvjob/qvjob run --state out/state -o "$output" tools/qvjob/sample.job
