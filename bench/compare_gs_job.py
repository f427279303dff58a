#!/usr/bin/env python3
"""Writes one generated job of N pages twice: as a job text for the job tool
and as a PostScript program with the same content for Ghostscript.

Each page holds 60 text lines (a TrueType font, 10 points) and 40 shapes
(rectangles, ellipses, polylines, filled and stroked), in page units of
1/300 inch on a letter page; the PostScript side draws the same figures at
the same places in points (72/300 scale).

usage: compare_gs_job.py PAGES JOB_OUT PS_OUT FONT_FILE [--reverse]
"""
import sys

WORDS = ("the quick brown fox jumps over a lazy dog while printers spool "
         "pages of text and shapes to measure what each added page costs").split()


def line_text(page, row):
    start = (page * 7 + row * 3) % len(WORDS)
    words = [WORDS[(start + k) % len(WORDS)] for k in range(9)]
    return "%d.%02d %s" % (page, row, " ".join(words))


def shapes(page):
    out = []
    for k in range(40):
        col, row = k % 8, k // 8
        x = 150 + col * 280 + (page % 5) * 4
        y = 150 + row * 40
        kind = k % 4
        grey = (k * 37 + page * 11) % 200
        if kind == 0:
            out.append(("rect", x, y, x + 220, y + 30, grey))
        elif kind == 1:
            out.append(("ellipse", x, y, x + 220, y + 30, grey))
        elif kind == 2:
            out.append(("polyline", [(x, y), (x + 100, y + 30), (x + 220, y)], grey))
        else:
            out.append(("polygon", [(x, y + 30), (x + 110, y), (x + 220, y + 30)], grey))
    return out


def write(pages, job_path, ps_path, font, reverse=False):
    s = 72.0 / 300.0
    with open(job_path, "w", encoding="latin-1") as job, open(ps_path, "w", encoding="latin-1") as ps:
        if reverse:
            job.write("set 362/710 1\n")
        job.write('document "compare"\n')
        ps.write("%!PS-Adobe-3.0\n%%Pages: " + str(pages) + "\n%%EndComments\n")
        ps.write("/F /Helvetica findfont %g scalefont def\n" % (10 / s))
        ps.write("/R { 4 dict begin /b exch def /r exch def /t exch def /l exch def\n"
                 "  newpath l t moveto r t lineto r b lineto l b lineto closepath end } bind def\n")
        ps.write("/E { 4 dict begin /b exch def /r exch def /t exch def /l exch def\n"
                 "  matrix currentmatrix newpath l r add 2 div t b add 2 div translate\n"
                 "  r l sub 2 div b t sub 2 div scale 0 0 1 0 360 arc closepath setmatrix end } bind def\n")
        # The job's page units are 1/300 inch with y growing down.
        ps.write("/P { 0 792 translate %g %g scale } bind def\n" % (s, -s))
        for p in range(1, pages + 1):
            job.write("page\n  font ttf %s 10\n  pen 2 rgb 0 0 0\n" % font)
            ps.write("%%%%Page: %d %d\nsave P 2 setlinewidth\n" % (p, p))
            for sh in shapes(p):
                g = sh[-1]
                if sh[0] in ("rect", "ellipse"):
                    _, l, t, r, b, _ = sh
                    job.write("  brush rgb %d %d %d\n  %s %d %d %d %d\n" % (g, g, g, sh[0], l, t, r, b))
                    op = "R" if sh[0] == "rect" else "E"
                    ps.write("%d %d %d %d %s gsave %g setgray fill grestore 0 setgray stroke\n"
                             % (l, t, r, b, op, g / 255.0))
                else:
                    pts = sh[1]
                    job.write("  brush rgb %d %d %d\n  %s %s\n"
                              % (g, g, g, sh[0], " ".join("%d %d" % q for q in pts)))
                    ps.write("newpath %d %d moveto " % pts[0])
                    ps.write(" ".join("%d %d lineto" % q for q in pts[1:]))
                    if sh[0] == "polygon":
                        ps.write(" closepath gsave %g setgray fill grestore" % (g / 255.0))
                    ps.write(" 0 setgray stroke\n")
            ps.write("gsave 1 -1 scale F setfont\n")
            for row in range(60):
                y = 420 + row * 45
                text = line_text(p, row)
                job.write('  text enc 16 at 150 %d "%s"\n' % (y, text))
                ps.write("150 %d moveto (%s) show\n" % (-y, text))
            ps.write("grestore restore showpage\n")
            job.write("endpage\n")
        job.write("enddocument\n")
        ps.write("%%EOF\n")


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    write(int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], "--reverse" in sys.argv[5:])


if __name__ == "__main__":
    main()
