#!/bin/sh
# Runs lineprep on a copy of a case directory and prints the exit code and
# the sha256 of the console text and of every file the run leaves.
#   bench/lineprep_checksums.sh PROGRAM CASE_DIR [ANSWER]
set -e
program=${1:?usage: lineprep_checksums.sh PROGRAM CASE_DIR [ANSWER]}
case_dir=${2:?usage: lineprep_checksums.sh PROGRAM CASE_DIR [ANSWER]}
answer=${3:-Y}
run=$(mktemp -d /tmp/lineprep_sums.XXXXXX)
trap 'rm -rf "$run"' EXIT
cp "$case_dir"/* "$run"/
cd "$run"
set +e
printf '%s' "$answer" | "$program" > ../"$(basename "$run")".console
code=$?
set -e
mv ../"$(basename "$run")".console console.txt
echo "exit $code"
for file in *; do
  echo "$(sha256sum < "$file" | cut -c1-64) $file"
done
