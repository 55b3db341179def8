#!/usr/bin/env python3
"""Times a whole lineprep run (answered Y) against `wc -l` of its two input
files, the two in turn in the same process tree, and prints the medians and
the ratio (lineprep time / wc -l time) of wall clock time, on all cores,
pinned to two cores and to one core, with lineprep's peak resident memory.

usage: lineprep_ratio.py PROGRAM CASE_DIR [RUNS]

CASE_DIR holds lineprep.par, levels.lst and trans.lst (for the scale case:
bench/lineprep_scale_gen.py DIR 5000 2025048). lineprep runs in a copy of it
on the same file system, so the listings are read from the page cache."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command, cwd, stdin_text, cpus):
    def pin():
        if cpus is not None:
            os.sched_setaffinity(0, cpus)
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               preexec_fn=pin)
    process.stdin.write(stdin_text)
    process.stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s ended with %d" % (command[0], os.waitstatus_to_exitcode(status)))
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    program, case, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 5
    work = tempfile.mkdtemp(prefix="lineprep_ratio.")
    try:
        for name in ("lineprep.par", "levels.lst", "trans.lst"):
            shutil.copy(os.path.join(case, name), work)
        wc = ["wc", "-l", "trans.lst", "levels.lst"]
        for label, cpus in (("all cores", None), ("two cores (0, 1)", {0, 1}), ("one core (cpu 0)", {0})):
            times, wc_times, ratios, peaks = [], [], [], []
            for run in range(runs + 1):
                t, peak = timed([program], work, b"Y", cpus)
                w, _ = timed(wc, work, b"", cpus)
                if run == 0:
                    continue  # warm-up
                times.append(t)
                wc_times.append(w)
                ratios.append(t / w)
                peaks.append(peak)
            print("%-17s lineprep %.3f s, wc -l %.3f s, ratio %.1f (min %.1f, max %.1f), peak %.0f MiB" % (
                label, statistics.median(times), statistics.median(wc_times), statistics.median(ratios),
                min(ratios), max(ratios), max(peaks)))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
