#!/usr/bin/env bash
# Checks installation and packaging, always in scratch places, never in the
# machine's own root:
#  1. cmake --install into a temporary prefix: exactly the eight programs and
#     the manual pages arrive, and every program answers --version;
#  2. cpack -G DEB in the build directory: the package holds exactly those
#     files under /usr, and its Depends line is met on this machine;
#  3. dpkg installs the package into a temporary root with a database of its
#     own, the programs run from there, and purging it leaves no file.
# Usage: scripts/check-install.sh [build-dir]   (default build/, made by
# scripts/build.sh when it does not exist yet)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ -f "$build/CMakeCache.txt" ] || "$root/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
build=$(cd "$build" && pwd)

programs=(lineprep transmerge mixsurvey ratios parsubst eavshift bootedit elcompare)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check-install: $*" >&2
  exit 1
}

# The files of an installation, relative to its prefix, sorted.
expected_files() {
  for program in "${programs[@]}"; do
    echo "bin/$program"
    echo "share/man/man1/$program.1"
  done
  echo "share/man/man7/rcgtools.7"
}

files_under() { (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | sort; }

check_versions() {
  for program in "${programs[@]}"; do
    local answer
    answer=$("$1/$program" --version) || fail "$1/$program --version failed"
    [ "$answer" = "$program (rcgtools) $version" ] || fail "$1/$program --version says: $answer"
  done
}

# 1. cmake --install
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
diff <(expected_files | sort) <(files_under "$prefix") || fail "cmake --install: the installed files differ"
check_versions "$prefix/bin"
if command -v man >/dev/null 2>&1; then
  [ "$(man -M "$prefix/share/man" -w rcgtools)" = "$prefix/share/man/man7/rcgtools.7" ] ||
    fail "man does not find rcgtools(7) under $prefix/share/man"
fi
echo "check-install: cmake --install into a scratch prefix: ok"

# 2. The Debian package
(cd "$build" && cpack -G DEB) >"$scratch/cpack.out" 2>&1 || {
  cat "$scratch/cpack.out" >&2
  fail "cpack -G DEB failed"
}
deb=$build/rcgtools_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"
[ "$(dpkg-deb -f "$deb" Package)" = rcgtools ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
diff <(expected_files | sed 's|^|usr/|' | sort) \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort) ||
  fail "the package's files differ"
# Each dependency "name (>= version)" must be installed here in that version.
depends=$(dpkg-deb -f "$deb" Depends)
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
  read -r name relation wanted <<<"$(echo "$item" | tr -d '()')"
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "dependency $name is not installed"
  [ -z "$relation" ] || dpkg --compare-versions "$have" "$relation" "$wanted" ||
    fail "dependency $name $relation $wanted, installed $have"
done
echo "check-install: package $(basename "$deb"), Depends: $depends: ok"

# 3. dpkg into a scratch root. Its database starts empty, so the libraries
# the package depends on are unknown there although this machine has them
# (checked above): --force-depends lets dpkg go on. The package has no
# maintainer scripts, so nothing runs inside the root. --log keeps dpkg's
# log in the scratch directory.
dpkgroot=$scratch/root
mkdir -p "$dpkgroot/var/lib/dpkg/info" "$dpkgroot/var/lib/dpkg/updates"
: >"$dpkgroot/var/lib/dpkg/status"
dpkg_options=(--root="$dpkgroot" --log="$scratch/dpkg.log" --force-depends)
[ "$(id -u)" -eq 0 ] || dpkg_options+=(--force-not-root)
real_status_before=$(dpkg-query -W -f='${Status}' rcgtools 2>/dev/null || true)

dpkg "${dpkg_options[@]}" -i "$deb" >"$scratch/dpkg.out" 2>&1 || {
  cat "$scratch/dpkg.out" >&2
  fail "dpkg -i into the scratch root failed"
}
dpkg "${dpkg_options[@]}" -s rcgtools | grep -qx 'Status: install ok installed' || fail "not installed in the scratch root"
diff <(expected_files | sed 's|^|usr/|' | sort) <(files_under "$dpkgroot" | grep -v '^var/') ||
  fail "dpkg -i: the files in the scratch root differ"
check_versions "$dpkgroot/usr/bin"

dpkg "${dpkg_options[@]}" -P rcgtools >"$scratch/dpkg.out" 2>&1 || {
  cat "$scratch/dpkg.out" >&2
  fail "dpkg -P in the scratch root failed"
}
left=$(files_under "$dpkgroot" | grep -v '^var/' || true)
[ -z "$left" ] || fail "left behind after dpkg -P: $left"
[ ! -e "$dpkgroot/usr" ] || fail "dpkg -P left $dpkgroot/usr"
! dpkg "${dpkg_options[@]}" -s rcgtools >/dev/null 2>&1 || fail "still known in the scratch root after dpkg -P"

real_status_after=$(dpkg-query -W -f='${Status}' rcgtools 2>/dev/null || true)
[ "$real_status_before" = "$real_status_after" ] || fail "the machine's own dpkg database changed"
echo "check-install: dpkg -i and -P in a scratch root: ok"
