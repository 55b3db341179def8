#!/bin/sh
# Growth of a whole lineprep run (answered Y) with the size of the
# transitions listing: 5,000 levels and 10^5, 10^6, 10^7 listing lines
# (bench/lineprep_scale_gen.py), then the 10^7 listing again with a minGA
# that keeps almost nothing. Prints a table row per case: wall time, peak
# resident memory (/usr/bin/time), kept transitions, and wc -l of the inputs.
#   bench/lineprep_growth.sh PROGRAM [WORK_DIR]
set -e
program=$(cd "$(dirname "${1:?usage: lineprep_growth.sh PROGRAM [WORK_DIR]}")" && pwd)/$(basename "$1")
work=${2:-/tmp/lineprep-growth}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
echo "| listing lines | MB | minGA | kept transitions | lineprep s | peak RSS MiB | wc -l s | ratio |"
echo "|---|---|---|---|---|---|---|---|"
row() {
  dir=$1 min_ga=$2
  sed -i "4s/.*/$min_ga\r/" "$dir/lineprep.par"
  cat "$dir/trans.lst" "$dir/levels.lst" > /dev/null
  rm -f "$dir"/*.dat "$dir"/reduced.lst "$dir"/meta "$dir"/levels.cje
  stats=$( (cd "$dir" && printf Y | /usr/bin/time -f "%e %M" "$program" 2>&1 >/dev/null) | tail -1)
  start=$(date +%s.%N); wc -l "$dir/trans.lst" "$dir/levels.lst" > /dev/null; end=$(date +%s.%N)
  wc_time=$(echo "$end - $start" | bc)
  set -- $stats
  kept=$(( $(wc -l < "$dir/trans.dat") - $(grep -c '^\$' "$dir/trans.dat") ))
  printf '| %s | %s | %s | %s | %s | %.0f | %.3f | %.0f |\n' "$(wc -l < "$dir/trans.lst")" \
    "$(du -m "$dir/trans.lst" | cut -f1)" "$min_ga" "$kept" "$1" "$(echo "$2 / 1024" | bc -l)" "$wc_time" \
    "$(echo "$1 / $wc_time" | bc -l)"
}
for lines in 100000 1000000 10000000; do
  [ -f "$work/$lines/trans.lst" ] || python3 "$here/lineprep_scale_gen.py" "$work/$lines" 5000 "$lines"
  row "$work/$lines" 1.0E+05
done
row "$work/10000000" 9.9E+08
