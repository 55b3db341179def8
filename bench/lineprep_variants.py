#!/usr/bin/env python3
"""Derives variants of a lineprep case (lineprep.par, levels.lst, trans.lst)
that take the other paths of the reader and of the run.

usage: lineprep_variants.py BASE_DIR OUT_DIR

Writes OUT_DIR/<name>/ for each variant: unix (LF line ends), cr (CR only),
mixed (CR LF, with lone LFs inside lines), long (every 997th line padded past
255 characters), ctrlz (a Ctrl-Z in the middle of a line at 60 %), warn and
missing (designations off by 0.06 / not found: lineprep.err, exit 1), sort3
(print sorting 3), plain (no metastables, numbered configurations, no
removal, no CONF-J-E file), and twotables (the configuration table again in
the middle of the listing, followed at once by a designation line), fault (a gA beyond the 32-bit float
range at 70 %: run-time fault 205) and badlifetime (an unreadable lifetime at
80 %)."""
import os
import sys


def read(base, name):
    with open(os.path.join(base, name), "rb") as f:
        return f.read()


def write(directory, files):
    os.makedirs(directory, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


def par_lines(par):
    return par.split(b"\r\n")[:15]


def join_par(lines):
    return b"".join(line + b"\r\n" for line in lines)


def edit_lines(trans, every, change):
    lines = trans.split(b"\r\n")
    for k in range(every, len(lines), every):
        lines[k] = change(lines[k])
    return b"\r\n".join(lines)


def shift_energy(delta):
    def change(line):
        dot = line.find(b".")
        if b"E+" not in line or dot < 7 or b"* * *" in line:
            return line
        field = line[dot - 7:dot + 4]
        try:
            value = float(field)
        except ValueError:
            return line
        return line[:dot - 7] + (b"%11.3f" % (value + delta)) + line[dot + 4:]
    return change


def main():
    base, out = sys.argv[1], sys.argv[2]
    par, levels, trans = read(base, "lineprep.par"), read(base, "levels.lst"), read(base, "trans.lst")
    lines = par_lines(par)
    variants = {
        "unix": {"lineprep.par": par.replace(b"\r\n", b"\n"), "levels.lst": levels.replace(b"\r\n", b"\n"),
                 "trans.lst": trans.replace(b"\r\n", b"\n")},
        "cr": {"lineprep.par": par, "levels.lst": levels.replace(b"\r\n", b"\r"),
               "trans.lst": trans.replace(b"\r\n", b"\r")},
        "mixed": {"lineprep.par": par, "levels.lst": levels,
                  "trans.lst": edit_lines(trans, 501, lambda line: line + b"\n  extra")},
        "long": {"lineprep.par": par, "levels.lst": levels,
                 "trans.lst": edit_lines(trans, 997, lambda line: line + b" " * (300 - len(line)) + b"E+ SUMFI")},
        "ctrlz": {"lineprep.par": par, "levels.lst": levels,
                  "trans.lst": trans[:len(trans) * 3 // 5] + b"\x1a" + trans[len(trans) * 3 // 5:]},
        "warn": {"lineprep.par": par, "levels.lst": levels, "trans.lst": edit_lines(trans, 4999, shift_energy(0.06))},
        "missing": {"lineprep.par": par, "levels.lst": levels,
                    "trans.lst": edit_lines(trans, 7919, shift_energy(3.0))},
        "sort3": {"lineprep.par": join_par(lines[:9] + [b"3"] + lines[10:]), "levels.lst": levels,
                  "trans.lst": trans},
        "plain": {"lineprep.par": join_par(lines[:6] + [b"N", b"", b""] + lines[9:10] + [b"0"] + lines[11:13] +
                                           [b"N", b""]),
                  "levels.lst": levels, "trans.lst": trans},
    }
    rows = [line for line in trans.split(b"\r\n") if b"---" in line]
    table = b"  ENERGIES IN UNITS OF 1000 CM-1\r\n" + b"".join(row + b"\r\n" for row in rows)
    middle = trans.find(b" * * *", len(trans) // 2)
    variants["twotables"] = {"lineprep.par": par, "levels.lst": levels,
                             "trans.lst": trans[:middle] + table + trans[middle:]}
    at = trans.find(b"E+0", len(trans) * 7 // 10)
    variants["fault"] = {"lineprep.par": par, "levels.lst": levels,
                         "trans.lst": trans[:at - 5] + b"9.999E+99" + trans[at + 4:]}
    at = trans.find(b"SUMFI", len(trans) * 4 // 5)
    variants["badlifetime"] = {"lineprep.par": par, "levels.lst": levels,
                               "trans.lst": trans[:at + 42] + b"  4.0x-09" + trans[at + 51:]}
    for name, files in variants.items():
        write(os.path.join(out, name), files)


if __name__ == "__main__":
    main()
