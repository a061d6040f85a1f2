#!/usr/bin/env bash
# Builds the test programs of the engine, the coder, the codec and the window with ThreadSanitizer
# (clang) in a tree of their own and runs the tests that use more than one thread: the
# engine's busy guard, the coder's two-thread passes and their ring of codes, the decoding
# of a compressed file on several threads (also the files of the coding choices), and the
# window's training and compression passes on worker threads, its quality curve and the
# measures of each pass.
#   scripts/test-thread-sanitize.sh [DIR]      (default build/tsan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/tsan}
cmake -S "$root" -B "$dir" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DKAVO_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target kavo_engine_tests kavo_coder_tests kavo_codec_tests ui_tests

# Every report is an error; Qt's own libraries are not instrumented, so reports whose
# every frame lies in them are set aside (tsan-suppressions.txt).
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
# No run waits for ever: each program has ten minutes.
limit=(timeout -k 10 600)
"${limit[@]}" "$dir/tests/engine/kavo_engine_tests" --gtest_brief=1 --gtest_filter='Compute.BusyKeepsPassesOnOneNetworkApart:KernelsTest.ForwardOfItsOwn*'
"${limit[@]}" "$dir/tests/coder/kavo_coder_tests" --gtest_brief=1 --gtest_filter='*PassThreads*:LearnBlocks.*:*CodeRing*:TrainPass.*:CompressPass.*:Passes.*'
"${limit[@]}" "$dir/tests/codec/kavo_codec_tests" --gtest_brief=1 --gtest_filter='*DecodeOnThreads*:*DecodeChoicesOnThreads*:*EarlierFiles*'
"${limit[@]}" "$dir/tests/ui/ui_tests" --gtest_brief=1 --gtest_filter='TrainingPass.*:WorkCommands.*:CoderCommands.*:QualityCurve.*:SearchSettings.*:Measures.*:MeasuresWorker.*:WorkerThreads.*:CompressedFile*'
echo "ThreadSanitizer: no reports"
