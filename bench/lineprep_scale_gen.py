#!/usr/bin/env python3
"""Writes the scale case of lineprep's whole run (answered Y): lineprep.par,
levels.lst and trans.lst in RCG's layout, CR LF line ends.

usage: lineprep_scale_gen.py DIR LEVELS LINES [SEED]

LEVELS levels, half in each group; trans.lst holds about LINES lines: the
configuration table, page headers every 60 lines, and for every upper level
its designation line, transition lines to random lower levels (some pairs
twice, some gA written with E-, which are no transition lines), a GAMIN line
and a SUMFI line. Transition lines carry RCG's further columns, so a line is
about 88 bytes. minGA keeps about 38 % of the transition lines."""
import os
import random
import sys

from listing_layout import PARENTS, TERMS, designation_line, level_line, put, transition_head

CONFIGS = 12


def transition_prefix(energy, j, number, term):
    return put(transition_head(energy, j, number, term), 39, " ")


def main():
    out_dir, levels, lines = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rnd = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 7)
    os.makedirs(out_dir, exist_ok=True)
    lower_count = levels // 2
    upper_count = levels - lower_count

    def make_group(count, low, high, prefix):
        group = []
        for _ in range(count):
            calc = round(rnd.uniform(low, high), 3)
            group.append({
                "calc": calc,
                "exp": round(calc + rnd.randint(-30, 30) / 1000.0, 4),
                "starred": rnd.random() < 0.3,
                "j": rnd.randint(0, 16) / 2.0,
                "slot": rnd.randint(1, CONFIGS),
                "term": rnd.choice(PARENTS) + rnd.choice(TERMS),
            })
        for level in group:
            level["config"] = "%s%02d" % (prefix, level["slot"])
        return group

    lower = make_group(lower_count, 0.0, 400.0, "4f")
    upper = make_group(upper_count, 450.0, 900.0, "5d")
    with open(os.path.join(out_dir, "levels.lst"), "w", newline="") as f:
        f.write("  RCG levels listing, first parity\r\n")
        for lv in lower:
            f.write(level_line(lv["exp"], lv["calc"], lv["j"], lv["config"], lv["term"], lv["starred"]) + "\r\n")
        f.write("\r\n  J= second block, skipped\r\n\r\n")
        for lv in upper:
            f.write(level_line(lv["exp"], lv["calc"], lv["j"], lv["config"], lv["term"], lv["starred"]) + "\r\n")
        f.write("  end\r\n")

    # The table numbers the configurations in their file order reversed.
    for lv in lower:
        lv["prefix"] = transition_prefix(lv["calc"], lv["j"], CONFIGS + 1 - lv["slot"], lv["term"])
    per_upper = max(1, (lines - 20) // upper_count - 3)
    header = "1     E(UPPER)   J   CONF   E(LOWER)   J   CONF   LAMBDA      GA       CF    SIGMA\r\n"
    count = 0
    with open(os.path.join(out_dir, "trans.lst"), "w", newline="") as f:
        out = ["  RCG transitions listing\r\n", "      ENERGIES IN UNITS OF 1000 CM-1\r\n", "\r\n"]
        for k in range(CONFIGS):
            row = put(put(put("", 5, "4f%02d" % (CONFIGS - k)), 20, "---"), 35, "5d%02d" % (CONFIGS - k))
            out.append(row + "\r\n")
        out.append("\r\n")
        out.append(header)
        for up in upper:
            out.append(designation_line(up["calc"], up["j"], up["term"], up["config"]) + "\r\n")
            for _ in range(per_upper):
                count += 1
                if count % 60 == 0:
                    out.append(header)
                lv = lower[rnd.randrange(lower_count)]
                ga = 10.0 ** rnd.uniform(-1.0, 9.0)
                lam = 1.0e5 / (up["calc"] - lv["calc"])
                out.append("%s%9.3E %5.2f %11.4f %9.5f %10.4f %7.3f\r\n" % (
                    lv["prefix"], ga, rnd.uniform(-1, 1), lam, rnd.uniform(0, 3), up["calc"] - lv["calc"], rnd.uniform(0, 9)))
            out.append("    GAMIN=%9.3E\r\n" % (10.0 ** rnd.uniform(-3, 0)))
            out.append(put("    SUMFI", 48, "%9.3E" % (10.0 ** rnd.uniform(-9.0, -1.0))) + "\r\n")
            if len(out) > 50000:
                f.write("".join(out))
                out = []
        f.write("".join(out))

    par = ["trans.lst", "levels.lst", "reduced.lst", "1.0E+05", "0.001", "1000", "Y", "1.0E-02", "10", "0", "1",
           "0.001", "10", "Y", "levels.cje"]
    with open(os.path.join(out_dir, "lineprep.par"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in par))


if __name__ == "__main__":
    main()
