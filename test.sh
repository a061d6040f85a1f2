#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

# The normal build and its tests.
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release --output-on-failure --no-tests=error --timeout 600 -j "$(nproc)"

# The same tests built with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer.
scripts/test-sanitize.sh build/asan

# The threaded tests built with ThreadSanitizer.
scripts/test-thread-sanitize.sh build/tsan

# A short run of every fuzz target; scripts/fuzz.sh SECONDS runs them longer.
scripts/fuzz.sh 10
