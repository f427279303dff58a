#!/bin/sh
# Times the job tool against Ghostscript on the same physical page, like for
# like: seven kinds of content (text in 3 TrueType faces x 4 sizes, text in
# one face, vector shapes with grey fills, a 1-bit 600-dpi image, an office
# letter, a document page with two faces, rules, a figure and a table, a
# colour page), each printed in the three languages and converted by gs from
# PostScript drawing the same page with the same font files; page 1 of both
# sides is rendered and compared first, and a pair whose pages differ is not
# timed. Whole processes, pairs in alternating runs, medians; per-added-page
# CPU, ratios, output bytes, peak memory at both page counts, reverse order
# paired with in order, a watermarked near-empty page paired with a plain
# one. Short by default (10 and 100 pages); --full for 10 and 1000. See
# compare-gs.py --help. Not for CI.
#
#   bench/compare-gs.sh [--qvjob PATH] [--kinds text,text1,vector,image,office,document,colour]
#                       [--languages pclxl,ps,pcl5e] [--runs N] [--pages 10,100 | --full]
#                       [--no-reverse] [--no-watermark] [--no-timing]
#
# The job tool should come from a Release tree built without sanitizers:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release --target qvjob
# The PCL pages are rendered by gpcl6 ($GPCL6, else ../shared/oracles/gpcl6).
exec python3 "$(dirname "$0")/compare-gs.py" "$@"
