#!/usr/bin/env python3
"""transmerge against `wc -l` of its three input files, measured side by side
in one run, and the growth of its time and peak memory with the number of
transitions.

usage: transmerge_bench.py BUILD_DIR [--work DIR] [--pairs N] [--no-growth]

The ratio case has 99999 levels and 10^6 transitions (bench/transmerge_gen.py).
The two commands run in turn, pair by pair, after one warm-up of each, with
the files in the page cache; the median of the pair ratios is printed, on all
processors and pinned to one (taskset -c 0). The growth table gives, for
10^5, 10^6 and 10^7 transitions under 99999 levels, the median wall time of
three runs, the time per transition and the peak resident memory."""
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS = 99999


def case(work, transitions):
    d = os.path.join(work, "%d-%d" % (LEVELS, transitions))
    if not os.path.exists(os.path.join(d, "old.dat")):
        subprocess.run([sys.executable, os.path.join(HERE, "transmerge_gen.py"), d, str(LEVELS), str(transitions)],
                       check=True)
    return d


def timed(command, cwd):
    """Wall seconds and peak resident KiB of one run."""
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        process = subprocess.Popen(command, cwd=cwd, stdout=sink, stdin=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed with %d" % (" ".join(command), os.waitstatus_to_exitcode(status)))
    return elapsed, usage.ru_maxrss


def ratio(program, d, pairs, pin):
    prefix = ["taskset", "-c", "0"] if pin else []
    merge = prefix + [program, "new.dat", "old.dat", "out.dat", "table", "1"]
    count = prefix + ["wc", "-l", "new.dat", "old.dat", "table"]
    timed(merge, d)
    timed(count, d)
    merges, counts, ratios = [], [], []
    for _ in range(pairs):
        m, _ = timed(merge, d)
        c, _ = timed(count, d)
        merges.append(m)
        counts.append(c)
        ratios.append(m / c)
    label = "one core (taskset -c 0)" if pin else "all processors"
    print("%-24s transmerge %.3f s, wc -l %.3f s, ratio %.1f (min %.1f, max %.1f) over %d pairs" % (
        label, statistics.median(merges), statistics.median(counts), statistics.median(ratios), min(ratios),
        max(ratios), pairs))


def growth(program, work):
    print("\n| transitions | input MB | wall s | ns per transition | peak MiB | wc -l s |")
    print("|---:|---:|---:|---:|---:|---:|")
    for transitions in (10**5, 10**6, 10**7):
        d = case(work, transitions)
        size = sum(os.path.getsize(os.path.join(d, n)) for n in ("new.dat", "old.dat", "table"))
        runs = [timed([program, "new.dat", "old.dat", "out.dat", "table", "1"], d) for _ in range(4)][1:]
        counts = [timed(["wc", "-l", "new.dat", "old.dat", "table"], d)[0] for _ in range(4)][1:]
        wall = statistics.median(r[0] for r in runs)
        peak = max(r[1] for r in runs) / 1024
        print("| %d | %.0f | %.3f | %.0f | %.1f | %.3f |" % (transitions, size / 1e6, wall, wall / transitions * 1e9,
                                                             peak, statistics.median(counts)))


def main():
    args = sys.argv[1:]
    work = args[args.index("--work") + 1] if "--work" in args else "/tmp/transmerge-bench"
    pairs = int(args[args.index("--pairs") + 1]) if "--pairs" in args else 7
    program = os.path.join(os.path.abspath(args[0]), "transmerge", "transmerge")
    d = case(work, 10**6)
    ratio(program, d, pairs, False)
    if shutil.which("taskset"):
        ratio(program, d, pairs, True)
    if "--no-growth" not in args:
        growth(program, work)


if __name__ == "__main__":
    main()
