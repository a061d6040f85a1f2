#!/usr/bin/env bash
# Builds the sanitizer tree and runs the whole test suite in it.
#   scripts/test-sanitize.sh [DIR]       (default build/asan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/asan}
source "$root/scripts/sanitizer-env.sh"
export QT_QPA_PLATFORM=offscreen
"$root/scripts/build-sanitize.sh" "$dir"
ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 600 -j "$(nproc)"
