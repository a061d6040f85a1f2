#!/usr/bin/env bash
# Installs what is missing, builds a Release build and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
build/release/bench/kavo_bench "$@"
if [ -x build/release/bench/kavo_bench_passes ]; then
  build/release/bench/kavo_bench_passes
fi
if [ -x build/release/bench/kavo_bench_quality ]; then
  build/release/bench/kavo_bench_quality
fi
if [ -x build/release/bench/kavo_bench_codec ]; then
  build/release/bench/kavo_bench_codec
fi
if [ -x build/release/bench/kavo_bench_search ]; then
  build/release/bench/kavo_bench_search --reps 1
fi
if [ -x build/release/bench/kavo_bench_window ]; then
  build/release/bench/kavo_bench_window
fi
