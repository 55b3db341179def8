#!/bin/sh
# Checks that lineprep's outputs on the benchmark inputs keep their recorded
# checksums (bench/lineprep_reference.sha256).
#   bench/lineprep_exactness.sh record PROGRAM [WORK_DIR]   writes the reference
#   bench/lineprep_exactness.sh check PROGRAM [WORK_DIR]    compares with it
# The cases: the scale case (5,000 levels, about 2*10^6 lines), a smaller
# case answered Y and N, and its variants (bench/lineprep_variants.py).
# In a build configured with -DRCG_TEST_HOOKS=ON, RCG_THREADS and
# RCG_CHUNK set the thread count and the reading chunk in bytes.
set -e
mode=${1:?usage: lineprep_exactness.sh record|check PROGRAM [WORK_DIR]}
program=$(cd "$(dirname "${2:?usage: lineprep_exactness.sh record|check PROGRAM [WORK_DIR]}")" && pwd)/$(basename "$2")
work=${3:-/tmp/lineprep-exactness}
here=$(cd "$(dirname "$0")" && pwd)
reference=$here/lineprep_reference.sha256

if [ ! -f "$work/ready" ]; then
  mkdir -p "$work"
  python3 "$here/lineprep_scale_gen.py" "$work/scale" 5000 2025048
  python3 "$here/lineprep_scale_gen.py" "$work/base" 2000 300000 11
  python3 "$here/lineprep_variants.py" "$work/base" "$work/var"
  touch "$work/ready"
fi

sums() {
  cd "$work"
  for case in scale base var/*; do
    for answer in Y N; do
      [ "$answer" = N ] && [ "$case" != base ] && continue
      echo "== $case $answer"
      (cd "$work/$case" && sha256sum lineprep.par levels.lst trans.lst | sed 's/^/input /')
      "$here/lineprep_checksums.sh" "$program" "$work/$case" "$answer"
    done
  done
}

case $mode in
  record) sums > "$reference"; echo "recorded $(grep -c '^==' "$reference") runs in $reference" ;;
  check)
    if sums | diff "$reference" - > "$work/diff"; then
      echo "same as the reference: $(grep -c '^==' "$reference") runs"
    else
      echo "DIFFERS from the reference:"; cat "$work/diff"; exit 1
    fi ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
