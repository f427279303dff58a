#!/usr/bin/env python3
"""Times the job tool against Ghostscript on the same generated content.

For each page count the job text and the PostScript file are generated once
(compare_gs_job.py); then, run after run, the job tool plays the job to one
printer language and Ghostscript converts the PostScript file with the
paired device, in turn (A B A B ...), each as a whole process whose CPU time
(user + system) and peak resident memory come from the kernel's accounting
of that child (wait4). Medians are quoted.

Pairs: PCL XL (mono-pclxl) against pxlmono, PostScript against ps2write,
PCL 5e (colour-pcl5e) against pxlmono (the nearest vector device) and, for
information, against ljet4, which renders a raster: a different kind of
work, labelled so.

Per added page = (median CPU at the larger page count - median at the
smaller) / (difference of page counts): start-up cancels. Memory: the job
tool's peak at the largest and at the smallest count (--memory-pages),
with and without reverse order; reverse order's cost is its CPU at the
largest count over the same job's without it.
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

PAIRS = [
    # label, job tool profile, gs device, gs device kind
    ("PCL XL", "mono-pclxl", "pxlmono", "vector"),
    ("PostScript", "postscript", "ps2write", "vector"),
    ("PCL 5e", "colour-pcl5e", "pxlmono", "vector (nearest)"),
    ("PCL 5e", "colour-pcl5e", "ljet4", "raster, not like for like"),
]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def measure(argv, out_path, peak_path):
    """CPU seconds, wall seconds, peak KiB and output bytes of one whole process.

    The peak comes from /usr/bin/time: a process started straight from this
    script would report this script's own peak when that is larger (the
    kernel carries it across exec). The CPU is that of the whole child
    (time's own share is a constant that cancels per added page)."""
    if os.path.exists(out_path):
        os.unlink(out_path)
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_path] + argv, stdout=null,
                                stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        err = proc.stderr.read()
        proc.stderr.close()
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("failed (%d): %s\n%s" % (code, " ".join(argv), err.decode(errors="replace")))
    with open(peak_path) as f:
        peak = int(f.read().split()[-1])
    size = os.path.getsize(out_path) if os.path.exists(out_path) else 0
    return usage.ru_utime + usage.ru_stime, wall, peak, size


def ours(args, work, job, profile, tag):
    out = os.path.join(work, "out-%s.prn" % tag)
    return [args.qvjob, "run", "--state", os.path.join(work, "state"), "--printer", profile, "-o", out, job], out


def theirs(work, ps, device, tag):
    out = os.path.join(work, "out-%s.gs" % tag)
    return ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device, "-r300",
            "-sOutputFile=" + out, ps], out


