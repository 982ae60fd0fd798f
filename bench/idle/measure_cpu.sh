#!/usr/bin/env bash
# Measures how much of one core the release program uses with no song,
# while the demo KAR plays, and while it plays with the karaoke monitor (the
# second lyrics screen) open, on a private X server (Xvfb + openbox), and
# prints the figures with the audio output the program played through. A
# trivial Qt window (bench/startup's yardstick, when built) is measured the
# same way at rest, as the floor of any Qt program on this display.
#
# Usage: bench/idle/measure_cpu.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  a release build folder with the targets vonlira-gold and
#              vonlira_demo_songs built (default: build/release)
#   SECONDS    length of each measurement (default: 20)
# THREADS=1 also prints each thread's share; KEEP=1 keeps the logs;
# SHOT=PREFIX saves a screenshot at the end of each measure (PREFIX-idle.png);
# PULSE=1 runs the program on a private PulseAudio server with a null sink
# (scripts/private-pulse.sh), as on a desktop with a sound server, where the
# machine has none of its own.
# TRIVIAL=FILE names the trivial window program (default
# BUILD_DIR/bench/startup/trivial_window, from a build configured with
# -DVONLIRA_BENCH=ON); without it that figure is left out.
# PERF=DIR records each measure with `perf record -g` into DIR/TAG.perf.data
# (the recording's own cost falls outside the program's figures).
# With a sound server (PULSE=1) and the fluidsynth program installed, the
# tool a user would otherwise play the KAR with is measured the same way:
# `fluidsynth` playing the same song with the same GM font through ALSA
# (into the same server) at the program's 10 ms period, and the program's
# playing figure is given against it.
# The playing figures are rates of a song being played: the measures start
# SETTLE seconds (default 2) after the song started, or after the monitor
# showed, and the song has been played once before in the same home, so its
# loudness analysis (run once per song file, its result kept in the user's
# cache folder) and the work of the first seconds after a start fall
# outside them, as they do for fluidsynth, measured over the same part of
# the song. SETTLE + SECONDS should stay within the song's 32 s.
# Last line: "idle_pct X kar_pct Y monitor_pct Z [fluidsynth_pct F kar_ratio R]
# [trivial_pct T]".
#
# It starts its own Xvfb, openbox and program with a fresh HOME, and stops
# only those, by pid. The audio output is the one a user would get: the
# program's default output (with no sound server and no sound card, the
# program falls back to its clock).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=bench/support/desktop.sh
source bench/support/desktop.sh

build=${1:-build/release}
secs=${2:-20}
settle=${SETTLE:-2}
exe="$build/bin/vonlira-gold"
song="$build/bin/SONGS/Twinkle Twinkle Little Star.kar"
trivial=${TRIVIAL:-$build/bench/startup/trivial_window}
for f in "$exe" "$song"; do
  [ -e "$f" ] || { echo "missing $f (build vonlira-gold and vonlira_demo_songs)" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool xprop xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vonlira-idle.XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ "${KEEP:-0}" = 1 ]; then echo "logs kept in $work" >&2; else rm -rf "$work"; fi
  desktop_cleanup
}
trap cleanup EXIT

if [ "${PULSE:-0}" = 1 ]; then
  PULSE_WHO=measure PULSE_ELSE="measuring on the program's default output"
  # shellcheck source=scripts/private-pulse.sh
  source scripts/private-pulse.sh
  start_pulse >&2
  trap 'cleanup; stop_pulse' EXIT
fi

desktop_start 90
desktop_home "$work/home" "$work/runtime"

ticks=$(getconf CLK_TCK)

# utime+stime of a process or a thread, in clock ticks.
cpu_ticks() {
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' "$1" 2>/dev/null || echo 0
}

# First start: the program writes its options file with the defaults and
# creates its database, as on a user's first start.
start_program first
sleep 2
stop_program "$pid"
options=$(find "$HOME" -name vlopt.ini 2>/dev/null | head -n1)
[ -n "$options" ] || { echo "the program wrote no options file" >&2; exit 1; }

# A start with the debug log on tells which output the program opened; the
# measures run with it off, as a user runs it.
set_option LOG_ON true
start_program output
sleep 1
stop_program "$pid"
set_option LOG_ON false
if grep -q "playing on the clock" "$work/output.log"; then
  output="the clock (device $(grep -m1 -o '[0-9]* \(did not open\|failed to start\)' "$work/output.log"): no sound output)"
else
  output="the default output through PortAudio${PULSE_SERVER:+ (a private PulseAudio server with a null sink)}"
fi

# A user's start of a song played before: the song plays until its loudness
# analysis is kept in the cache folder (at most 30 s), so that the measures
# below see a song whose analysis is done, whatever the machine's load.
start_program analysed "$song"
for _ in $(seq 300); do
  [ -n "$(find "$HOME" -path '*loudness*' -type f 2>/dev/null | head -n1)" ] && break
  sleep 0.1
