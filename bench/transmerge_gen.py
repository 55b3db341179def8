#!/usr/bin/env python3
"""Writes a scale case for transmerge into a directory: a combined levels
table (names mode), a NEW TRANS file and an OLD TRANS file in the old
numbering, which is a shuffle of the new one.

usage: transmerge_gen.py DIR LEVELS TRANSITIONS [SEED]

LEVELS is at most 99999 (level numbers fill five columns). About half of the
OLD transitions carry a classification; one in twenty of the OLD lines names
a pair the NEW file lacks (classified: added; unclassified: dropped)."""
import os
import random
import sys


def main():
    out_dir, levels, transitions = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    if not 2 <= levels <= 99999:
        sys.exit("LEVELS must lie between 2 and 99999")
    rnd = random.Random(seed)
    os.makedirs(out_dir, exist_ok=True)

    old_of = list(range(1, levels + 1))
    rnd.shuffle(old_of)
    old_of = [0] + old_of  # old_of[new]
    energy = [0.0] * (levels + 1)
    for n in range(2, levels + 1):
        energy[n] = energy[n - 1] + rnd.randint(1, 2000) / 1000.0
    twoj = [rnd.randint(1, 12) for _ in range(levels + 1)]
    names = ["c%04d" % rnd.randint(0, 400) for _ in range(levels + 1)]

    def designation(n):
        return "%s %-5s" % (names[n], "t%d" % (n % 1000))

    with open(os.path.join(out_dir, "table"), "w", newline="") as f:
        for n in range(1, levels + 1):
            j = (twoj[n] - 1) / 2
            new_side = "%5d%12.3f%4.1f %s" % (n, energy[n], j, designation(n))
            old_side = "%5d%12.3f%4.1f %s" % (old_of[n], energy[n] + 0.5, j, designation(n))
            f.write(new_side.ljust(40) + old_side + "\r\n")

    # Transitions per upper level, spread evenly over the levels above 1.
    per_level = [0] * (levels + 1)
    for k in range(transitions):
        per_level[2 + k % (levels - 1)] += 1
    pairs = {}
    for n in range(2, levels + 1):
        pairs[n] = [rnd.randint(1, n - 1) for _ in range(per_level[n])]

    zero = "     0        .000       .000     0   "

    def level_line(number, n, mark):
        return "$%5d    J=%4.1f  %-11s%13.3f %s " % (number, (twoj[n] - 1) / 2, designation(n), energy[n], mark)

    def trans_line(number, strength, lower, tail):
        return "+%5d%6d%12.3f  %13.3f%s" % (number, strength, energy[lower], 0.0, tail)

    with open(os.path.join(out_dir, "new.dat"), "w", newline="") as f:
        for n in range(1, levels + 1):
            f.write(level_line(n, n, " ") + "\r\n")
            for lower in pairs.get(n, []):
                f.write(trans_line(lower, rnd.randint(1, 999), lower, zero) + "\r\n")

    with open(os.path.join(out_dir, "old.dat"), "w", newline="") as f:
        for n in range(1, levels + 1):
            f.write(level_line(old_of[n], n, "*" if rnd.random() < 0.5 else " ") + "\r\n")
            for lower in pairs.get(n, []):
                if rnd.random() < 0.05:
                    lower = rnd.randint(1, levels)  # most likely a pair NEW lacks
                if rnd.random() < 0.5:
                    tail = "%6d%12.3f       .000%6d   " % (rnd.randint(1, 9999), rnd.uniform(1, 90000), rnd.randint(1, 99))
                else:
                    tail = zero
                f.write(trans_line(old_of[lower], 0, lower, tail) + "\r\n")


if __name__ == "__main__":
    main()
