#!/usr/bin/env bash
# Start-up of the release program against a trivial Qt 6 QMainWindow program,
# measured the same way on a private X server (Xvfb + openbox): time from
# exec to the main window shown (the first viewable top-level window titled
# "Vonlira Gold..." at least 700 pixels wide, found by startup_probe), and the
# resident memory 3 seconds later, idle. Pairs are interleaved (the order
# within a pair alternates) after one warm-up pair; each run has a fresh
# copy of a HOME prepared by a first start (its first-start questions
# answered with Escape) and an empty runtime folder on a tmpfs, as in a
# desktop session, so every run starts the same.
# Then the same with LARGE songs in the library.
#
# Usage: bench/startup/run.sh [RUNS]       (default 5 pairs)
#   BUILD=DIR      release build folder configured with -DVONLIRA_BENCH=ON and
#                  the targets vonlira-gold, vonlira-webview, vonlira-network, trivial_window,
#                  startup_probe and make_library built (default build/release)
#   PROGRAM=FILE   another build of the program to time (default DIR/bin/vonlira-gold)
#   LARGE=N        songs in the large library (default 100000; 0 skips it)
#   KEEP=1         keeps the work folder and logs
# Last line: "startup ratio R rss_idle_mb M" (medians; R is the median of the
# pairs' ratios, program over trivial window, with an empty library).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=bench/support/desktop.sh
source bench/support/desktop.sh

runs=${1:-5}
build=${BUILD:-build/release}
program=${PROGRAM:-$build/bin/vonlira-gold}
large=${LARGE:-100000}
tools="$build/bench/startup"
needed=("$program" "$tools/trivial_window" "$tools/startup_probe")
[ "$large" -gt 0 ] && needed+=("$tools/make_library")
for f in "${needed[@]}"; do
  [ -x "$f" ] || { echo "missing $f (configure $build with -DVONLIRA_BENCH=ON and build it)" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool xprop python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
program=$(realpath "$program")
trivial=$(realpath "$tools/trivial_window")
probe=$(realpath "$tools/startup_probe")

work=$(mktemp -d /tmp/vonlira-startup.XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ "${KEEP:-0}" = 1 ]; then echo "work folder kept: $work" >&2; else rm -rf "$work"; fi
  desktop_cleanup
}
trap cleanup EXIT

desktop_start 50

# Points HOME at a fresh copy of the prepared one, with an empty runtime
# folder.
fresh_home() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  cp -a "$1" "$work/run/home"
  desktop_home "$work/run/home" "$work/run/runtime"
}

# The first start in an empty HOME: the program writes its options and its
# database; the copy of that HOME is where every measured run starts.
prepare_home() {
  local dir=$1
  mkdir -p "$dir"
  fresh_home "$dir"
  "$probe" "Vonlira Gold" 700 2 -- "$program" >"$work/first.out" 2>"$work/first.log" &
  local probe_pid=$!
  while kill -0 "$probe_pid" 2>/dev/null; do
    dismiss_dialogs
    sleep 0.2
  done
  wait "$probe_pid" || { echo "the first start failed:" >&2; cat "$work/first.out" "$work/first.log" >&2; exit 1; }
  rm -rf "$dir"
  cp -a "$work/run/home" "$dir"
}

# One measured start of `$1` (program or trivial) from HOME `$2`; appends
# "shown_ms rss_kb" to $work/$3.
measure_one() {
  local exe=$1 home=$2 tag=$3 line
  fresh_home "$home"
  line=$("$probe" "Vonlira Gold" 700 3 -- "$exe" 2>>"$work/$tag.log") ||
    { echo "no main window ($tag): $line" >&2; tail -20 "$work/$tag.log" >&2; exit 1; }
  awk '{ print $2, $4 }' <<<"$line" >>"$work/$tag"
}

# `runs` interleaved pairs after a warm-up pair, program from HOME `$1`;
# prints the medians and sets `ratio` and `rss_mb`.
pairs() {
  local home=$1 name=$2 i
  rm -f "$work/$name.prog" "$work/$name.triv"
  measure_one "$program" "$home" warm.prog
  measure_one "$trivial" "$work/empty-home" warm.triv
  for i in $(seq "$runs"); do
    if [ $((i % 2)) = 1 ]; then
      measure_one "$program" "$home" "$name.prog"
      measure_one "$trivial" "$work/empty-home" "$name.triv"
    else
      measure_one "$trivial" "$work/empty-home" "$name.triv"
      measure_one "$program" "$home" "$name.prog"
    fi
  done
  read -r ratio rss_mb < <(python3 - "$work/$name.prog" "$work/$name.triv" "$name" <<'PY'
import statistics, sys
prog = [tuple(map(float, l.split())) for l in open(sys.argv[1])]
triv = [tuple(map(float, l.split())) for l in open(sys.argv[2])]
name = sys.argv[3]
med = statistics.median
ratios = [p[0] / t[0] for p, t in zip(prog, triv)]
for label, rows in (("program", prog), ("trivial window", triv)):
    ms = [r[0] for r in rows]
    print(f"{name}: {label:15s} shown after {med(ms):7.0f} ms (min {min(ms):.0f}, max {max(ms):.0f}), "
          f"idle RSS {med(r[1] for r in rows) / 1024:6.1f} MB", file=sys.stderr)
print(f"{name}: ratio per pair {' '.join(f'{r:.2f}' for r in ratios)}", file=sys.stderr)
print(f"{med(ratios):.2f} {med(r[1] for r in prog) / 1024:.0f}")
PY
  )
}

mkdir -p "$work/empty-home"
echo "preparing: first start of $program on display $DISPLAY" >&2
prepare_home "$work/home-empty"
pairs "$work/home-empty" empty
small_ratio=$ratio small_rss=$rss_mb

if [ "$large" -gt 0 ]; then
  cp -a "$work/home-empty" "$work/home-large"
  HOME="$work/home-large" "$tools/make_library" "$large" >&2
  pairs "$work/home-large" large
  echo "startup large_songs $large large_ratio $ratio rss_large_mb $rss_mb"
fi
echo "startup ratio $small_ratio rss_idle_mb $small_rss"
