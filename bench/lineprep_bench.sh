#!/bin/sh
# Times lineprep on generated listings of 10^5 levels and 10^5, 10^6 and
# 10^7 transition lines (answered N: analysis, reduction and reduced list).
# The listings are written to a temporary directory and deleted afterwards.
#   bench/lineprep_bench.sh [BUILD_DIR]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
program=$build/lineprep/lineprep
[ -x "$program" ] || { echo "lineprep not built in $build" >&2; exit 1; }
levels=100000
dir=
trap '[ -n "$dir" ] && rm -rf "$dir"' EXIT
for lines in 100000 1000000 10000000; do
  dir=$(mktemp -d /tmp/lineprep_bench.XXXXXX)
  python3 "$here/lineprep_generate.py" "$dir" $levels $lines
  size=$(du -m "$dir/trans.lst" | cut -f1)
  start=$(date +%s.%N)
  (cd "$dir" && echo N | "$program" >/dev/null)
  end=$(date +%s.%N)
  kept=$(wc -l < "$dir/reduced.lst")
  echo "$levels levels, $lines transition lines ($size MB): $(echo "$end - $start" | bc) s, $kept lines in the reduced list"
  rm -rf "$dir"
  dir=
done
