#!/usr/bin/env python3
"""Times the job tool against Ghostscript on the same page, like for like.

For each content kind (compare_gs_job.py: text in three faces and in one,
vector, image, office, a document page, a colour page) one job of N
pages is generated as a job text and as a PostScript program drawing the
same physical page (same paper, units and places, the same TrueType files,
which Ghostscript reads through a font map). Before anything is timed, page
1 of both sides of every pair is rendered at 50 dpi (PCL by gpcl6,
PostScript by gs) and held against each other with the fidelity tests'
measures (ink differing beyond a pixel, tone of 8 x 8 cells) and their 1%
threshold: a pair whose pages differ is not timed (a wrong page is never
timed) and the run fails at its end.

Pairs, each timed on its own (A B A B ..., one warm-up, medians):
PCL XL (mono-pclxl, 600 dpi) against pxlmono at 600 dpi, PostScript
(postscript, 600 dpi) against ps2write at 600 dpi, PCL 5e (colour-pcl5e,
300 dpi) against pxlmono at 300 dpi (the nearest vector device), and on the
colour page against pxlcolor at 300 dpi. Reverse order is paired with the
same job in order (A reversed, B in order).

CPU is user + system of the whole process (the kernel's accounting of the
child, wait4); per added page = (median at the larger page count - median
at the smaller) / (difference): start-up cancels. Peak memory (largest
resident set, from /usr/bin/time) at the smaller and larger counts, in
order and reversed, and per pair on both sides (the ratio of the larger
count's to the smaller's: flat memory is 1.00). Output bytes per added page
on both sides.

The watermark section pairs a near-empty page (one rectangle) with a
watermark (a sheet's "CONFIDENTIAL" in Arial Bold along the diagonal)
against the same page without one, on each printer: CPU per added page of
each and their ratio.

The default run is short (10 and 100 pages); --full takes 10 and 1000
pages. Not for CI: it takes minutes and its figures follow the machine's load.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_gs_job  # noqa: E402

# label, job tool profile, printer resolution, gs device, page language
PAIRS = [
    ("PCL XL", "mono-pclxl", 600, "pxlmono", "pcl"),
    ("PostScript", "postscript", 600, "ps2write", "ps"),
    ("PCL 5e", "colour-pcl5e", 300, "pxlmono", "pcl"),
]
LANGUAGE_KEYS = {"pclxl": "mono-pclxl", "ps": "postscript", "pcl5e": "colour-pcl5e"}
# A colour printer's pair on the colour page: Ghostscript's colour device.
COLOUR_DEVICES = {("colour", "colour-pcl5e"): "pxlcolor"}
DEFAULT_KINDS = "text,text1,vector,image,office,document,colour"


def pairs_for(kind, pairs):
    return [(label, profile, dpi, COLOUR_DEVICES.get((kind, profile), device), lang)
            for label, profile, dpi, device, lang in pairs]
CHECK_DPI = 50
THRESHOLD = 0.01  # the fidelity tests' pair threshold, ink and tone


# ---- page 1 held against the other side -------------------------------------------------

def read_pgm(data):
    """(width, height, bytes) of a binary PGM; raises ValueError on anything else."""
    fields, pos = [], 0
    while len(fields) < 4:
        while pos < len(data) and data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while pos < len(data) and not data[pos:pos + 1].isspace():
            pos += 1
        if start == pos:
            raise ValueError("a cut PGM header")
        fields.append(data[start:pos])
    if fields[0] != b"P5" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PGM")
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + w * h]
    if w <= 0 or h <= 0 or len(pixels) != w * h:
        raise ValueError("a PGM shorter than its size")
    return w, h, pixels


INK_TABLE = bytes(ord("1") if v < 128 else ord("0") for v in range(256))


def ink_rows(w, h, pixels):
    """Each row's inked pixels (< 128) as the bits of an integer."""
    return [int(pixels[y * w:(y + 1) * w].translate(INK_TABLE), 2) for y in range(h)]


