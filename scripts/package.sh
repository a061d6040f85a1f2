#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [OUT_DIR] (default build/package).
# Installs what is missing, makes a Release build and packs what `cmake --install` installs;
# `apt install ./build/package/kavobitmap_*.deb` then pulls the libraries it needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/package}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
mkdir -p "$out"
cpack --config "$root/build/release/CPackConfig.cmake" -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
ls "$out"/kavobitmap_*.deb
