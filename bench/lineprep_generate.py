#!/usr/bin/env python3
"""Writes a large, consistent pair of RCG listings for timing lineprep.

    lineprep_generate.py DIR LEVELS LINES [SEED]

DIR receives lineprep.par, levels.lst (LEVELS levels, half in each group)
and trans.lst (about LINES transition lines, spread over the second-group
levels, each followed by a lifetime line). Every designation matches its
level exactly, and the configuration table of trans.lst renumbers every
configuration, so a run ends with the reduced line list.
"""
import os
import random
import sys

CONFIGS_PER_GROUP = 10
PARENTS = ["1S", "3P", "1D", "3F", "2D", "4F"]
TERMS = ["2S ", "2P ", "2D ", "4P ", "4D ", "2F "]


def put(line, column, text):
    line.extend(" " * (column - 1 + len(text) - len(line)))
    line[column - 1:column - 1 + len(text)] = text
    return line


def level_line(exp, calc, j, config, term, starred):
    line = []
    put(line, 1, ("%12.5f" % exp) if not starred else "%12.5f" % 1.0)
    put(line, 13, "*" if starred else " ")
    put(line, 14, "%10.3f" % calc)
    put(line, 26, "J=")
    put(line, 28, "%4.1f" % j)
    put(line, 42, config.ljust(7))
    put(line, 50, term[:2])
    put(line, 54, term[2:])
    return "".join(line)


def designation_line(calc, j, config, term):
    line = []
    put(line, 2, "* * *")
    put(line, 7, "%12.5f" % calc)
    put(line, 20, "%4.1f" % j)
    put(line, 30, term[:2])
    put(line, 34, term[2:])
    put(line, 48, config.ljust(7))
    return "".join(line)


def transition_prefix(calc, j, number, term):
    line = []
    put(line, 3, "%10.3f" % calc)
    put(line, 14, "%4.1f" % j)
    put(line, 19, "%2d" % number)
    put(line, 23, term[:2])
    put(line, 27, term[2:])
    put(line, 39, " ")
    return "".join(line)


def main():
    directory, level_count, line_count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    os.makedirs(directory, exist_ok=True)
    first = ["a%02d" % (k + 1) for k in range(CONFIGS_PER_GROUP)]
    second = ["b%02d" % (k + 1) for k in range(CONFIGS_PER_GROUP)]

    def make_levels(names, count, low, high):
        levels = []
        for _ in range(count):
            config = rng.randrange(len(names))
            levels.append({
                "config": config,
                "calc": round(rng.uniform(low, high), 3),
                "j": rng.randrange(0, 17) + 0.5,
                "term": rng.choice(PARENTS) + rng.choice(TERMS),
                "starred": rng.random() < 0.3,
            })
        return levels

    lowers = make_levels(first, level_count // 2, 0.0, 400.0)
    uppers = make_levels(second, level_count - level_count // 2, 500.0, 900.0)

    # The table numbers the configurations in an order other than that of
    # their first appearance in the levels file.
    first_order = list(range(CONFIGS_PER_GROUP))
    second_order = list(range(CONFIGS_PER_GROUP))
    rng.shuffle(first_order)
    rng.shuffle(second_order)
    first_number = {config: k + 1 for k, config in enumerate(first_order)}

    with open(os.path.join(directory, "levels.lst"), "w", newline="") as out:
        out.write("  first group\r\n")
        for level in lowers:
            out.write(level_line(level["calc"], level["calc"], level["j"], first[level["config"]], level["term"],
                                 level["starred"]) + "\r\n")
        out.write("\r\n J= second block, skipped\r\n\r\n")
        for level in uppers:
            out.write(level_line(level["calc"], level["calc"], level["j"], second[level["config"]], level["term"],
                                 level["starred"]) + "\r\n")
        out.write("  end\r\n")

    prefixes = [transition_prefix(l["calc"], l["j"], first_number[l["config"]], l["term"]) for l in lowers]
    per_upper, extra = divmod(line_count, len(uppers))
    with open(os.path.join(directory, "trans.lst"), "w", newline="") as out:
        out.write("  ENERGIES IN UNITS OF 1000 CM-1\r\n\r\n")
        for k in range(CONFIGS_PER_GROUP):
            row = put([], 5, first[first_order[k]].ljust(7))
            put(row, 20, "---")
            put(row, 35, second[second_order[k]].ljust(7))
            out.write("".join(row) + "\r\n")
        out.write("\r\n     E         J   CONF      LAMBDA        GA\r\n")
        write = out.write
        for index, upper in enumerate(uppers):
            write(designation_line(upper["calc"], upper["j"], second[upper["config"]], upper["term"]) + "\r\n")
            chunk = []
            for _ in range(per_upper + (1 if index < extra else 0)):
                ga = 10.0 ** rng.uniform(2.0, 9.0)
                chunk.append("%s%9.3E %5.2f\r\n" % (prefixes[rng.randrange(len(prefixes))], ga, rng.uniform(-1, 1)))
            write("".join(chunk))
            lifetime = put(list("    SUMFI"), 48, "%9.3E" % (10.0 ** rng.uniform(-9.0, -1.0)))
            write("".join(lifetime) + "\r\n")

    with open(os.path.join(directory, "lineprep.par"), "w", newline="") as out:
        out.write("\r\n".join(["trans.lst", "levels.lst", "reduced.lst", "1.0E+02", "100", "1000", "Y", "1.0E-02",
                               "10", "0", "1", "0.001", "10", "N", ""]) + "\r\n")


if __name__ == "__main__":
    main()
