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
#   BASE=PATH    a second bench_import (an older build, say) timed in every
#                round beside the first, the order alternating, for a before
#                and after in one run
# After the pairs, STOP is timed: three imports of the folder stopped at 10,
# 50 and 90 % of its files, from the click to the run's end.
# Last line: "import ratio R files N import_s A file_s B stop_ms S" (medians;
# R is the median of the rounds' ratios, import over `file`; S the longest
# stop), then with BASE "base_ratio R base_import_s A base_stop_ms S".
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
base=${BASE:-}
[ -z "$base" ] || [ -x "$base" ] || { echo "missing $base" >&2; exit 1; }
base_cmd=("$base" --import "$songs" ${THREADS:+"$THREADS"})

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# The longest time from a STOP click to the run's end.
# "none" from a build that cannot be stopped this way.
stop_ms() { "$1" --stop "$songs" 2>/dev/null | awk '/^stop_ms/ { v = $2 } END { print (v == "" ? "none" : v) }'; }

seconds "${import_cmd[@]}" >/dev/null
seconds "${file_cmd[@]}" >/dev/null
[ -z "$base" ] || seconds "${base_cmd[@]}" >/dev/null
a_all=() b_all=() r_all=() c_all=() q_all=()
for i in $(seq "$runs"); do
  c=
  if [ $((i % 2)) = 1 ]; then
    a=$(seconds "${import_cmd[@]}"); b=$(seconds "${file_cmd[@]}")
    [ -z "$base" ] || c=$(seconds "${base_cmd[@]}")
  else
    [ -z "$base" ] || c=$(seconds "${base_cmd[@]}")
    b=$(seconds "${file_cmd[@]}"); a=$(seconds "${import_cmd[@]}")
  fi
  r=$(ratio "$a" "$b")
  if [ -n "$base" ]; then
    q=$(ratio "$c" "$b")
    echo "round $i: import $a s, file $b s, ratio $r; base import $c s, ratio $q"
    c_all+=("$c") q_all+=("$q")
  else
    echo "pair $i: import $a s, file $b s, ratio $r"
  fi
  a_all+=("$a") b_all+=("$b") r_all+=("$r")
done
a_med=$(printf '%s\n' "${a_all[@]}" | median)
b_med=$(printf '%s\n' "${b_all[@]}" | median)
r_med=$(printf '%s\n' "${r_all[@]}" | median)
line="import ratio $r_med files $files import_s $a_med file_s $b_med stop_ms $(stop_ms "$tool")"
if [ -n "$base" ]; then
  c_med=$(printf '%s\n' "${c_all[@]}" | median)
  q_med=$(printf '%s\n' "${q_all[@]}" | median)
  line+=" base_ratio $q_med base_import_s $c_med base_stop_ms $(stop_ms "$base")"
fi
echo "$line"
