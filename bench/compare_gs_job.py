#!/usr/bin/env python3
"""Writes one generated job of N pages twice: as a job text for the job tool
and as a PostScript program that draws the same page for Ghostscript.

Both sides draw the same physical page: a letter page whose printable area
begins 1/4 inch in from the top left corner (the job tool's origin), the job
in its default units of 1/600 inch, the PostScript side under a matrix that
maps those units onto points. Three kinds of content:

  text    80 lines a page in 3 TrueType faces x 4 sizes (the same font files
          on both sides: Ghostscript gets them through a font map)
  vector  300 shapes a page: ellipses, polygons and closed Bezier figures,
          filled in greys and outlined
  image   a 1-bit image of 1200 x 1500 pixels, 2 x 2.5 inches at 600 dpi,
          read from the same file by both sides on every page
  office  a letter: a 1-bit letterhead of 3600 x 600 pixels (6 x 1 inch at
          600 dpi: a ring, bars and a dithered 36% grey patch) and 45 lines
          of 10-point text in one face

usage: compare_gs_job.py KIND PAGES JOB_OUT PS_OUT [--reverse]
       (FONTMAP and image files are written beside PS_OUT)
"""
import os
import sys

KINDS = ("text", "vector", "image", "office")
FACES = (
    ("QVSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    ("QVSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
    ("QVMono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
)
SIZES = (6, 7, 8, 9)
ORIGIN = 150  # the printable area's corner, 1/600 inch in from the paper's
IMAGE_WIDTH, IMAGE_HEIGHT = 1200, 1500
HEAD_WIDTH, HEAD_HEIGHT = 3600, 600
WORDS = ("the quick brown fox jumps over a lazy dog while printers spool "
         "pages of text and shapes to measure what each added page costs").split()
GREYS = (40, 70, 170, 200, 230)  # clear of the middle, where ink is decided


def line_text(page, row):
    start = (page * 7 + row * 3) % len(WORDS)
    words = [WORDS[(start + k) % len(WORDS)] for k in range(11)]
    return "%d.%02d %s" % (page, row, " ".join(words))


def vector_shapes(page):
    """300 shapes on a 15 x 20 grid of cells 320 x 315 units."""
    out = []
    for k in range(300):
        col, row = k % 15, k // 15
        x = 10 + col * 320 + (page % 5) * 2
        y = 10 + row * 315
        grey = GREYS[(k * 7 + page) % len(GREYS)]
        kind = k % 3
        if kind == 0:
            out.append(("ellipse", (x, y, x + 280, y + 260), grey))
        elif kind == 1:
            pts = [(x + 140, y), (x + 280, y + 100), (x + 230, y + 260), (x + 50, y + 260), (x, y + 100)]
            out.append(("polygon", pts, grey))
        else:
            pts = [(x, y + 130), (x + 40, y - 20), (x + 240, y - 20), (x + 280, y + 130),
                   (x + 240, y + 280), (x + 40, y + 280), (x, y + 130)]
            out.append(("bezier", pts, grey))
    return out


def write_bits(path, w, h, data):
    """The rows as a PBM (P4) and headerless for the PostScript side."""
    with open(path + ".pbm", "wb") as f:
        f.write(b"P4\n%d %d\n" % (w, h) + data)
    with open(path + ".raw", "wb") as f:
        f.write(data)


def write_image(path):
    """A PBM (P4) drawing of rings and stripes, and the same bits headerless
    for the PostScript side. 1 is black in both."""
    w, h = IMAGE_WIDTH, IMAGE_HEIGHT
    rows = []
    cx, cy = w // 2, h // 2
    for y in range(h):
        bits = 0
        dy2 = (y - cy) * (y - cy)
        for x in range(0, w, 4):
            d2 = (x - cx) * (x - cx) + dy2
            on = (int(d2 ** 0.5) // 24) % 2 == 0 if y < h * 2 // 3 else ((x + y) // 16) % 3 == 0
            bits = (bits << 4) | (0xF if on else 0)
        rows.append(bits.to_bytes(w // 8, "big"))
    write_bits(path, w, h, b"".join(rows))


def bayer8(x, y):
    rank = 0
    for bit in (2, 1, 0):
        xb, yb = (x >> bit) & 1, (y >> bit) & 1
        rank = rank * 4 + ((xb ^ yb) << 1 | yb)
    return rank


def write_letterhead(path):
    """A PBM (P4) letterhead and its headerless bits: a ring, three bars and
    a 36% ordered-dither grey patch at 600 dpi. 1 is black in both."""
    w, h = HEAD_WIDTH, HEAD_HEIGHT
    rows = []
    for y in range(h):
        bits = 0
        for x in range(w):
            d2 = (x - 300) ** 2 + (y - 300) ** 2
            on = (200 * 200 <= d2 <= 260 * 260
                  or (700 <= x < 3500 and (60 <= y < 140 or 460 <= y < 500))
                  or (700 <= x < 1000 and 200 <= y < 400)
                  or (1200 <= x < 2400 and 200 <= y < 400 and bayer8(x, y) >= 41))
            bits = (bits << 1) | (1 if on else 0)
        rows.append(bits.to_bytes(w // 8, "big"))
    write_bits(path, w, h, b"".join(rows))


def ps_image(path, l, t, w, h):
    return ("gsave %d %d translate %d %d scale /DeviceGray setcolorspace\n"
            "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 1 /Decode [1 0]\n"
            "   /ImageMatrix [%d 0 0 %d 0 0] /DataSource (%s.raw) (r) file >> image grestore\n" % (
                l, t, w, h, w, h, w, h, path))


def write_fontmap(path):
    with open(path, "w") as f:
        for name, file in FACES:
            f.write("/%s (%s) ;\n" % (name, file))


def ps_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def write(kind, pages, job_path, ps_path, reverse=False):
    """Writes the job text and the PostScript program; returns the files the
    PostScript side reads (font map, image), which Ghostscript must be let read."""
    if kind not in KINDS:
        raise ValueError("kind must be one of " + ", ".join(KINDS))
    base = os.path.join(os.path.dirname(os.path.abspath(ps_path)), "content")
    fontmap = base + ".fontmap"
    write_fontmap(fontmap)
    image = base + "-image"
    if kind == "image" and not os.path.exists(image + ".pbm"):
        write_image(image)
    head = base + "-letterhead"
    if kind == "office" and not os.path.exists(head + ".pbm"):
        write_letterhead(head)
    s = 72.0 / 600.0
    with open(job_path, "w", encoding="latin-1") as job, open(ps_path, "w", encoding="latin-1") as ps:
        if reverse:
            job.write("set 362/710 1\n")
        job.write('document "compare"\n')
        ps.write("%!PS-Adobe-3.0\n%%Pages: " + str(pages) + "\n%%EndComments\n")
        ps.write("<< /PageSize [612 792] >> setpagedevice\n")
        # Job units (1/600 inch, y down, from the printable area's corner) onto points.
        ps.write("/P { %g %g translate %g %g scale } bind def\n" % (ORIGIN * s, 792 - ORIGIN * s, s, -s))
        ps.write("/E { 4 dict begin /b exch def /r exch def /t exch def /l exch def\n"
                 "  matrix currentmatrix newpath l r add 2 div t b add 2 div translate\n"
                 "  r l sub 2 div b t sub 2 div scale 0 0 1 0 360 arc closepath setmatrix end } bind def\n")
        ps.write("/FS { gsave setgray fill grestore 0 setgray stroke } bind def\n")
        if kind == "office":
            u = 10 * 600.0 / 72.0
            ps.write("/F0 /%s findfont [%g 0 0 %g 0 0] makefont def\n" % (FACES[1][0], u, -u))
        if kind == "text":
            for f, (name, _) in enumerate(FACES):
                for z, size in enumerate(SIZES):
                    u = size * 600.0 / 72.0
                    ps.write("/F%d%d /%s findfont [%g 0 0 %g 0 0] makefont def\n" % (f, z, name, u, -u))
        for p in range(1, pages + 1):
            job.write("page\n")
            ps.write("%%%%Page: %d %d\nsave P\n" % (p, p))
            if kind == "text":
                for row in range(80):
                    f, z = row % 3, (row // 3) % 4
                    y = 100 + row * 76
                    text = line_text(p, row)
                    job.write('  font ttf %s %d\n  text enc 16 at 60 %d "%s"\n' % (FACES[f][1], SIZES[z], y, text))
                    ps.write("F%d%d setfont 60 %d moveto %s show\n" % (f, z, y, ps_string(text)))
            elif kind == "vector":
                job.write("  pen 4 rgb 0 0 0\n")
                ps.write("4 setlinewidth\n")
                for shape, pts, g in vector_shapes(p):
                    job.write("  brush rgb %d %d %d\n" % (g, g, g))
                    grey = "%g" % (g / 255.0)
                    if shape == "ellipse":
                        job.write("  ellipse %d %d %d %d\n" % pts)
                        ps.write("%d %d %d %d E %s FS\n" % (pts + (grey,)))
                    elif shape == "polygon":
                        job.write("  polygon %s\n" % " ".join("%d %d" % q for q in pts))
                        ps.write("newpath %d %d moveto %s closepath %s FS\n" % (
                            pts[0] + (" ".join("%d %d lineto" % q for q in pts[1:]), grey)))
                    else:
                        job.write("  path begin ; bezier %s ; path end close\n" % " ".join("%d %d" % q for q in pts))
                        ps.write("newpath %d %d moveto %s closepath %s FS\n" % (
                            pts[0] + (" ".join("%d %d %d %d %d %d curveto" % (pts[i] + pts[i + 1] + pts[i + 2])
                                               for i in (1, 4)), grey)))
            elif kind == "office":
                l, t = 300, 0
                job.write("  image pbm %s.pbm src 0 0 %d %d dst %d %d %d %d\n" % (
                    head, HEAD_WIDTH, HEAD_HEIGHT, l, t, l + HEAD_WIDTH, t + HEAD_HEIGHT))
                ps.write(ps_image(head, l, t, HEAD_WIDTH, HEAD_HEIGHT))
                job.write("  font ttf %s 10\n" % FACES[1][1])
                ps.write("F0 setfont\n")
                for row in range(45):
                    y = 900 + row * 115
                    text = line_text(p, row)
                    job.write('  text enc 16 at 300 %d "%s"\n' % (y, text))
                    ps.write("300 %d moveto %s show\n" % (y, ps_string(text)))
            else:
                l, t = 600, 600
                job.write("  image pbm %s.pbm src 0 0 %d %d dst %d %d %d %d\n" % (
                    image, IMAGE_WIDTH, IMAGE_HEIGHT, l, t, l + IMAGE_WIDTH, t + IMAGE_HEIGHT))
                ps.write(ps_image(image, l, t, IMAGE_WIDTH, IMAGE_HEIGHT))
            ps.write("restore showpage\n")
            job.write("endpage\n")
        job.write("enddocument\n")
        ps.write("%%EOF\n")
    readable = [fontmap] + [f for _, f in FACES]
    if kind == "image":
        readable.append(image + ".raw")
    if kind == "office":
        readable.append(head + ".raw")
    return fontmap, readable


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    fontmap, _ = write(sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], "--reverse" in sys.argv[5:])
    print("font map: " + fontmap)


if __name__ == "__main__":
    main()
