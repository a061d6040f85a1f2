#!/usr/bin/env bash
# Runs kavobitmap on every picture of a folder, one job per picture with GNU parallel, and
# writes the results as one CSV on standard output (one header line, then the rows of every
# picture, in the order of the names).
#   scripts/sweep-folder.sh FOLDER [eval|sweep] [kavobitmap options...]
# eval (the default) gives one row per picture, sweep the whole table of each picture.
# KAVOBITMAP names the program (default: kavobitmap on the PATH, else build/release/cli/kavobitmap).
# GNU parallel reads its own options from the environment variable PARALLEL, e.g.
#   PARALLEL='--sshloginfile machines.txt --transferfile {}' scripts/sweep-folder.sh photos
# spreads the jobs over the machines listed (each must have the program at the same path).
# Exit status: 0 when every job succeeded; otherwise the failed jobs' messages are on
# standard error and the status is not 0 (the other pictures' rows are still written).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:?usage: scripts/sweep-folder.sh FOLDER [eval|sweep] [kavobitmap options...]}
shift
command=eval
if [ $# -gt 0 ] && { [ "$1" = eval ] || [ "$1" = sweep ]; }; then
  command=$1
  shift
fi
program=${KAVOBITMAP:-$(command -v kavobitmap || echo "$root/build/release/cli/kavobitmap")}
[ -d "$folder" ] || { echo "sweep-folder.sh: $folder is not a folder" >&2; exit 2; }
# A folder named like an option would be read as one by find.
case $folder in -*) folder=./$folder ;; esac

csv=()
[ "$command" = eval ] && csv=(--csv)

# Names travel NUL-separated and reach the program as single arguments after "--" (-q keeps
# the shell, also on another machine, from reading anything in them).
find "$folder" -maxdepth 1 -type f \( -iname '*.bmp' -o -iname '*.jpg' -o -iname '*.jpeg' \) -print0 |
  sort -z |
  parallel -0 -q --keep-order "$program" "$command" "${csv[@]}" "$@" -- {} |
  awk 'NR == 1 { header = $0; print; next } $0 != header { print }'
