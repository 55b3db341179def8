#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a shipped
# example in a scratch copy of its directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
work=$(mktemp -d)
cp "$root"/examples/elcompare/* "$work"/
cd "$work"
"$root/build/elcompare/elcompare" sample.el
echo "--- el.cmp ($work/el.cmp):"
cat el.cmp
