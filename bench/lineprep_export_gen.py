#!/usr/bin/env python3
"""Writes a scale case for lineprep's LINEMATCH export into a directory:
lineprep.par, a levels listing and a transitions listing in RCG's layout.

usage: lineprep_export_gen.py DIR LEVELS TRANSITIONS [SEED]

Half of the levels form the first (lower) group, half the second (upper)
group; each upper level gets TRANSITIONS / (LEVELS / 2) transitions down to
distinct lower levels. minGA and minIntensity are 0, so every transition is
kept; removal of unconnected levels and a CONF-J-E file are switched on. One
lower level in a thousand is the lower level of nothing and is removed."""
import os
import random
import sys

from listing_layout import PARENTS, TERMS, designation_line, level_line, put, transition_head


def transition_line(energy, j, number, term, ga, after):
    return put(put(transition_head(energy, j, number, term), 40, ga), 50, after)


def main():
    out_dir, levels, transitions = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    rnd = random.Random(seed)
    os.makedirs(out_dir, exist_ok=True)
    lower_count = levels // 2
    upper_count = levels - lower_count
    per_upper = max(1, transitions // upper_count)

    def make_group(count, base, prefix):
        group = []
        energy = base
        for k in range(count):
            energy += rnd.randint(1, 9) / 1000.0
            slot = k + 1 if k < 50 else rnd.randint(1, 50)  # names appear in order
            group.append({
                "calc": round(energy, 3),
                "exp": round(energy + rnd.randint(-50, 50) / 1000.0, 3),
                "starred": rnd.random() < 0.3,
                "j": rnd.randint(0, 16) / 2.0,
                "slot": slot,
                "config": "%s%02d" % (prefix, slot),  # 3 characters
                "term": rnd.choice(PARENTS) + rnd.choice(TERMS),
            })
        return group

    lower = make_group(lower_count, 0.0, "L")
    upper = make_group(upper_count, 500.0, "U")
    with open(os.path.join(out_dir, "levels.lst"), "w", newline="") as f:
        f.write("  RCG levels listing\r\n")
        for lv in lower:
            f.write(level_line(lv["exp"], lv["calc"], lv["j"], lv["config"], lv["term"], lv["starred"]) + "\r\n")
        f.write("  second block\r\n  J= skipped\r\n  second parity\r\n")
        for lv in upper:
            f.write(level_line(lv["exp"], lv["calc"], lv["j"], lv["config"], lv["term"], lv["starred"]) + "\r\n")
        f.write("  end\r\n")

    # Lower levels that no transition reaches.
    unused = set(rnd.sample(range(lower_count), lower_count // 1000))
    reachable = [k for k in range(lower_count) if k not in unused]
    with open(os.path.join(out_dir, "trans.lst"), "w", newline="") as f:
        f.write("  RCG transitions listing\r\n     E(UPPER)   J   CONF    LAMBDA     GA\r\n")
        for up in upper:
            f.write(designation_line(up["calc"], up["j"], up["term"], up["config"]) + "\r\n")
            for k in rnd.sample(reachable, per_upper):
                lv = lower[k]
                ga = "%.3fE+%02d" % (rnd.uniform(1.0, 9.999), rnd.randint(5, 8))
                after = ("%.2f" % rnd.uniform(-0.99, 0.99)).rjust(5)
                f.write(transition_line(lv["calc"], lv["j"], lv["slot"], lv["term"], ga, after) + "\r\n")
            f.write(put("    SUMFI", 48, "%.3fE-%02d" % (rnd.uniform(1.0, 9.999), rnd.randint(7, 9))) + "\r\n")

    par = ["trans.lst", "levels.lst", "reduced.lst", "0", "0", "1000", "N", "0", "0", "0", "1", "0.001", "10",
           "Y", "levels.cje"]
    with open(os.path.join(out_dir, "lineprep.par"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in par))


if __name__ == "__main__":
    main()
