#!/usr/bin/env python3
"""The job tool's peak memory with a saved DEVMODE against without one.

A long job is read a page at a time, so its peak memory should not depend on
how its settings come: `qvjob --devmode FILE` must stay within GOAL times the
peak of the same job without it. Both runs happen in this run, on the same
machine, one after the other; the figure is their ratio.

usage: devmode-peak.py [BUILD [PAGES]]   (BUILD default build/release,
       PAGES default 20000; the DEVMODE comes from uisheet's sample script)
Exit status 1 when the ratio is above GOAL.
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

GOAL = 1.2
PRINTER = os.environ.get("QV_PRINTER_ARGS", "").split()
PAGE = ("page\n"
        "  pen 4 rgb 0 0 0 ; brush rgb 160 160 160\n"
        "  rect 300 300 2100 900\n"
        "  polyline 300 1200 1200 1500 2100 1200\n"
        "endpage\n")


def peak_kb(argv):
    """The peak resident memory of one run of argv, in KB."""
    pid = os.fork()
    if pid == 0:
        with open(os.devnull, "wb") as null:
            os.dup2(null.fileno(), 1)
        os.execv(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(argv))
    return usage.ru_maxrss


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build/release"))
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    qvjob = os.path.join(build, "tools/qvjob/qvjob")
    uisheet = os.path.join(build, "tools/uisheet/uisheet")
    folder = tempfile.mkdtemp(prefix="devmode-peak-")
    try:
        job = os.path.join(folder, "long.job")
        with open(job, "w") as out:
            out.write("document \"long\"\n")
            for _ in range(pages):
                out.write(PAGE)
            out.write("enddocument\n")
        state = os.path.join(folder, "state")
        devmode = os.path.join(folder, "sample.dm")
        subprocess.run([uisheet, "--state", state, "--printer", "mono-pclxl", "-o", devmode,
                        os.path.join(root, "tools/uisheet/sample.sheet")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        common = [qvjob, "run", "--state", state] + PRINTER + ["-o", os.path.join(folder, "out.prn")]
        without = peak_kb(common + [job])
        given = peak_kb(common + ["--devmode", devmode, job])
        ratio = given / without
        print(f"{pages} pages: peak {without / 1024:.1f} MB without --devmode, "
              f"{given / 1024:.1f} MB with it: {ratio:.2f}x (goal at most {GOAL}x)")
        return 0 if ratio <= GOAL else 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
