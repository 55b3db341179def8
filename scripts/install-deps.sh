#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the toolset.
set -euo pipefail
missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v make >/dev/null 2>&1 || missing+=(make)
dpkg -s libgtest-dev >/dev/null 2>&1 || missing+=(libgtest-dev)
# groff renders the manual pages in the tests; file and dpkg-shlibdeps let
# CPack work out the Debian package's dependencies.
command -v groff >/dev/null 2>&1 || missing+=(groff-base)
command -v file >/dev/null 2>&1 || missing+=(file)
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
# lintian checks the Debian package (scripts/check-install.sh).
command -v lintian >/dev/null 2>&1 || missing+=(lintian)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
