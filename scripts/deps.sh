#!/usr/bin/env bash
# Installs what the build, the tests and the tool need, when it is missing.
# Debian packages only; runs apt-get as root (or through sudo).
set -euo pipefail

packages=(cmake make g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev libedit-dev librsvg2-bin librsvg2-dev libcairo2-dev libxml2-utils
          locales binutils pkg-config dpkg-dev file
          python3-dev python3-pybind11 pybind11-dev python3-numpy python3-pytest
          python3-dask python3-distributed python3-setuptools python3-pip
          python3-matplotlib python3-scikit-rf python3-scipy python3-pandas python3-xarray python3-numexpr
          libxxhash-dev libacl1-dev acl attr libboost-dev
          abigail-tools help2man lintian bash-completion man-db)
packages+=("$@")

# The locale tests run the library under a C locale that writes decimal
# commas; generate one into the system's archive where it is missing.
comma_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  command -v localedef >/dev/null || return 0   # no locales package yet
  echo "generating the de_DE.UTF-8 locale"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  comma_locale
  exit 0
fi

echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
comma_locale
