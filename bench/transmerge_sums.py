#!/usr/bin/env python3
"""Checksums of transmerge's output file, console text and exit code on the
generated scale cases and on variants of them (other line ends, Ctrl-Z, long
and empty lines, odd number forms, errors and run-time faults late in a
file). Compares them with bench/transmerge_sums.txt, or writes that file.

usage: transmerge_sums.py BUILD_DIR [--record] [--work DIR] [--cpus LIST] [--large]

--large adds the case of 10^7 transitions (1.6 GB of input, a minute to make).

--cpus runs the program under taskset -c LIST (one processor, two, ...), so
that its output is checked with as many threads as it then uses."""
import hashlib
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SUMS = os.path.join(HERE, "transmerge_sums.txt")


def generate(directory, levels, transitions):
    subprocess.run([sys.executable, os.path.join(HERE, "transmerge_gen.py"), directory, str(levels),
                    str(transitions)], check=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def edit_lines(path, change, seed):
    """Applies change(lines, rnd) to the CR LF lines of a file."""
    lines = read(path).split(b"\r\n")
    tail = lines.pop()
    change(lines, random.Random(seed))
    write(path, b"\r\n".join(lines + [tail]))


def transition_indices(lines):
    return [i for i, l in enumerate(lines) if l[:1] == b"+"]


def set_field(line, first, last, text):
    """Columns first..last (1-based) of a line replaced by text, right-aligned."""
    width = last - first + 1
    return line[:first - 1] + text.rjust(width)[:width] + line[last:]


def late(lines, rnd):
    """A transition line in the last tenth of the file."""
    candidates = transition_indices(lines)
    return candidates[len(candidates) - 1 - rnd.randrange(len(candidates) // 10)]


# Each variant: (name, files to copy from the base case, edit(dir), arguments, stdin)
def unix_lines(d):
    for name in ("new.dat", "old.dat", "table"):
        write(os.path.join(d, name), read(os.path.join(d, name)).replace(b"\r\n", b"\n"))


def ctrl_z(d):
    data = read(os.path.join(d, "new.dat"))
    cut = len(data) * 2 // 3 + 17  # inside a line
    write(os.path.join(d, "new.dat"), data[:cut] + b"\x1a" + data[cut:])


def long_and_empty(d):
    def change(lines, rnd):
        for i in rnd.sample(range(len(lines)), len(lines) // 50):
            lines[i] = lines[i] + b"x" * rnd.randrange(150, 400)
        for i in sorted(rnd.sample(range(1, len(lines)), len(lines) // 100), reverse=True):
            lines.insert(i, b"")
    edit_lines(os.path.join(d, "new.dat"), change, 3)
    edit_lines(os.path.join(d, "old.dat"), change, 4)


def odd_numbers(d):
    strengths = [b"+12", b"1e2", b"12.5", b"-0", b".5", b"-.", b"  .", b"7.", b"1.5E1", b"0.4999", b"1E$A",
                 b"2.5", b"3.5", b"1e-3", b"65504", b"999999"]
    values = [b"1.5E+03", b"-12.500", b"+7", b"99999999.5", b"0.0005", b".0005", b"-0.0005", b"1e-30",
              b"3.4E38", b"12345678.9", b"2.0625", b"0.1", b"1.0005", b"1E$1", b"-.5", b"5."]

    def new_change(lines, rnd):
        for i in rnd.sample(transition_indices(lines), len(lines) // 20):
            lines[i] = set_field(lines[i], 7, 12, rnd.choice(strengths))

    def old_change(lines, rnd):
        for i in rnd.sample(transition_indices(lines), len(lines) // 20):
            lines[i] = set_field(lines[i], 46, 57, rnd.choice(values))
            lines[i] = set_field(lines[i], 40, 45, rnd.choice([b"-5", b"+6", b"$1F", b"32767", b"-32768", b"70000"]))
    edit_lines(os.path.join(d, "new.dat"), new_change, 5)
    edit_lines(os.path.join(d, "old.dat"), old_change, 6)


def broken(file, first, last, text, seed):
    def edit(d):
        def change(lines, rnd):
            i = late(lines, rnd)
            lines[i] = set_field(lines[i], first, last, text)
        edit_lines(os.path.join(d, file), change, seed)
    return edit


def split_blocks(d):
    """Every level block of both TRANS files cut in two: all first halves,
    then all second halves under repeated level lines, so that levels come
    back with long lists."""
    for name in ("new.dat", "old.dat"):
        lines = read(os.path.join(d, name)).split(b"\r\n")[:-1]
        blocks, first, second = [], [], []
        for line in lines:
            if line[:1] == b"$":
                blocks.append([line])
            else:
                blocks[-1].append(line)
        for block in blocks:
            half = 1 + (len(block) - 1) // 2
            first += block[:half]
            second += [block[0]] + block[half:]
        write(os.path.join(d, name), b"\r\n".join(first + second) + b"\r\n")


def wide_energies(d):
    """Table energies whose texts outgrow their columns, and negative ones."""
    wide = [b"1E30", b"-1e12", b"123456789012.5", b"3.4E38", b"-0", b"99999999999", b"1e-7", b"-2.5"]

    def change(lines, rnd):
        for i in rnd.sample(range(len(lines)), len(lines) // 10):
            lines[i] = set_field(lines[i], 6, 17, rnd.choice(wide))
    edit_lines(os.path.join(d, "table"), change, 14)


def table_fault(d):
    def change(lines, rnd):
        i = len(lines) - 1 - rnd.randrange(len(lines) // 10)
        lines[i] = set_field(lines[i], 6, 17, b"1E39")
    edit_lines(os.path.join(d, "table"), change, 7)


VARIANTS = [
    ("names", None, ["1"], b""),
    ("numbers", None, [], b"x0"),
    ("unix", unix_lines, ["1"], b""),
    ("ctrlz", ctrl_z, ["1"], b""),
    ("longempty", long_and_empty, ["1"], b""),
    ("oddnumbers", odd_numbers, ["1"], b""),
    ("newsyntax", broken("new.dat", 7, 12, b"12x", 8), ["1"], b""),
    ("oldsyntax", broken("old.dat", 69, 74, b"4 4", 9), ["1"], b""),
    ("newlevel", broken("new.dat", 2, 6, b"0", 10), ["1"], b""),
    ("oldlevel", broken("old.dat", 2, 6, b"99998", 11), ["1"], b""),
    ("newfault", broken("new.dat", 7, 12, b"1E39", 12), ["1"], b""),
    ("oldfault", broken("old.dat", 46, 57, b"1E39", 13), ["1"], b""),
    ("tablefault", table_fault, ["1"], b""),
    ("wideenergies", wide_energies, ["1"], b""),
]

CASES = [(10000, 100000), (50000, 500000), (99999, 1000000), (2000, 100000)]


def run(program, d, args, stdin, cpus):
    out = os.path.join(d, "out.dat")
    if os.path.exists(out):
        os.remove(out)
    prefix = ["taskset", "-c", cpus] if cpus else []
    done = subprocess.run(prefix + [program, "new.dat", "old.dat", "out.dat", "table"] + args, cwd=d, input=stdin,
                          stdout=subprocess.PIPE)
    digest = hashlib.sha256(read(out)).hexdigest() if os.path.exists(out) else "-"
    return "%s console %s exit %d" % (digest, hashlib.sha256(done.stdout).hexdigest(), done.returncode)


def main():
    args = sys.argv[1:]
    record = "--record" in args
    work = "/tmp/transmerge-sums"
    if "--work" in args:
        work = args[args.index("--work") + 1]
    cpus = args[args.index("--cpus") + 1] if "--cpus" in args else None
    program = os.path.join(os.path.abspath(args[0]), "transmerge", "transmerge")
    results = []
    cases = CASES + ([(99999, 10**7)] if "--large" in args else [])
    for levels, transitions in cases:
        base = os.path.join(work, "%d-%d" % (levels, transitions))
        if not os.path.exists(os.path.join(base, "old.dat")):
            generate(base, levels, transitions)
        variants = VARIANTS if (levels, transitions) == CASES[0] else VARIANTS[:2]
        if levels == 2000:
            variants = VARIANTS[:1] + [("splitblocks", split_blocks, ["1"], b"")]
        for name, edit, extra, stdin in variants:
            d = base + "-" + name
            shutil.rmtree(d, ignore_errors=True)
            shutil.copytree(base, d)
            if edit:
                edit(d)
            results.append("%d-%d %s %s" % (levels, transitions, name, run(program, d, extra, stdin, cpus)))
            shutil.rmtree(d)
    def key(line):
        return " ".join(line.split()[:2])
    if record:
        kept = [e for e in read(SUMS).decode().splitlines() if key(e) not in {key(r) for r in results}] \
            if os.path.exists(SUMS) else []
        with open(SUMS, "w") as f:
            f.write("\n".join(kept + results) + "\n")
        print("recorded %d sums in %s" % (len(results), SUMS))
        return 0
    expected = {key(e): e for e in read(SUMS).decode().splitlines()}
    bad = [(expected.get(key(g), "nothing"), g) for g in results if expected.get(key(g)) != g]
    for e, g in bad:
        print("DIFFERS\n  expected %s\n  got      %s" % (e, g))
    print("%d of %d sums match" % (len(results) - len(bad), len(results)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
