#!/bin/sh
# Times lineprep's LINEMATCH export against its analysis on generated cases
# up to 10^5 levels and 10^6 kept transitions.
# usage: bench/lineprep_export_time.sh BUILD_DIR [WORK_DIR]
set -e
build=${1:?usage: lineprep_export_time.sh BUILD_DIR [WORK_DIR]}
work=${2:-/tmp/lineprep-export-bench}
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$build" && pwd)/lineprep/lineprep
for size in "10000 100000" "100000 1000000"; do
  set -- $size
  dir=$work/$1-$2
  python3 "$here/lineprep_export_gen.py" "$dir" "$1" "$2"
  printf '%6d levels %8d transitions: ' "$1" "$2"
  python3 "$here/lineprep_export_time.py" "$program" "$dir" | head -1
done
