#!/bin/sh
# ThreadSanitizer check of lineprep and transmerge: builds both with
# -fsanitize=thread and the test hooks, runs them with 1, 2 and all
# threads and with small read blocks, and compares console, exit code and
# every file with the Release build's run. A sanitizer report fails the run
# (TSAN_OPTIONS halt_on_error), and so does any difference.
#   bench/tsan_check.sh RELEASE_BUILD_DIR [WORK_DIR]
# WORK_DIR holds the inputs (made as bench/lineprep_exactness.sh makes them).
set -e
release=$(cd "${1:?usage: tsan_check.sh RELEASE_BUILD_DIR [WORK_DIR]}" && pwd)
work=${2:-/tmp/lineprep-exactness}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
tsan=$work/build-tsan
mkdir -p "$work"
if [ ! -f "$work/ready" ]; then
  python3 "$here/lineprep_scale_gen.py" "$work/base" 2000 300000 11
  python3 "$here/lineprep_variants.py" "$work/base" "$work/var"
fi
[ -d "$work/transmerge" ] || python3 "$here/transmerge_gen.py" "$work/transmerge" 5000 50000
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRCG_TESTS=OFF -DRCG_TEST_HOOKS=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$tsan" -j6 --target lineprep transmerge >/dev/null
export TSAN_OPTIONS="halt_on_error=1 exitcode=66"

# sums PROGRAM CASE_DIR INPUT ARGS...: exit code and sha256 of the console
# and of every file, run in a copy of the case.
sums() {
  program=$1 case_dir=$2 input=$3
  shift 3
  dir=$(mktemp -d /tmp/tsan_check.XXXXXX)
  cp "$case_dir"/* "$dir"/
  cd "$dir"
  set +e
  printf '%s' "$input" | "$program" "$@" > console.txt 2> sanitizer.txt
  echo "exit $?"
  set -e
  [ -s sanitizer.txt ] && cat sanitizer.txt
  rm -f sanitizer.txt
  for file in *; do echo "$(sha256sum < "$file" | cut -c1-64) $file"; done
  cd /
  rm -rf "$dir"
}

runs=0
failed=0
check() {  # LABEL PROGRAM_NAME CASE_DIR INPUT ARGS...
  label=$1 name=$2 case_dir=$3 input=$4
  shift 4
  expected=$(RCG_THREADS=1 sums "$release/$name/$name" "$case_dir" "$input" "$@")
  for threads in 1 2 $(nproc); do
    for chunk in 211 4093; do
      runs=$((runs + 1))
      got=$(RCG_THREADS=$threads RCG_CHUNK=$chunk sums "$tsan/$name/$name" "$case_dir" "$input" "$@")
      if [ "$got" != "$expected" ]; then
        failed=$((failed + 1))
        echo "DIFFERS: $label, $threads threads, blocks of $chunk bytes"
        echo "$got" | head -20
      fi
    done
  done
}

for case in base var/twotables var/warn var/fault; do
  check "lineprep $case" lineprep "$work/$case" Y
done
check "transmerge" transmerge "$work/transmerge" "" new.dat old.dat out.dat table 1
echo "$((runs - failed)) of $runs ThreadSanitizer runs the same as the Release build"
[ "$failed" = 0 ]
