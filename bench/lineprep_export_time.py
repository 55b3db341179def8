#!/usr/bin/env python3
"""Times the stages of one lineprep run answered Y in a prepared directory
(bench/lineprep_export_gen.py makes one), from the moments its console lines
appear: the analysis ("Analyzing..." to its "done.") against the export
stages after the answer (sorting, removal, ENLEV.DAT, TRANS.DAT, CONF-J-E
file, up to "Ok.").

usage: lineprep_export_time.py PROGRAM DIR"""
import os
import subprocess
import sys
import time


def main():
    program, directory = os.path.abspath(sys.argv[1]), sys.argv[2]
    start = time.monotonic()
    proc = subprocess.Popen([program], cwd=directory, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    proc.stdin.write(b"Y")
    proc.stdin.close()
    text = b""
    marks = {}
    wanted = [b"Analyzing...\n", b"Analyzing...\ndone.\n", b"[Y/N]? ", b"Sorting transitions...done.\n",
              b"Writing levels to ENLEV.DAT...\n", b"Writing trans. probabilities to TRANS.DAT...\n",
              b"CONF-J-E order...\n", b"Ok.\n"]
    while True:
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            break
        text += chunk
        now = time.monotonic() - start
        for w in wanted:
            if w not in marks and w in text:
                marks[w] = now
    code = proc.wait()
    total = time.monotonic() - start
    if code != 0 or b"Ok.\n" not in marks:
        sys.exit("lineprep failed (exit code %d):\n%s" % (code, text.decode(errors="replace")))
    analysis = marks[b"Analyzing...\ndone.\n"] - marks[b"Analyzing...\n"]
    export = marks[b"Ok.\n"] - marks[b"[Y/N]? "]
    print("analysis %.2f s, export stages %.2f s (sort and removal %.2f, ENLEV.DAT %.2f, TRANS.DAT %.2f, "
          "CONF-J-E %.2f), whole run %.2f s" % (
              analysis, export,
              marks[b"Writing levels to ENLEV.DAT...\n"] - marks[b"[Y/N]? "],
              marks[b"Writing trans. probabilities to TRANS.DAT...\n"] - marks[b"Writing levels to ENLEV.DAT...\n"],
              marks.get(b"CONF-J-E order...\n", marks[b"Ok.\n"]) -
              marks[b"Writing trans. probabilities to TRANS.DAT...\n"],
              marks[b"Ok.\n"] - marks.get(b"CONF-J-E order...\n", marks[b"Ok.\n"]),
              total))
    print(text.decode(errors="replace").split("Reducing")[0].strip().splitlines()[-3 if b"metastable" in text else -2])
    if export > analysis:
        sys.exit("the export stages took longer than the analysis")


if __name__ == "__main__":
    main()
