#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each, two at a time, starting from
# the seeds in fuzz/corpus/<target>/. Inputs that find new paths are kept in
# DIR/fuzz-corpus/<target>/, so later runs go on from them; a failing input is written to
# DIR/fuzz-findings/<target>/ and the script fails.
#   scripts/fuzz.sh SECONDS [TARGET...]  (targets: fuzz_fields fuzz_netfile fuzz_work fuzz_bmp fuzz_jpeg fuzz_shapes fuzz_compressed fuzz_cli_options)
# The build tree is build/asan unless KAVO_FUZZ_DIR names another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_fields fuzz_netfile fuzz_work fuzz_bmp fuzz_jpeg fuzz_shapes fuzz_compressed fuzz_cli_options)
dir=${KAVO_FUZZ_DIR:-$root/build/asan}
source "$root/scripts/sanitizer-env.sh"

if [ ! -f "$dir/build.ninja" ]; then
  "$root/scripts/build-sanitize.sh" "$dir"
else
  cmake --build "$dir" --parallel "$(nproc)" --target fuzz_all
fi

# The longest input worth trying for each target.
max_len() {
  case $1 in
    fuzz_shapes) echo 12288 ;;
    fuzz_fields|fuzz_cli_options) echo 4096 ;;
    *) echo 8192 ;;
  esac
}

run_one() {
  local target=$1 work=$dir/fuzz-corpus/$1 findings=$dir/fuzz-findings/$1
  mkdir -p "$work" "$findings"
  if "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
      -max_len="$(max_len "$target")" -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" "$root/fuzz/corpus/$target" >"$dir/fuzz-$target.log" 2>&1; then
    echo "$target: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$dir/fuzz-$target.log" || echo done)," \
         "corpus $(ls "$work" | wc -l) inputs"
  else
    echo "$target: FAILED, log in $dir/fuzz-$target.log, input in $findings/"
    grep -E 'ERROR|SUMMARY|property failed|runtime error' "$dir/fuzz-$target.log" | head -n 20
    return 1
  fi
}

status=0
jobs=$(nproc)
pids=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
