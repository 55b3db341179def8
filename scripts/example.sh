#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job, lineprep, on the
# shipped example in a scratch copy of its directory (answering Y to the
# LINEMATCH question), then shows the files it wrote.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target lineprep >/dev/null
work=$(mktemp -d)
cp "$root"/examples/lineprep/* "$work"/
cd "$work"
echo Y | "$root/build/lineprep/lineprep"
for file in reduced.lst meta enlev.dat trans.dat confje.lst; do
  echo "--- $file"
  tr -d '\r' <"$file"
done
echo "(files in $work)"
