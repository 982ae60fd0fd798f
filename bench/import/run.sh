#!/usr/bin/env bash
# The program's import of a folder of generated songs (half KAR, half MP3)
# against `find DIR -type f -exec file -b {} +` on the same folder, both timed
# as whole processes (wall time from exec to exit). Pairs are interleaved
# (the order within a pair alternates) after one warm-up pair.
#
# Usage: bench/import/run.sh [RUNS]   (default 5 pairs)
#   BUILD=DIR    release build folder configured with -DVONLIRA_BENCH=ON and
#                the target bench_import built (default build/release)
#   FILES=N      files in the folder (default 10000)
#   THREADS=N    the import's reading threads (default: one a core, at most 8)
# Last line: "import ratio R files N import_s A file_s B" (medians; R is the
# median of the pairs' ratios, import over `file`).
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${1:-5}
build=${BUILD:-build/release}
files=${FILES:-10000}
tool="$build/bench/import/bench_import"
[ -x "$tool" ] || { echo "missing $tool (configure $build with -DVONLIRA_BENCH=ON and build it)" >&2; exit 1; }
command -v file >/dev/null || { echo "needs file" >&2; exit 1; }

work=$(mktemp -d /tmp/vonlira-import.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
export QT_QPA_PLATFORM=offscreen
songs="$work/songs"
"$tool" --make "$songs" "$files"

# Seconds a command takes as a whole process.
seconds() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo "$t0 $t1" | awk '{ printf "%.4f\n", $2 - $1 }'
}
import_cmd=("$tool" --import "$songs" ${THREADS:+"$THREADS"})
file_cmd=(find "$songs" -type f -exec file -b {} +)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

seconds "${import_cmd[@]}" >/dev/null
seconds "${file_cmd[@]}" >/dev/null
a_all=() b_all=() r_all=()
for i in $(seq "$runs"); do
  if [ $((i % 2)) = 1 ]; then
    a=$(seconds "${import_cmd[@]}"); b=$(seconds "${file_cmd[@]}")
  else
    b=$(seconds "${file_cmd[@]}"); a=$(seconds "${import_cmd[@]}")
  fi
  r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')
  echo "pair $i: import $a s, file $b s, ratio $r"
  a_all+=("$a") b_all+=("$b") r_all+=("$r")
done
a_med=$(printf '%s\n' "${a_all[@]}" | median)
b_med=$(printf '%s\n' "${b_all[@]}" | median)
r_med=$(printf '%s\n' "${r_all[@]}" | median)
echo "import ratio $r_med files $files import_s $a_med file_s $b_med"
