#!/bin/sh
# Times transmerge on generated cases of growing size and checks each output
# against a merge made with plain scans (bench/transmerge_check.py).
# usage: bench/transmerge_time.sh BUILD_DIR [WORK_DIR]
set -e
build=${1:?usage: transmerge_time.sh BUILD_DIR [WORK_DIR]}
work=${2:-/tmp/transmerge-bench}
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$build" && pwd)/transmerge/transmerge
for size in "10000 100000" "50000 500000" "99999 1000000"; do
  set -- $size
  dir=$work/$1-$2
  python3 "$here/transmerge_gen.py" "$dir" "$1" "$2"
  rm -f "$dir/out.dat"
  start=$(date +%s.%N)
  (cd "$dir" && "$program" new.dat old.dat out.dat table 1 >console.txt)
  end=$(date +%s.%N)
  printf '%6d levels %8d transitions: %6.2f s, %s output lines\n' "$1" "$2" \
    "$(echo "$end - $start" | bc)" "$(wc -l <"$dir/out.dat")"
  # The same merge by plain first-match scans must give the same file.
  python3 "$here/transmerge_check.py" "$dir" "$dir/out.dat"
done
