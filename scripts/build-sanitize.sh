#!/usr/bin/env bash
# Configures and builds the sanitizer tree: clang with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, every finding fatal, plus libFuzzer's coverage instrumentation,
# so the same tree holds the whole test suite and the fuzz targets.
#   scripts/build-sanitize.sh [DIR]      (default build/asan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/asan}
# -O1 with line tables: reports name the source line, and the build stays quick.
"$root/scripts/build.sh" "$dir" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DKAVO_FUZZ=ON -DKAVO_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only"