done
[ -n "$(find "$HOME" -path '*loudness*' -type f 2>/dev/null | head -n1)" ] ||
  echo "the song's loudness analysis was not kept: the playing figures include it" >&2
stop_program "$pid"

# Opens the karaoke monitor with its shortcut (Ctrl+K on the main window)
# and waits until its window shows.
open_monitor() {
  local w
  w=$(xdotool search --onlyvisible --name '^Vonlira Gold' 2>/dev/null | head -n1)
  xdotool windowactivate --sync "$w" key ctrl+k 2>/dev/null || true
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Karaoke Monitor' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the karaoke monitor did not show" >&2
  exit 1
}

# Starts the program (with optional arguments), runs `after_start` when set,
# waits `settle` seconds, then measures `secs` seconds; sets `share` to the
# process's percentage of one core.
measure() {
  local settle=$1 tag=$2
  shift 2
  start_program "$tag" "$@"
  if [ -n "${after_start:-}" ]; then "$after_start"; fi
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "the program ended early ($tag)" >&2; exit 1; }
  declare -A before=()
  local t
  for t in /proc/"$pid"/task/*; do before[$t]=$(cpu_ticks "$t/stat"); done
  local start end t0 t1
  start=$(cpu_ticks "/proc/$pid/stat")
  t0=$(date +%s.%N)
  if [ -n "${PERF:-}" ]; then
    mkdir -p "$PERF"
    perf record -q -g -p "$pid" -o "$PERF/$tag.perf.data" -- sleep "$secs" >/dev/null 2>&1 || true
  else
    sleep "$secs"
  fi
  end=$(cpu_ticks "/proc/$pid/stat")
  if [ -n "${SHOT:-}" ] && command -v import >/dev/null; then
    import -window root "$SHOT-$tag.png" 2>/dev/null || true
  fi
  t1=$(date +%s.%N)
  if [ "${THREADS:-0}" = 1 ]; then
    for t in /proc/"$pid"/task/*; do
      local now name
      now=$(cpu_ticks "$t/stat")
      name=$(cat "$t/comm" 2>/dev/null || echo '?')
      awk -v d=$((now - ${before[$t]:-0})) -v hz="$ticks" -v s="$t1" -v b="$t0" -v n="$name" \
        -v id="${t##*/}" 'BEGIN { if (d > 0) printf "    %-8s %-16s %6.2f %%\n", id, n, 100 * d / hz / (s - b) }' >&2
    done
  fi
  stop_program "$pid"
  share=$(awk -v d=$((end - start)) -v hz="$ticks" -v s="$t1" -v b="$t0" \
    'BEGIN { printf "%.2f", 100 * d / hz / (s - b) }')
}

measure 3 idle
idle=$share
echo "idle: $idle % of one core (over $secs s, audio: $output)"
# The song starts as the main window shows; the demo KAR is 32 s long.
measure "$settle" playing "$song"
kar=$share
echo "playing: $kar % of one core (over $secs s from $settle s after the song's start, audio: $output)"
after_start=open_monitor measure "$settle" monitor "$song"
monitor=$share
echo "playing with the karaoke monitor: $monitor % of one core (over $secs s, audio: $output)"
last="idle_pct $idle kar_pct $kar monitor_pct $monitor"
gm_font=""
for f in /usr/share/sounds/sf2/default-GM.sf2 /usr/share/sounds/sf2/TimGM6mb.sf2; do
  [ -e "$f" ] && { gm_font=$f; break; }
done
if [ "${PULSE:-0}" = 1 ] && [ -n "${PULSE_SERVER:-}" ] && command -v fluidsynth >/dev/null && [ -n "$gm_font" ]; then
  fluidsynth -q -n -i -a alsa -r 44100 -o audio.period-size=441 "$gm_font" "$song" \
    >"$work/fluidsynth.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "fluidsynth ended early" >&2; cat "$work/fluidsynth.log" >&2; exit 1; }
  start=$(cpu_ticks "/proc/$pid/stat")
  t0=$(date +%s.%N)
  sleep "$secs"
  end=$(cpu_ticks "/proc/$pid/stat")
  t1=$(date +%s.%N)
  stop_program "$pid"
  fs=$(awk -v d=$((end - start)) -v hz="$ticks" -v s="$t1" -v b="$t0" \
    'BEGIN { printf "%.2f", 100 * d / hz / (s - b) }')
  ratio=$(awk -v a="$kar" -v b="$fs" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "fluidsynth playing the same KAR: $fs % of one core (over $secs s from $settle s after its start, the same font, through ALSA)"
  last+=" fluidsynth_pct $fs kar_ratio $ratio"
fi
if [ -x "$trivial" ]; then
  program=$trivial measure 3 trivial
  echo "trivial Qt window at rest: $share % of one core (over $secs s)"
  last+=" trivial_pct $share"
fi
echo "$last"
