#!/usr/bin/env bash
# Builds and runs the whole test suite: once as a Release build (the build
# that is packaged), once with AddressSanitizer and UndefinedBehaviorSanitizer,
# both with warnings as errors; after the Release tests, reruns the README's
# worked session and checks installation and the Debian package in scratch
# places.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/build.sh" "$root/build" -DRCG_WERROR=ON
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure
bash "$root/scripts/guide.sh" "$root/build"
"$root/scripts/check-install.sh" "$root/build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/scripts/build.sh" "$root/build-sanitize" -DRCG_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRCG_WERROR=ON
ctest --test-dir "$root/build-sanitize" -j"$jobs" --output-on-failure
