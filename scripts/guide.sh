#!/usr/bin/env bash
# Reruns the worked session of README.md with the built programs and checks
# that every command prints what the README shows.
#
#   scripts/guide.sh [-v] [build-dir]      (build-dir defaults to build/)
#
# The session lives in the README's ```console blocks: a line "$ command" is
# typed as shown, the lines after it are what it prints. A command begins
# with neither a blank nor a digit, so TRANS.DAT's level lines ("$    1 ...")
# count as output. The commands run in
# one shell, started at the top of the source tree, with the programs of
# build-dir on PATH and /tmp/rcg-session replaced by a directory in a fresh scratch
# directory (the README creates it with mkdir).
# Standard input is /dev/null unless the command pipes into the program.
# Before comparing, the console text is shown as the README writes it: a
# bell (code 7) as "(bell)", a missing line end at the end as "(no line end)",
# CR removed (files have CR LF line ends) and trailing blanks ignored.
# -v prints the whole transcript. Exit code 0 when everything matches.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
verbose=0
if [[ ${1:-} == -v ]]; then verbose=1; shift; fi
build=$(cd "${1:-$root/build}" && pwd) || exit 2
[[ -f $build/programs.txt ]] || { echo "guide: $build is not a build directory" >&2; exit 2; }
mapfile -t programs <"$build/programs.txt"
for program in "${programs[@]}"; do
  [[ -x $build/$program/$program ]] || { echo "guide: $build/$program/$program not built" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cases" "$work/scratch"

# One file pair per command: cases/N.cmd and cases/N.expected.
awk -v dir="$work/cases" '
  /^```console[ \t]*$/ { inside = 1; next }
  inside && /^```/ { inside = 0; next }
  inside && /^\$ [^ 0-9]/ { n++; print substr($0, 3) > (dir "/" n ".cmd"); printf "" > (dir "/" n ".expected"); next }
  inside && n { print > (dir "/" n ".expected") }
' "$root/README.md"
count=$(find "$work/cases" -name '*.cmd' | wc -l)
[[ $count -gt 0 ]] || { echo "guide: no console blocks in README.md" >&2; exit 2; }

# The session as one script, so that cd, variables and $? carry over.
{
  echo 'ls() { command ls -C -T 0 "$@"; }'
  echo '__rc=0'
  for ((i = 1; i <= count; i++)); do
    command=$(sed "s|/tmp/rcg-session|$work/scratch/work|g" "$work/cases/$i.cmd")
    printf '( exit $__rc ); { %s\n} >%q 2>&1 </dev/null; __rc=$?\n' "$command" "$work/cases/$i.out"
  done
} >"$work/session.sh"

path=$PATH
for program in "${programs[@]}"; do path=$build/$program:$path; done
(cd "$root" && PATH=$path LC_ALL=C COLUMNS=80 bash "$work/session.sh")

shown() {  # console text as the README writes it
  local file=$1
  tr -d '\r' <"$file" | sed 's/\x07/(bell)/g'
  if [[ -s $file && $(tail -c 1 "$file" | od -An -c | tr -d ' ') != '\n' ]]; then
    echo '(no line end)'
  fi
}
trimmed() { sed 's/[ \t]*$//' "$1"; }

failed=0
for ((i = 1; i <= count; i++)); do
  shown "$work/cases/$i.out" | sed 's/[ \t]*$//' >"$work/cases/$i.actual"
  if [[ $verbose == 1 ]]; then
    echo "\$ $(cat "$work/cases/$i.cmd")"
    cat "$work/cases/$i.actual"
  fi
  if ! diff -q <(trimmed "$work/cases/$i.expected") "$work/cases/$i.actual" >/dev/null; then
    failed=$((failed + 1))
    echo "guide: command $i differs: $(cat "$work/cases/$i.cmd")"
    diff <(trimmed "$work/cases/$i.expected") "$work/cases/$i.actual" | sed 's/^/  /'
  fi
done
if [[ $failed == 0 ]]; then
  echo "guide: $count commands, every output as README.md shows it"
else
  echo "guide: $failed of $count commands differ from README.md"
  exit 1
fi