def near(rows, w):
    """Ink within a pixel (3 x 3), row by row."""
    mask = (1 << w) - 1
    wide = [(r | (r << 1) | (r >> 1)) & mask for r in rows]
    out = []
    for y in range(len(rows)):
        v = wide[y]
        if y > 0:
            v |= wide[y - 1]
        if y + 1 < len(rows):
            v |= wide[y + 1]
        out.append(v)
    return out


def page_differences(a, b):
    """(ink, tone) differences of two rendered pages as the fidelity tests
    measure them; 1.0 both when the papers differ by more than a pixel."""
    (wa, ha, pa), (wb, hb, pb) = a, b
    if abs(wa - wb) > 1 or abs(ha - hb) > 1:
        return 1.0, 1.0
    if pa.translate(INK_TABLE).count(b"1") == 0 or pb.translate(INK_TABLE).count(b"1") == 0:
        return 1.0, 1.0  # a blank page matches nothing
    w, h = min(wa, wb), min(ha, hb)
    crop = lambda wd, px: b"".join(px[y * wd:y * wd + w] for y in range(h))  # noqa: E731
    pa, pb = crop(wa, pa), crop(wb, pb)
    ra, rb = ink_rows(w, h, pa), ink_rows(w, h, pb)
    na, nb = near(ra, w), near(rb, w)
    differing = sum(bin((ra[y] & ~nb[y]) | (rb[y] & ~na[y])).count("1") for y in range(h))
    cells = tone = 0
    for top in range(0, h, 8):
        for left in range(0, w, 8):
            sa = sb = count = 0
            for y in range(top, min(top + 8, h)):
                row = slice(y * w + left, y * w + min(left + 8, w))
                sa += sum(pa[row])
                sb += sum(pb[row])
                count += row.stop - row.start
            cells += 1
            if abs(sa - sb) * 4 > 255 * count:
                tone += 1
    return differing / (w * h), tone / cells


def decode_tbcp(data):
    if b"\x01M%!" not in data:
        return data
    out, i = bytearray(), 0
    while i < len(data):
        if data[i] == 1 and i + 1 < len(data):
            if data[i + 1] != ord("M"):
                out.append(data[i + 1] ^ 0x40)
            i += 2
        else:
            out.append(data[i])
            i += 1
    return bytes(out)


def render_page1(program, path, work, tag):
    src = path
    if program.endswith("gs"):
        with open(path, "rb") as f:
            data = f.read()
        decoded = decode_tbcp(data)
        if decoded is not data:
            src = os.path.join(work, tag + ".decoded.ps")
            with open(src, "wb") as f:
                f.write(decoded)
    out = os.path.join(work, tag + ".pgm")
    proc = subprocess.run([program, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pgmraw",
                           "-r%d" % CHECK_DPI, "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=" + out, src],
                          capture_output=True)
    if proc.returncode != 0 or not os.path.exists(out):
        sys.exit("%s could not render page 1 of %s:\n%s" % (program, path, proc.stdout.decode(errors="replace")
                                                              + proc.stderr.decode(errors="replace")))
    with open(out, "rb") as f:
        return read_pgm(f.read())


# ---- timing ------------------------------------------------------------------------------

def measure(argv, out_path, peak_path):
    """CPU seconds, peak KiB and output bytes of one whole process.

    The peak comes from /usr/bin/time: a process started straight from this
    script would report this script's own peak when that is larger (the
    kernel carries it across exec). The CPU is that of the whole child
    (time's own share is a constant that cancels per added page)."""
    if os.path.exists(out_path):
        os.unlink(out_path)
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_path] + argv, stdout=null,
                                stderr=subprocess.PIPE)
        err = proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("failed (%d): %s\n%s" % (code, " ".join(argv), err.decode(errors="replace")))
    with open(peak_path) as f:
        peak = int(f.read().split()[-1])
    size = os.path.getsize(out_path) if os.path.exists(out_path) else 0
    return usage.ru_utime + usage.ru_stime, peak, size


