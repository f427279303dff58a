#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test through CTest. Installs what it needs on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."

# The last line: what the gpcl6 interpreter of ../shared/oracles needs;
# util-linux and mount give the read-only state tests their private mounts.
packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev
          util-linux mount python3 zlib1g-dev libpng-dev libpolyclipping-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation ghostscript libfreetype-dev
          libfontconfig1 libfreetype6 libpng16-16 libbrotli1 libexpat1 zlib1g)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
# -O1 -g1 keeps the sanitizer build quick while stack traces stay readable.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DDRV_SANITIZE=ON
cmake --build build/asan -j "$jobs"
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=$?
# A run that could not read pages back (no gpcl6 or gs outside CI) says how many it skipped.
if [ -s build/asan/readback-skips.txt ]; then
  echo "$(wc -l < build/asan/readback-skips.txt) read-backs were skipped for want of an interpreter:"
  sed 's/^[^:]*: //' build/asan/readback-skips.txt | sort | uniq -c
fi
exit "$status"
