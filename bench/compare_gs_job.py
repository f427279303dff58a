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
  text1   60 lines a page of 10-point text in one face (DejaVu Serif)
  document  a page as an application prints it: a heading and subheadings
          in a sans face, 28 lines of body text in a serif face, rules, a
          table of 6 x 4 ruled cells and a 1-bit figure beside the text
  colour  a colour page: bands of filled shapes in six colours, text in
          three colours and coloured rules (PCL 5e is held against
          pxlcolor; the monochrome PCL XL printer prints it in greys)
  box     a near-empty page: one outlined rectangle (the watermark section
          prints it with and without a watermark)

usage: compare_gs_job.py KIND PAGES JOB_OUT PS_OUT [--reverse] [--watermark]
       (FONTMAP and image files are written beside PS_OUT)
"""
import os
import sys

KINDS = ("text", "vector", "image", "office", "text1", "document", "colour", "box")
FACES = (
    ("QVSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
    ("QVSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
    ("QVMono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
)
SIZES = (6, 7, 8, 9)
ORIGIN = 150  # the printable area's corner, 1/600 inch in from the paper's
IMAGE_WIDTH, IMAGE_HEIGHT = 1200, 1500
FIGURE_WIDTH, FIGURE_HEIGHT = 1000, 800
HEAD_WIDTH, HEAD_HEIGHT = 3600, 600
WORDS = ("the quick brown fox jumps over a lazy dog while printers spool "
         "pages of text and shapes to measure what each added page costs").split()
GREYS = (40, 70, 170, 200, 230)  # clear of the middle, where ink is decided
# Colours whose grey, by any of the usual weightings, is clear of the middle.
COLOURS = ((0, 0, 160), (200, 20, 20), (0, 110, 40), (255, 225, 60), (160, 220, 255), (120, 0, 120))
# A watermark as a user's document sheet defines it: "CONFIDENTIAL" in
# Arial Bold, 72 points, along the page's diagonal (the job tool's set lines).
_WM = "set 366/378/380/"
WATERMARK = ("set 364/379/382 0\nset 364/379/381 0\nset 364/379/383 \"Bench\"\n" +
             "".join(_WM + line + "\n" for line in (
                 '384 "Bench"', '385 "CONFIDENTIAL"', '386 "Arial"', "387 0", "388 1", "390 72", "392 0",
                 "393 1", "394 0", "396 0", "397 0", "398 0", "399 0", "400 0", "403 192")))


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


def write_figure(path):
    """A PBM (P4) bar chart and its headerless bits: axes, seven bars, one
    of them a 50% checker. 1 is black in both."""
    w, h = FIGURE_WIDTH, FIGURE_HEIGHT
    heights = (500, 620, 380, 700, 560, 440, 660)
    rows = []
    for y in range(h):
        bits = 0
        for x in range(w):
            on = (40 <= x < 52 and 40 <= y < 760) or (40 <= x < 960 and 748 <= y < 760)
            k = (x - 100) // 120
            if not on and 0 <= k < len(heights) and (x - 100) % 120 < 80 and 748 - heights[k] <= y < 748:
                on = k != 3 or ((x // 4 + y // 4) % 2 == 0)
            bits = (bits << 1) | (1 if on else 0)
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


def page_fonts(kind):
    """(PostScript name, face, points) of the fonts a page of `kind` sets."""
    if kind == "text1":
        return [("T1", 1, 10)]
    if kind == "document":
        return [("DH", 0, 16), ("DS", 0, 11), ("DB", 1, 10), ("DT", 0, 9)]
    if kind == "colour":
        return [("CT", 0, 12)]
    return []


class Page:
    """Writes one page's drawing to both sides."""

    def __init__(self, job, ps, kind):
        self.job, self.ps = job, ps
        self.fonts = {name: (face, size) for name, face, size in page_fonts(kind)}
        self.font = None

    def text(self, font, x, y, text):
        if font != self.font:
            face, size = self.fonts[font]
            self.job.write("  font ttf %s %d\n" % (FACES[face][1], size))
            self.ps.write("%s setfont\n" % font)
            self.font = font
        self.job.write('  text enc 16 at %d %d "%s"\n' % (x, y, text))
        self.ps.write("%d %d moveto %s show\n" % (x, y, ps_string(text)))

    def fill(self, l, t, r, b, rgb):
        """A filled rectangle with no outline (a rule, a band)."""
        self.job.write("  nopen\n  brush rgb %d %d %d\n  rect %d %d %d %d\n" % (rgb + (l, t, r, b)))
        self.ps.write("%s setrgbcolor %d %d %d %d rectfill\n" % (
            " ".join("%g" % (c / 255.0) for c in rgb), l, t, r - l, b - t))

    def ellipse(self, l, t, r, b, rgb):
        self.job.write("  nopen\n  brush rgb %d %d %d\n  ellipse %d %d %d %d\n" % (rgb + (l, t, r, b)))
        self.ps.write("%s setrgbcolor %d %d %d %d E fill\n" % (
            " ".join("%g" % (c / 255.0) for c in rgb), l, t, r, b))

    def text_colour(self, rgb):
        self.job.write("  textcolor rgb %d %d %d\n" % rgb)
        self.ps.write("%s setrgbcolor\n" % " ".join("%g" % (c / 255.0) for c in rgb))


