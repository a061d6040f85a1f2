#!/usr/bin/env bash
# scripts/sweep-folder.sh on a folder of awkward names: one header, one row (eval) or one
# row per bit count (sweep) for each picture, names never run as commands, a bad picture
# reported without losing the others' rows.
#   tests/cli/sweep_folder_test.sh SCRIPT KAVOBITMAP PICTURES_DIR
set -euo pipefail
script=$1 program=$2 pictures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/-photos here"
mkdir "$folder"
cp "$pictures/tiny-10x10.bmp" "$folder/-a b.bmp"
cp "$pictures/tiny-10x10.bmp" "$folder/\$(touch ran);.bmp"
cp "$pictures/coffee-small.JPEG" "$folder/c,d \"e\".JPEG"
echo "not a picture" > "$folder/notes.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
export KAVOBITMAP=$program

out=$("$script" "-photos here" --cycles 1 --seed 4) || fail "eval run failed"
[ "$(printf '%s\n' "$out" | grep -c '^picture,')" -eq 1 ] || fail "header not once: $out"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 4 ] || fail "not one row per picture: $out"
for name in '/-a b.bmp,' '/$(touch ran);.bmp,' 'c,d ""e"".JPEG",'; do
  printf '%s\n' "$out" | grep -qF -- "$name" || fail "no row for $name: $out"
done
[ ! -e "$work/ran" ] || fail "a file name ran as a command"

out=$("$script" "-photos here" sweep --cycles 1 --seed 4 --bits 3-4) || fail "sweep run failed"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 7 ] || fail "not two rows per picture: $out"

echo "junk" > "$folder/broken.jpg"
if out=$("$script" "-photos here" --cycles 1 --seed 4 2>"$work/errors"); then fail "a bad picture went unnoticed"; fi
grep -q "broken.jpg" "$work/errors" || fail "no message for the bad picture: $(cat "$work/errors")"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 4 ] || fail "the good pictures' rows were lost: $out"
echo "sweep-folder.sh: all checks passed"