def paired(a, b, runs, peak):
    """A B A B ... after one warm-up of each; the two lists of runs."""
    measure(*a, peak)
    measure(*b, peak)
    ra, rb = [], []
    for _ in range(runs):
        ra.append(measure(*a, peak))
        rb.append(measure(*b, peak))
    return ra, rb


def med(runs, i):
    return statistics.median(r[i] for r in runs)


def watermark_section(args, pairs, work, peak, small, large):
    """A near-empty page with a watermark against the same page without,
    per printer, paired, per added page."""
    files = {}
    for n in (small, large):
        for marked in (False, True):
            job = os.path.join(work, "box-%d%s.job" % (n, "-wm" if marked else ""))
            compare_gs_job.write("box", n, job, os.path.join(work, "box-%d.ps" % n), watermark=marked)
            files[(n, marked)] = job

    def ours(n, profile, marked):
        out = os.path.join(work, "wm-%s%s.out" % (profile, "-wm" if marked else ""))
        return [args.qvjob, "run", "--state", os.path.join(work, "state"), "--printer", profile, "-o", out,
                files[(n, marked)]], out

    span = large - small
    print("== watermark: a near-empty page (one rectangle) with \"CONFIDENTIAL\" along the diagonal against "
          "the same page without it")
    print("   per added page (%d -> %d pages) | CPU ms: plain  watermarked  ratio | bytes: plain  watermarked" % (
        small, large))
    for profile in dict.fromkeys(p[1] for p in pairs):
        got = {n: paired(ours(n, profile, True), ours(n, profile, False), args.runs, peak) for n in (small, large)}
        marked = (med(got[large][0], 0) - med(got[small][0], 0)) / span
        plain = (med(got[large][1], 0) - med(got[small][1], 0)) / span
        mb = (got[large][0][-1][2] - got[small][0][-1][2]) / span
        pb = (got[large][1][-1][2] - got[small][1][-1][2]) / span
        print("   %-13s %19s | %11.3f %12.3f %6.2f | %12.0f %12.0f" % (
            profile, "", plain * 1e3, marked * 1e3, marked / plain if plain > 0 else float("nan"), pb, mb))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, ".."))
    parser.add_argument("--qvjob", default=os.path.join(root, "build", "release", "tools", "qvjob", "qvjob"))
    parser.add_argument("--gpcl6", default=os.environ.get("GPCL6") or os.path.join(root, "..", "shared", "oracles",
                                                                                     "gpcl6"),
                        help="the PCL interpreter that renders page 1 of the PCL pairs ($GPCL6)")
    parser.add_argument("--kinds", default=DEFAULT_KINDS,
                        help="content kinds, of " + ", ".join(compare_gs_job.KINDS))
    parser.add_argument("--languages", default="pclxl,ps,pcl5e", help="pairs, of pclxl, ps, pcl5e")
    parser.add_argument("--runs", type=int, default=5, help="counted runs of each command (after one warm-up)")
    parser.add_argument("--pages", default="10,100", help="the two page counts whose difference is timed")
    parser.add_argument("--full", action="store_true", help="10 and 1000 pages")
    parser.add_argument("--no-reverse", action="store_true", help="leave out the reverse-order pairs")
    parser.add_argument("--no-timing", action="store_true", help="only the page-1 check")
    parser.add_argument("--no-watermark", action="store_true", help="leave out the watermark section")
    parser.add_argument("--set", action="append", default=[],
                        help="a setting line put before our jobs, e.g. '362/296 3' (black and white); repeatable")
    args = parser.parse_args()
    if args.full:
        args.pages = "10,1000"
    kinds = [k for k in args.kinds.split(",") if k]
    if any(k not in compare_gs_job.KINDS for k in kinds):
        sys.exit("--kinds takes " + ",".join(compare_gs_job.KINDS))
    try:
        profiles = {LANGUAGE_KEYS[k] for k in args.languages.split(",") if k}
        small, large = (int(x) for x in args.pages.split(","))
    except (KeyError, ValueError):
        sys.exit("--languages takes pclxl,ps,pcl5e and --pages two counts, SMALL,LARGE")
    if not 0 < small < large or args.runs < 1:
        sys.exit("--pages wants 0 < SMALL < LARGE and --runs at least 1")
    pairs = [p for p in PAIRS if p[1] in profiles]
    if not os.access(args.qvjob, os.X_OK):
        sys.exit("no job tool at %s (build the qvjob target of a Release tree)" % args.qvjob)
    for tool, why in (("gs", "Ghostscript"), ("/usr/bin/time", "the Debian package time")):
        if not shutil.which(tool):
            sys.exit("no %s (%s)" % (tool, why))
    if any(p[4] == "pcl" for p in pairs) and not os.access(args.gpcl6, os.X_OK):
        sys.exit("no gpcl6 at %s to render the PCL pages (--gpcl6 or $GPCL6)" % args.gpcl6)
    for _, font in compare_gs_job.FACES:
        if not os.path.exists(font):
            sys.exit("no %s (Debian package fonts-dejavu-core)" % font)

    work = tempfile.mkdtemp(prefix="compare-gs-")
    failed = False
    try:
        os.makedirs(os.path.join(work, "state"))
        peak = os.path.join(work, "peak")
        print("load average at start: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        print("job tool: %s; gs %s" % (os.path.realpath(args.qvjob),
                                       subprocess.run(["gs", "--version"], capture_output=True,
                                                      text=True).stdout.strip()))
        print("%d counted runs of each command after one warm-up, each pair A B A B on its own; medians; "
              "CPU user + system of whole processes\n" % args.runs)
        for kind in kinds:
            files = {}
            for n in (small, large):
                for rev in (False, True):
                    job = os.path.join(work, "%s-%d%s.job" % (kind, n, "-rev" if rev else ""))
                    ps = os.path.join(work, "%s-%d.ps" % (kind, n))
                    fontmap, readable = compare_gs_job.write(kind, n, job, ps, rev)
                    if args.set:
                        with open(job, encoding="latin-1") as f:
                            text = f.read()
                        with open(job, "w", encoding="latin-1") as f:
                            f.write("".join("set %s\n" % line for line in args.set) + text)
                    files[(n, rev)] = (job, ps)

            def ours(n, profile, rev):
                out = os.path.join(work, "ours-%s%s.out" % (profile, "-rev" if rev else ""))
                return [args.qvjob, "run", "--state", os.path.join(work, "state"), "--printer", profile, "-o", out,
                        files[(n, rev)][0]], out

            def theirs(n, device, dpi):
                out = os.path.join(work, "gs-%s-%d.out" % (device, dpi))
                return ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sFONTMAP=" + fontmap] + \
                    ["--permit-file-read=" + f for f in readable] + \
                    ["-sDEVICE=" + device, "-r%d" % dpi, "-sOutputFile=" + out, files[(n, False)][1]], out

            # Page 1 of both sides of each pair, before any timing.
            print("== %s: page 1 of each pair at %d dpi (ink, tone differing; at most %.0f%% each)" % (
                kind, CHECK_DPI, THRESHOLD * 100))
            timed = []
            for label, profile, dpi, device, lang in pairs_for(kind, pairs):
                a, a_out = ours(small, profile, False)
                b, b_out = theirs(small, device, dpi)
                measure(a, a_out, peak)
                measure(b, b_out, peak)
                renderer = args.gpcl6 if lang == "pcl" else "gs"
                ink, tone = page_differences(render_page1(renderer, a_out, work, "a"),
                                             render_page1(renderer, b_out, work, "b"))
                bad = ink > THRESHOLD or tone > THRESHOLD
                failed |= bad
                if not bad:
                    timed.append((label, profile, dpi, device, lang))
                print("  %-10s against %-8s ink %5.2f%%  tone %5.2f%%  %s" % (
                    label, device, ink * 100, tone * 100, "DIFFERENT: not timed" if bad else "same page"))
            if not timed or args.no_timing:
                print()
                continue

            span = large - small
            rows, reverse_rows = [], []
            for label, profile, dpi, device, lang in timed:
                got = {}
                for n in (small, large):
                    got[n] = paired(ours(n, profile, False), theirs(n, device, dpi), args.runs, peak)
                o = (med(got[large][0], 0) - med(got[small][0], 0)) / span
                g = (med(got[large][1], 0) - med(got[small][1], 0)) / span
                ob = (got[large][0][-1][2] - got[small][0][-1][2]) / span
                gb = (got[large][1][-1][2] - got[small][1][-1][2]) / span
                peaks = tuple(med(got[n][side], 1) for side in (0, 1) for n in (small, large))
                rows.append((label, device, dpi, o, g, ob, gb, peaks))
            if not args.no_reverse:
                for profile in dict.fromkeys(p[1] for p in timed):
                    got = {}
                    for n in (small, large):
                        got[n] = paired(ours(n, profile, True), ours(n, profile, False), args.runs, peak)
                    rv, fw = got[large]
                    ratio = statistics.median(r[0] / f[0] for r, f in zip(rv, fw))
                    extra = ((med(rv, 0) - med(got[small][0], 0)) - (med(fw, 0) - med(got[small][1], 0))) / span
                    mem_f = med(fw, 1) / med(got[small][1], 1)
                    mem_r = med(rv, 1) / med(got[small][0], 1)
                    reverse_rows.append((profile, med(fw, 0), med(rv, 0), ratio, extra, mem_f, mem_r,
                                         med(got[small][1], 1), med(fw, 1)))

            print("\n   per added page (%d -> %d pages)  | CPU ms: ours   gs      ratio | bytes: ours     gs"
                  "       ratio" % (small, large))
            for label, device, dpi, o, g, ob, gb, _ in rows:
                print("   %-10s / %-8s %4d dpi     | %9.3f %7.3f %7.2f | %11.0f %10.0f %6.2f" % (
                    label, device, dpi, o * 1e3, g * 1e3, o / g if g > 0 else float("nan"), ob, gb,
                    ob / gb if gb > 0 else float("nan")))
            print("\n   peak memory, MiB at %d and %d pages | ours                   ratio | gs"
                  "                     ratio" % (small, large))
            for label, device, dpi, _, _, _, _, (os_, ol, gs_, gl) in rows:
                print("   %-10s / %-8s %4d dpi     | %6.1f -> %6.1f  %10.2f | %6.1f -> %6.1f  %10.2f" % (
                    label, device, dpi, os_ / 1024, ol / 1024, ol / os_, gs_ / 1024, gl / 1024, gl / gs_))
            if reverse_rows:
                print("\n   reversed / in order (%d pages) | CPU s: in order reversed  ratio | reverse adds ms/page "
                      "| peak MiB at %d and %d pages: in order  reversed" % (large, small, large))
                for profile, fw, rv, ratio, extra, mem_f, mem_r, m_small, m_large in reverse_rows:
                    print("   %-13s %19s | %15.3f %8.3f %6.2f | %20.3f | %6.1f -> %6.1f = %4.2f   %4.2f" % (
                        profile, "", fw, rv, ratio, extra * 1e3, m_small / 1024, m_large / 1024, mem_f, mem_r))
            print()
        if not args.no_watermark and not args.no_timing:
            watermark_section(args, pairs, work, peak, small, large)
        print("load average at end: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failed:
        sys.exit("a pair's page 1 differs between the two sides: that pair was not timed")


if __name__ == "__main__":
    main()
