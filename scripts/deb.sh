#!/usr/bin/env bash
# Builds the Debian package of rfsym and shows that it installs cleanly.
#
#   scripts/deb.sh            build build/deb/rfsym_<version>-1_<arch>.deb, show
#                             its control data and files; as root also install it,
#                             build and run examples/host.c against the system copy
#                             (pkg-config and find_package, no hints), run the
#                             tool, and remove the package again
#   scripts/deb.sh --keep     the same, leaving the package installed
#   scripts/deb.sh --no-install   build and show only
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
(cd "$build" && cpack -G DEB -B "$PWD/package")
deb=$(ls "$build"/package/rfsym_*.deb)
echo "== $deb"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"

if [ "$mode" = none ]; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the package was built but not installed" >&2
  exit 0
fi

installed() { dpkg-query -W -f='${Status}' rfsym 2>/dev/null | grep -q "ok installed"; }
scratch=$(mktemp -d /tmp/rfsym-deb.XXXXXX)
cleanup() {
  rm -rf "$scratch"
  if [ "$mode" = install ] && installed; then dpkg --purge rfsym >/dev/null; fi
}
trap cleanup EXIT

dpkg -i "$deb"
dpkg -s rfsym | sed -n '1,/^Description/p'
echo "pkg-config: rfsym $(pkg-config --modversion rfsym): $(pkg-config --cflags --libs rfsym)"

# The system copy, found the ordinary way: no prefix, no library path.
cc -std=c99 -Wall -Wextra -Werror examples/host.c $(pkg-config --cflags --libs rfsym) -lm \
   -o "$scratch/host-pc"
cmake -S examples/host-cmake -B "$scratch/build" >/dev/null
cmake --build "$scratch/build" >/dev/null
grep '^rfsym_DIR:' "$scratch/build/CMakeCache.txt"
for host in "$scratch/host-pc" "$scratch/build/host"; do
  (cd "$scratch" && "$host" "$scratch/model.sym")
done
if [ -x /usr/bin/rfsym ]; then
  rfsym --version
  rfsym eval "A_RECT(10)"
fi
if [ -d /usr/lib/python3/dist-packages/rfsym ]; then
  (cd "$scratch" && /usr/bin/python3 -c \
    'import rfsym; print("python:", rfsym.__file__, rfsym.evaluate("A_RECT(10)"))')
fi

if [ "$mode" = install ]; then
  # Clean means dpkg warned of nothing and no path of the package is left.
  purge_log="$scratch/purge.log"
  dpkg --purge rfsym 2>&1 | tee "$purge_log"
  left=()
  for path in /usr/lib/*/librfsym.so* /usr/lib/librfsym.so* /usr/include/rfsym.h \
              /usr/lib/python3/dist-packages/rfsym /usr/bin/rfsym; do
    if [ -e "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
  done
  if [ ${#left[@]} -ne 0 ] || grep -qi "warning" "$purge_log"; then
    echo "not removed cleanly; left behind: ${left[*]:-(nothing, but dpkg warned)}" >&2
    exit 1
  fi
  echo "installed, used and removed cleanly"
fi
