#!/usr/bin/env python3
"""Independent check of a transmerge run on a generated case (names mode):
merges with plain first-match scans of each level's transitions and compares
the result with the program's output file.

usage: transmerge_check.py DIR OUTPUT_FILE"""
import struct
import sys
from decimal import ROUND_HALF_UP, Decimal


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def fixed(value, width, decimals):
    """Fixed form with ties away from zero, as the programs round."""
    text = str(Decimal(value).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP))
    return text.rjust(width)


def read_lines(path):
    with open(path, "rb") as f:
        return [l.decode("latin-1") for l in f.read().split(b"\r\n")[:-1]]


def main():
    work, output = sys.argv[1], sys.argv[2]
    levels = []  # [new, old, energy, twoj, name, term, marked, transitions]
    for line in read_lines(work + "/table"):
        name = line[22:27]
        if not name.rstrip():
            name = line[62:67]
        new = int(line[0:5].strip() or 0)
        old = int(line[40:45].strip() or 0)
        j = float(line[17:21])
        levels.append([new, old, f32(float(line[5:17])), round(j * 2 + 1), name, line[28:33].ljust(5), False, []])
    by_new, by_old = {}, {}
    for i, level in enumerate(levels):
        by_new.setdefault(level[0], i)
        by_old.setdefault(level[1], i)

    current = None
    for line in read_lines(work + "/new.dat"):
        if not line:
            continue
        n = int(line[1:6])
        if line[0] == "$":
            current = by_new[n]
        else:
            levels[current][7].append([by_new[n], f32(float(line[6:12])), 0, 0.0, 0])

    current = None
    for line in read_lines(work + "/old.dat"):
        if not line:
            continue
        n = int(line[1:6])
        if line[0] == "$":
            current = by_old[n]
            levels[current][6] = len(line) > 43 and line[43] == "*"
            continue
        lower = by_old[n]
        found = None
        for t in levels[current][7]:
            if t[0] == lower:
                found = t
                break
        value = line[45:57].lstrip()
        if value.startswith("."):
            value = "0" + value
        if found is None and value and not value.startswith("0"):
            found = [lower, 0.0, 0, 0.0, 0]
            levels[current][7].append(found)
        if found is None:
            continue
        found[3] = f32(float(value))
        found[2] = int(line[39:45])
        found[4] = int(line[68:74])

    out = []
    for level in sorted(levels, key=lambda l: l[0]):  # new numbers are distinct here
        if level[0] == 0:
            continue
        desig = (level[4] + " " + level[5])[:11]
        out.append("$%5d    J=%s%13s%s%s" % (level[0], fixed((level[3] - 1) / 2, 4, 1), desig, fixed(level[2], 13, 3),
                                                   " * " if level[6] else "   "))
        for t in sorted(level[7], key=lambda t: -levels[t[0]][2]):  # stable
            lower = levels[t[0]]
            if lower[0] == 0:
                continue
            out.append("+%5d%s%s%s         .000%6d%s       .000%6d   " % (
                lower[0], fixed(t[1], 6, 0), fixed(lower[2], 12, 3), " *" if lower[6] else "  ", t[2],
                fixed(t[3], 12, 3), t[4]))
    got = read_lines(output)
    if got == out:
        print("match: %d lines" % len(out))
        return 0
    for k, (a, b) in enumerate(zip(got, out)):
        if a != b:
            print("line %d differs:\n  program:   %r\n  reference: %r" % (k + 1, a, b))
            break
    else:
        print("lengths differ: program %d, reference %d" % (len(got), len(out)))
    return 1


if __name__ == "__main__":
    sys.exit(main())
