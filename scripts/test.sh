#!/usr/bin/env bash
# Builds and runs the whole test suite: once as a Release build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer; checks installation and
# the Debian package in scratch places after the Release tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure
"$root/scripts/check-install.sh" "$root/build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/scripts/build.sh" "$root/build-sanitize" -DRCG_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build-sanitize" -j"$jobs" --output-on-failure
