#!/usr/bin/env bash
# Builds the Debian packages of rfsym, checks them with lintian, and shows
# that they install, upgrade and purge cleanly.
#
#   scripts/deb.sh            build build/deb/package/*.deb (librfsym1,
#                             librfsym-dev, rfsym, python3-rfsym), show their
#                             control data and files and run lintian (an error
#                             fails); as root also:
#                             - install the library's package alone, then the
#                               others, and use them: examples/host.c built
#                               against the system copy (pkg-config and
#                               find_package, no hints), the tool, its manual
#                               pages and completion, the Python package;
#                             - purge each, and check that nothing is left;
#                             - upgrade from the single package rfsym of the
#                               releases before the split (remade from these
#                               files) to the four, and purge again
#   scripts/deb.sh --keep     the same, leaving the packages installed
#   scripts/deb.sh --no-install   build, show and lint only
set -euo pipefail
cd "$(dirname "$0")/.."

mode=install
case "${1:-}" in
  --keep) mode=keep ;;
  --no-install) mode=none ;;
  "") ;;
  *) echo "usage: $0 [--keep|--no-install]" >&2; exit 2 ;;
esac

scripts/deps.sh
build=build/deb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DRFSYM_BUILD_TESTS=OFF -DRFSYM_WERROR=ON >/dev/null
cmake --build "$build" -j8
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$PWD/package")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
# In the order they depend on each other.
packages=(librfsym1 librfsym-dev rfsym python3-rfsym)
debs=()
for p in "${packages[@]}"; do
  deb="$build/package/${p}_${version}-1_${arch}.deb"
  [ -f "$deb" ] || { echo "no package $deb" >&2; exit 1; }
  debs+=("$deb")
  echo "== $deb"
  dpkg-deb -I "$deb"
  dpkg-deb -c "$deb"
done

# lintian: no error on any package (warnings and notes are shown).
echo "== lintian"
lintian_log=$(mktemp /tmp/rfsym-lintian.XXXXXX)
lintian --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v '^running with root privileges' | tee "$lintian_log" || true
if grep -q '^E: ' "$lintian_log"; then
  rm -f "$lintian_log"
  echo "lintian reports errors" >&2
  exit 1
fi
rm -f "$lintian_log"
echo "lintian: no errors"

if [ "$mode" = none ]; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the packages were built but not installed" >&2
  exit 0
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
# Known to dpkg in any state (half-installed, unpacked, config files left).
present() {
  local s
  s=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  [ -n "$s" ] && [[ $s != *not-installed ]]
}
scratch=$(mktemp -d /tmp/rfsym-deb.XXXXXX)
cleanup() {
  rm -rf "$scratch"
  if [ "$mode" = install ]; then
    for p in python3-rfsym rfsym librfsym-dev librfsym1; do
      if present "$p"; then dpkg --purge --force-depends "$p" >/dev/null 2>&1 || true; fi
    done
  fi
}
trap cleanup EXIT
for p in "${packages[@]}"; do
  if present "$p"; then echo "$p is installed already; remove it first" >&2; exit 1; fi
done

# Purges the packages one at a time, dependants first; clean means dpkg
# warned of nothing and no path of them is left.
purge_all() {
  local log="$scratch/purge.log" left=() path
  : > "$log"
  for p in python3-rfsym rfsym librfsym-dev librfsym1; do
    if installed "$p"; then dpkg --purge "$p" 2>&1 | tee -a "$log"; fi
  done
  for path in /usr/lib/*/librfsym.so* /usr/lib/librfsym.so* /usr/include/rfsym.h /usr/include/rfsym.hpp \
              /usr/lib/*/cmake/rfsym /usr/lib/*/pkgconfig/rfsym.pc /usr/lib/python3/dist-packages/rfsym \
              /usr/bin/rfsym /usr/share/man/man1/rfsym*.1.gz /usr/share/bash-completion/completions/rfsym \
              /usr/share/doc/rfsym /usr/share/doc/librfsym1 /usr/share/doc/librfsym-dev \
              /usr/share/doc/python3-rfsym; do
    if [ -e "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
  done
  if [ ${#left[@]} -ne 0 ] || grep -qi "warning" "$log"; then
    echo "not removed cleanly; left behind: ${left[*]:-(nothing, but dpkg warned)}" >&2
    exit 1
  fi
}

# The system copy, used the ordinary way: no prefix, no library path.
use_installed() {
  echo "pkg-config: rfsym $(pkg-config --modversion rfsym): $(pkg-config --cflags --libs rfsym)"
  cc -std=c99 -Wall -Wextra -Werror examples/host.c $(pkg-config --cflags --libs rfsym) -lm \
     -o "$scratch/host-pc"
  rm -rf "$scratch/build"
  cmake -S examples/host-cmake -B "$scratch/build" >/dev/null
  cmake --build "$scratch/build" >/dev/null
  grep '^rfsym_DIR:' "$scratch/build/CMakeCache.txt"
  for host in "$scratch/host-pc" "$scratch/build/host"; do
    (cd "$scratch" && "$host" "$scratch/model.sym")
  done
  [ "$(rfsym --version)" = "rfsym $version" ] || { echo "rfsym --version: $(rfsym --version)" >&2; exit 1; }
  rfsym eval "A_RECT(10)"
  for page in rfsym rfsym-sweep; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || { echo "man -w $page: $(man -w "$page")" >&2; exit 1; }
  done
  bash tests/install/check_completion.sh /usr
  local v
  v=$(cd "$scratch" && /usr/bin/python3 -c 'import rfsym; print(rfsym.__version__)')
  [ "$v" = "$version" ] || { echo "python3: rfsym.__version__ is $v" >&2; exit 1; }
  echo "python: rfsym $v"
}

echo "== install: the library alone, then the others"
dpkg -i "${debs[0]}"
ldconfig -p | grep -q "librfsym.so.1 " || { echo "the loader does not know librfsym.so.1" >&2; exit 1; }
dpkg -i "${debs[@]:1}"
use_installed
if [ "$mode" = keep ]; then echo "installed and used; left installed"; exit 0; fi
echo "== purge"
purge_all

# The release before the split: one package rfsym with every file.  It is
# remade from these packages' files, which is what matters to dpkg: the four
# must take over its files without a conflict.
echo "== upgrade from the single package"
old="$scratch/old"
mkdir -p "$old/DEBIAN"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$old"; done
rm -rf "$old"/usr/share/doc/{librfsym1,librfsym-dev,python3-rfsym}
cat > "$old/DEBIAN/control" <<CONTROL
Package: rfsym
Version: 0.1.0-1
Architecture: $arch
Maintainer: rfsym developers <rfsym@example.org>
Depends: python3, python3-numpy, libc6, libstdc++6
Description: the release of rfsym that was one package
 Remade to test the upgrade to the split packages.
CONTROL
dpkg-deb --root-owner-group -b "$old" "$scratch/rfsym_0.1.0-1_$arch.deb" >/dev/null
dpkg -i "$scratch/rfsym_0.1.0-1_$arch.deb"
# The new rfsym first, as apt orders it: the others break the old one, and
# dpkg alone does not deconfigure it for them.
dpkg -i "${debs[2]}" "${debs[0]}" "${debs[1]}" "${debs[3]}"
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Version}' "$p")" = "$version-1" ] || { echo "$p not upgraded" >&2; exit 1; }
done
use_installed
echo "== purge"
purge_all
echo "installed, upgraded, used and purged cleanly"