def write_page(kind, p, job, ps, figure):
    """The kinds drawn with Page: one-face text, a document page, a colour
    page and a near-empty page."""
    page = Page(job, ps, kind)
    black = (0, 0, 0)
    if kind == "text1":
        for row in range(60):
            page.text("T1", 60, 100 + row * 100, line_text(p, row))
    elif kind == "box":
        job.write("  pen 4 rgb 0 0 0\n  nobrush\n  rect 300 300 4800 700\n")
        ps.write("4 setlinewidth 0 setgray 300 300 4500 400 rectstroke\n")
    elif kind == "document":
        page.text("DH", 300, 200, "Quarterly report %d: printing costs" % p)
        page.fill(300, 260, 4800, 272, black)
        page.text("DS", 300, 420, "1. Summary")
        for row in range(14):
            page.text("DB", 300, 560 + row * 96, line_text(p, row)[:48])
        # A figure beside the text, at its own 600 dpi.
        job.write("  image pbm %s.pbm src 0 0 %d %d dst %d %d %d %d\n" % (
            figure, FIGURE_WIDTH, FIGURE_HEIGHT, 3600, 480, 3600 + FIGURE_WIDTH, 480 + FIGURE_HEIGHT))
        ps.write(ps_image(figure, 3600, 480, FIGURE_WIDTH, FIGURE_HEIGHT))
        page.text("DS", 300, 2000, "2. Costs per department")
        top, rows, cols, w, h = 2100, 6, 4, 1100, 130
        # Rules of 1/50 inch: thinner ones fall between the pixel rules of
        # the two sides (a GDI rectangle leaves its last row and column out).
        for r in range(rows + 1):
            page.fill(300, top + r * h, 300 + cols * w + 12, top + r * h + 12, black)
        for c in range(cols + 1):
            page.fill(300 + c * w, top, 300 + c * w + 12, top + rows * h + 12, black)
        for r in range(rows):
            for c in range(cols):
                cell = "Heading %d" % (c + 1) if r == 0 else "%d.%02d" % ((p * 13 + r * 7 + c * 3) % 1000, (r * c) % 100)
                page.text("DT", 340 + c * w, top + r * h + 95, cell)
        page.text("DS", 300, 3100, "3. Notes")
        for row in range(14):
            page.text("DB", 300, 3240 + row * 96, line_text(p, row + 20))
        page.fill(300, 4700, 4800, 4712, black)
        page.text("DT", 300, 4820, "Page %d" % p)
    else:  # colour
        for band in range(4):
            for k in range(12):
                rgb = COLOURS[(k + band + p) % len(COLOURS)]
                l, t = 200 + k * 380, 200 + band * 700
                if (k + band) % 2 == 0:
                    page.fill(l, t, l + 330, t + 300, rgb)
                else:
                    page.ellipse(l, t, l + 330, t + 300, rgb)
        for row in range(18):
            page.text_colour(COLOURS[row % 3])
            page.text("CT", 200, 3000 + row * 105, line_text(p, row))
        page.text_colour((0, 0, 0))
        for k, rgb in enumerate(COLOURS):
            page.fill(200, 5000 + k * 40, 4800, 5020 + k * 40, rgb)


def write(kind, pages, job_path, ps_path, reverse=False, watermark=False):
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
    figure = base + "-figure"
    if kind == "document" and not os.path.exists(figure + ".pbm"):
        write_figure(figure)
    if kind == "office" and not os.path.exists(head + ".pbm"):
        write_letterhead(head)
    s = 72.0 / 600.0
    with open(job_path, "w", encoding="latin-1") as job, open(ps_path, "w", encoding="latin-1") as ps:
        if watermark:
            job.write(WATERMARK)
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
        if kind in ("text1", "document", "colour"):
            for name, face, size in page_fonts(kind):
                u = size * 600.0 / 72.0
                ps.write("/%s /%s findfont [%g 0 0 %g 0 0] makefont def\n" % (name, FACES[face][0], u, -u))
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
            elif kind in ("text1", "document", "colour", "box"):
                write_page(kind, p, job, ps, figure)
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
    if kind == "document":
        readable.append(figure + ".raw")
    if kind == "office":
        readable.append(head + ".raw")
    return fontmap, readable


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    fontmap, _ = write(sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], "--reverse" in sys.argv[5:],
                       "--watermark" in sys.argv[5:])
    print("font map: " + fontmap)


if __name__ == "__main__":
    main()