def median_of(runs, i):
    return statistics.median(r[i] for r in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--qvjob", default=os.path.join(here, "..", "build", "release", "tools", "qvjob", "qvjob"))
    parser.add_argument("--runs", type=int, default=3, help="counted runs of each command (after one warm-up)")
    parser.add_argument("--pages", default="100,1000", help="the two page counts whose difference is timed")
    parser.add_argument("--memory-pages", type=int, default=10, help="the small job of the memory ratio")
    parser.add_argument("--no-reverse", action="store_true", help="leave out the reverse-order runs")
    parser.add_argument("--no-raster", action="store_true", help="leave out ljet4")
    args = parser.parse_args()
    if not os.access(args.qvjob, os.X_OK):
        sys.exit("no job tool at %s (build the qvjob target of a Release tree)" % args.qvjob)
    if not shutil.which("gs"):
        sys.exit("no gs on the PATH")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("no /usr/bin/time (Debian package time)")
    small, large = (int(x) for x in args.pages.split(","))
    counts = sorted({args.memory_pages, small, large})
    pairs = [p for p in PAIRS if not (args.no_raster and p[3].startswith("raster"))]
    work = tempfile.mkdtemp(prefix="compare-gs-")
    try:
        os.makedirs(os.path.join(work, "state"))
        peak = os.path.join(work, "peak")
        files = {}
        for n in counts:
            for rev in (False, True):
                job = os.path.join(work, "job-%d%s.job" % (n, "-rev" if rev else ""))
                ps = os.path.join(work, "job-%d.ps" % n)
                compare_gs_job.write(n, job, ps, FONT, rev)
                files[(n, rev)] = (job, ps)
        print("load average at start: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        print("job tool: %s; gs %s" % (os.path.realpath(args.qvjob),
                                       subprocess.run(["gs", "--version"], capture_output=True, text=True).stdout.strip()))
        print("%d counted runs of each command after one warm-up, A B A B ...; medians\n" % args.runs)
        # Our side per (profile, pages, reverse); theirs per (device, pages).
        our_runs, gs_runs = {}, {}
        for label, profile, device, kind in pairs:
            for n in counts:
                job, ps = files[(n, False)]
                a, a_out = ours(args, work, job, profile, profile)
                b, b_out = theirs(work, ps, device, device)
                measure(a, a_out, peak), measure(b, b_out, peak)
                ra, rb = [], []
                for _ in range(args.runs):
                    ra.append(measure(a, a_out, peak))
                    rb.append(measure(b, b_out, peak))
                our_runs.setdefault((profile, n, False), []).extend(ra)
                gs_runs.setdefault((device, n), []).extend(rb)
        if not args.no_reverse:
            for profile in dict.fromkeys(p[1] for p in pairs):
                for n in counts:
                    job, _ = files[(n, True)]
                    a, a_out = ours(args, work, job, profile, profile + "-rev")
                    measure(a, a_out, peak)
                    our_runs[(profile, n, True)] = [measure(a, a_out, peak) for _ in range(args.runs)]

        print("%-11s %-9s %6s | %9s %9s %10s | %9s %9s %10s" % (
            "language", "gs device", "pages", "ours cpu", "peak MiB", "bytes", "gs cpu", "peak MiB", "bytes"))
        for label, profile, device, kind in pairs:
            for n in counts:
                o, g = our_runs[(profile, n, False)], gs_runs[(device, n)]
                print("%-11s %-9s %6d | %8.3fs %9.1f %10d | %8.3fs %9.1f %10d" % (
                    label, device, n, median_of(o, 0), median_of(o, 2) / 1024, o[-1][3],
                    median_of(g, 0), median_of(g, 2) / 1024, g[-1][3]))
        span = large - small
        print("\nper added page (%d -> %d pages), CPU ms:" % (small, large))
        for label, profile, device, kind in pairs:
            o = (median_of(our_runs[(profile, large, False)], 0) - median_of(our_runs[(profile, small, False)], 0)) / span
            g = (median_of(gs_runs[(device, large)], 0) - median_of(gs_runs[(device, small)], 0)) / span
            print("  %-11s %.3f  against %-9s %.3f  ratio %.2f  (%s)" % (label, o * 1e3, device, g * 1e3,
                                                                          o / g if g > 0 else float("nan"), kind))
        print("\njob tool peak memory, %d pages over %d pages:" % (large, args.memory_pages))
        for profile in dict.fromkeys(p[1] for p in pairs):
            for rev in ((False, True) if not args.no_reverse else (False,)):
                big = median_of(our_runs[(profile, large, rev)], 2)
                little = median_of(our_runs[(profile, args.memory_pages, rev)], 2)
                print("  %-13s %-10s %6.1f MiB / %6.1f MiB = %.2f" % (
                    profile, "reverse" if rev else "in order", big / 1024, little / 1024, big / little))
        if not args.no_reverse:
            print("\nreverse order against in order, CPU at %d pages:" % large)
            for profile in dict.fromkeys(p[1] for p in pairs):
                r = median_of(our_runs[(profile, large, True)], 0)
                f = median_of(our_runs[(profile, large, False)], 0)
                print("  %-13s %.3fs / %.3fs = %.2f" % (profile, r, f, r / f))
        print("\nload average at end: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
