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
# Last line: "import ratio R files N import_s A file_s B cpu_ratio C
# stop_ms S" (medians; R is the median of the rounds' ratios of wall time,
# import over `file`, C the same for CPU time; S the longest stop), then
# with BASE "base_ratio R base_import_s A base_cpu_ratio C base_stop_ms S".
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

# Seconds a command takes as a whole process, wall time and CPU time (user
# and system, its own and its children's): "WALL CPU".
seconds() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  times >"$work/times"
  # The second line of `times`: the children's user and system time, "XmY.YYYs".
  awk -v t0="$t0" -v t1="$t1" 'NR == 2 {
      cpu = 0
      for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); cpu += p[1] * 60 + p[2] }
      printf "%.4f %.3f\n", t1 - t0, cpu }' "$work/times"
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
a_all=() b_all=() r_all=() u_all=() c_all=() q_all=() v_all=()
for i in $(seq "$runs"); do
  c=
  if [ $((i % 2)) = 1 ]; then
    read -r a ac < <(seconds "${import_cmd[@]}"); read -r b bc < <(seconds "${file_cmd[@]}")
    [ -z "$base" ] || read -r c cc < <(seconds "${base_cmd[@]}")
  else
    [ -z "$base" ] || read -r c cc < <(seconds "${base_cmd[@]}")
    read -r b bc < <(seconds "${file_cmd[@]}"); read -r a ac < <(seconds "${import_cmd[@]}")
  fi
  r=$(ratio "$a" "$b") u=$(ratio "$ac" "$bc")
  if [ -n "$base" ]; then
    q=$(ratio "$c" "$b") v=$(ratio "$cc" "$bc")
    echo "round $i: import $a s ($ac s CPU), file $b s ($bc s CPU), ratio $r (CPU $u); base import $c s ($cc s CPU), ratio $q (CPU $v)"
    c_all+=("$c") q_all+=("$q") v_all+=("$v")
  else
    echo "pair $i: import $a s ($ac s CPU), file $b s ($bc s CPU), ratio $r (CPU $u)"
  fi
  a_all+=("$a") b_all+=("$b") r_all+=("$r") u_all+=("$u")
done
med() { printf '%s\n' "$@" | median; }
line="import ratio $(med "${r_all[@]}") files $files import_s $(med "${a_all[@]}") file_s $(med "${b_all[@]}")"
line+=" cpu_ratio $(med "${u_all[@]}") stop_ms $(stop_ms "$tool")"
if [ -n "$base" ]; then
  line+=" base_ratio $(med "${q_all[@]}") base_import_s $(med "${c_all[@]}") base_cpu_ratio $(med "${v_all[@]}")"
  line+=" base_stop_ms $(stop_ms "$base")"
fi
echo "$line"
