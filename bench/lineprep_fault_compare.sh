#!/bin/sh
# Compares two lineprep builds on runs that fail: a read error of the
# transitions listing after N bytes (SHIM: the preloaded fault shim of the
# tests, build/tests/libfaultshim.so) and an output file or lineprep.err
# that is a link to /dev/full, on the cases of
# bench/lineprep_exactness.sh. Both builds must give the same console text,
# exit code and files. The second build may be one configured with
# -DRCG_TEST_HOOKS=ON: it then runs with 1, 2 and 15 threads.
#   bench/lineprep_fault_compare.sh OLD_PROGRAM NEW_PROGRAM SHIM [WORK_DIR]
set -e
old=${1:?usage: lineprep_fault_compare.sh OLD NEW SHIM [WORK_DIR]}
new=${2:?usage: lineprep_fault_compare.sh OLD NEW SHIM [WORK_DIR]}
shim=${3:?usage: lineprep_fault_compare.sh OLD NEW SHIM [WORK_DIR]}
work=${4:-/tmp/lineprep-exactness}
old=$(realpath "$old"); new=$(realpath "$new"); shim=$(realpath "$shim"); work=$(realpath "$work")
[ -f "$work/ready" ] || { echo "run bench/lineprep_exactness.sh first to make $work" >&2; exit 1; }

# run PROGRAM CASE THREADS KIND ARG: the sums of one failing run.
run() {
  dir=$(mktemp -d /tmp/lineprep_fault.XXXXXX)
  cp "$2/lineprep.par" "$2/levels.lst" "$2/trans.lst" "$dir/"
  cd "$dir"
  set +e
  if [ "$4" = read ]; then
    printf Y | RCG_THREADS=$3 LD_PRELOAD=$shim FAULT_READ_FILE=trans.lst FAULT_READ_AFTER=$5 "$1" > console.txt
  else
    ln -s /dev/full "$5"
    printf Y | RCG_THREADS=$3 "$1" > console.txt
  fi
  echo "exit $?"
  set -e
  for file in *; do [ -L "$file" ] || echo "$(sha256sum < "$file" | cut -c1-64) $file"; done
  cd /
  rm -rf "$dir"
}

same=0
differ=0
for case in base scale var/warn var/missing; do
  for fault in "read 5000000" "read 12345677" "read 27000000" "full lineprep.err" "full reduced.lst" \
               "full meta" "full enlev.dat" "full trans.dat"; do
    set -- $fault
    expected=$(run "$old" "$work/$case" 1 "$1" "$2")
    for threads in 1 2 15; do
      if [ "$(run "$new" "$work/$case" "$threads" "$1" "$2")" = "$expected" ]; then
        same=$((same + 1))
      else
        differ=$((differ + 1)); echo "DIFFERS: $case, $fault, $threads threads"
      fi
    done
  done
done
echo "$same runs the same, $differ different"
[ "$differ" = 0 ]
