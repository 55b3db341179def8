#!/usr/bin/env bash
# Longer runs of the damaged-input test than CI makes:
#   scripts/fuzz.sh [damaged inputs per reader] [seed]
# (at most 900 s per reader, about 40000 inputs). Builds the sanitizer
# build and keeps every input that breaks a rule in
# build-sanitize/fuzz-artifacts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build-sanitize" -DRCG_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
export FUZZ_ITERATIONS=${1:-5000} FUZZ_SEED=${2:-$RANDOM}
export FUZZ_ARTIFACTS=$root/build-sanitize/fuzz-artifacts
echo "fuzz: $FUZZ_ITERATIONS damaged inputs per reader, seed $FUZZ_SEED"
ctest --test-dir "$root/build-sanitize" -L fuzz -j"$(nproc)" --output-on-failure
