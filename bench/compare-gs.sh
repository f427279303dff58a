#!/bin/sh
# Plays one generated job of N pages (60 text lines and 40 shapes a page) to
# each printer language with the job tool, and the same content as a
# PostScript file through Ghostscript, as whole processes in alternating
# runs; prints per-added-page CPU for both sides, their ratio, output sizes
# and peak memory. See compare-gs.py --help for the options.
#
#   bench/compare-gs.sh [--qvjob PATH] [--runs N] [--pages 100,1000] [--memory-pages 10]
#
# The job tool should come from a Release tree built without sanitizers:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release --target qvjob
exec python3 "$(dirname "$0")/compare-gs.py" "$@"
