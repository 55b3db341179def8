#!/usr/bin/env bash
# Checks installation and packaging, always in scratch places, never in the
# machine's own root:
#  1. cmake --install into a temporary prefix: exactly the eight programs,
#     the compressed manual pages and the copyright file arrive, and every
#     program answers --version;
#  2. cpack -G DEB in the build directory: the package holds exactly those
#     files under /usr, with changelog.Debian.gz and lintian's overrides; the
#     copyright file is machine-readable, the maintainer is the one the build
#     was configured with, the Depends line is met on this machine, and
#     lintian -I reports no error, no warning and no hardening tag;
#  3. dpkg installs the package into a temporary root with a database of its
#     own, the programs run from there, and purging it leaves no file.
# Usage: scripts/check-install.sh [build-dir]   (default build/, made by
# scripts/build.sh when it does not exist yet)
set -euo pipefail
shopt -s extglob
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ -f "$build/CMakeCache.txt" ] || "$root/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
build=$(cd "$build" && pwd)

mapfile -t programs <"$build/programs.txt"
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cached CMAKE_PROJECT_VERSION)
maintainer=$(cached RCG_PACKAGE_MAINTAINER)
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
    echo "share/man/man1/$program.1.gz"
  done
  echo "share/man/man7/rcgtools.7.gz"
  echo "share/doc/rcgtools/copyright"
}
# Those of the package, relative to its root.
expected_package_files() {
  {
    expected_files
    echo "share/doc/rcgtools/changelog.Debian.gz"
    echo "share/lintian/overrides/rcgtools"
  } | sed 's|^|usr/|' | sort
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
  [ "$(man -M "$prefix/share/man" -w rcgtools)" = "$prefix/share/man/man7/rcgtools.7.gz" ] ||
    fail "man does not find rcgtools(7) under $prefix/share/man"
fi
echo "check-install: cmake --install into a scratch prefix: ok"

# 2. The Debian package
(cd "$build" && cpack -G DEB) >"$scratch/cpack.out" 2>&1 || {
  cat "$scratch/cpack.out" >&2
  fail "cpack -G DEB failed"
}
deb=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$scratch/cpack.out")
[ -f "$deb" ] || fail "cpack made no package"
package_version=$(dpkg-deb -f "$deb" Version)
[ "$(dpkg-deb -f "$deb" Package)" = rcgtools ] || fail "package name"
[[ $package_version == "$version"-+([0-9]) ]] || fail "package version $package_version"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "maintainer $(dpkg-deb -f "$deb" Maintainer)"
diff <(expected_package_files) \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort) ||
  fail "the package's files differ"
contents=$scratch/contents
dpkg-deb -x "$deb" "$contents"
head -1 "$contents/usr/share/doc/rcgtools/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
[ "$(zcat "$contents/usr/share/doc/rcgtools/changelog.Debian.gz" | sed -n '1s/ unstable;.*//p')" = \
  "rcgtools ($package_version)" ] || fail "changelog.Debian.gz does not begin with version $package_version"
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

# lintian, with the informational tags: any error or warning, and any
# hardening tag, fails. Exit code 2 means tags of those kinds; anything else
# but 0 is a failure of lintian itself.
command -v lintian >/dev/null 2>&1 || fail "lintian is not installed (scripts/install-deps.sh installs it)"
status=0
lintian -I --fail-on error,warning "$deb" >"$scratch/lintian.out" 2>"$scratch/lintian.err" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
  cat "$scratch/lintian.err" >&2
  fail "lintian failed with exit code $status"
fi
objections=$(grep -E '^(E|W): |^I: [^ ]+ hardening-' "$scratch/lintian.out" || true)
[ "$status" -eq 0 ] && [ -z "$objections" ] || fail "lintian: $objections"
echo "check-install: lintian -I: no error, no warning, no hardening tag: ok"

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
diff <(expected_package_files) <(files_under "$dpkgroot" | grep -v '^var/') ||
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
