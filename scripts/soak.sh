#!/usr/bin/env bash
# Soak run: builds kavo_soak in a Release tree and runs it. By default 1000 passes of
# automatic training of one cycle on the 512 x 512 test picture, then 100 rounds of build,
# save and load; prints the resident memory and the time, and fails when memory grew by more
# than 5 % over what it was after the first 10 passes. Options go to kavo_soak:
#   scripts/soak.sh [--passes N] [--rounds N] [--picture FILE] [--growth PERCENT]
# The tree is build/release unless KAVO_SOAK_DIR names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${KAVO_SOAK_DIR:-$root/build/release}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target kavo_soak
export QT_QPA_PLATFORM=offscreen
exec "$dir/soak/kavo_soak" "$@"
