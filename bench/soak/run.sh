#!/usr/bin/env bash
# A generated evening played by the release program for MINUTES minutes
# (default 30) on its own private PulseAudio server (scripts/private-pulse.sh,
# a null sink) and its own Xvfb + openbox, at the program's default period,
# with the debug log on. Songs start the way a second start of the program
# hands a file to the running one; everything else is the keyboard, sent with
# xdotool to the main window: seeks (F, R), pauses (space), key changes
# (+, -), tempo changes during the song (Page Up, Page Down, T), fades (Q),
# fades into the next song (booked from the F10 quick list: F10, Home, Down,
# space; then Q), stops (Esc), with the karaoke monitor (Ctrl+K) open all
# evening. Between songs the background songs play (switched on with a click
# on the main window's button, and off and on again around each check that
# the sink fell silent).
# The songs: the demo KAR and MP3, the MIDI and KAR files of
# /work/shared/corpus, and files made here with ffmpeg (two long MP3s, an MP3
# with a CD+G beside it built from the corpus CD+G, an MP4 video, a
# multitrack package of three tracks, two short background songs). The
# program's lists (backsong.ini, f10v2.ini) and the package's header are
# written by bench/soak/soak_tools.py.
#
# Usage: bench/soak/run.sh [MINUTES] [--load]
#   --load       a CPU burner on every core at nice 19 and a writer filling
#                and syncing a large file on the disk of the songs' folder
#   BUILD=DIR    release build folder (default build/release); the script
#                builds the program there first (VONLIRA_JOBS=2 scripts/build
#                player) unless NO_BUILD=1
#   KEEP=1       keeps the work folder (program log, options, songs, the
#                sink's peaks in meter, the evening's timeline in actions)
#
# It prints the resident memory, open files (/proc/PID/fd) and threads
# (/proc/PID/task) after a warm-up round of a few seconds of each song and
# at the end, both taken after the warm-up's last two songs started and the
# last one stopped;
# the underruns of the evening from the program's "underruns late N short N
# dry N" log lines (totals since the program started, less those before the
# evening; late + short are the underruns); "stuck": stops and fades after
# which the sink still carried sound once the background songs that
# followed were switched off (peak above -50 dBFS, from about 1 s after; the
# null sink's monitor is recorded all evening by parec; a song that ended by
# itself before its stop gets no Esc, which would stop the background songs
# that already play); how many pauses
# between songs carried a background song (a pause whose song ended by
# itself in the moment between the soak's look at the log and its Esc is
# left out and counted apart: Esc in a pause stops the background songs)
# and how many fades reached the next song (its start in the log); with
# --load, the CPU seconds the burners used and the rounds the writer synced;
# and the lyric timing drift from the "lyric syllable N at_ms P mono_us T"
# lines (steps of one syllable within 2 s; a pause or a seek inside such a
# step shows as a large maximum, so the median is the figure to read).
# Last line:
#   underruns N dry N stuck N rss_growth_mb X files_growth N threads_growth N
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=bench/support/desktop.sh
source bench/support/desktop.sh

minutes=30
load=0
for a in "$@"; do
  case "$a" in
    --load) load=1 ;;
    ''|*[!0-9]*) echo "usage: bench/soak/run.sh [MINUTES] [--load]" >&2; exit 2 ;;
    *) minutes=$a ;;
  esac
done

build=${BUILD:-build/release}
if [ "${NO_BUILD:-0}" != 1 ]; then
  VONLIRA_JOBS=${VONLIRA_JOBS:-2} scripts/build player >&2
fi
exe=$(realpath "$build/bin/vonlira-gold")
demo="$build/bin/SONGS"
corpus=${CORPUS:-/work/shared/corpus}
for f in "$exe" "$demo/Twinkle Twinkle Little Star.kar" "$demo/Twinkle Twinkle Little Star.mp3"; do
  [ -e "$f" ] || { echo "missing $f" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool xprop xwininfo import python3 ffmpeg parec pactl zip; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vonlira-soak.XXXXXX)
pids=()
loadpids=()
stop_load() {
  local p
  for p in "${loadpids[@]}"; do kill -- "-$p" 2>/dev/null || true; done
  for p in "${loadpids[@]}"; do wait "$p" 2>/dev/null || true; done
  loadpids=()
  rm -rf "$work/load"
}
meterpid=""
cleanup() {
  local p
  stop_load
  [ -z "$meterpid" ] || kill "$meterpid" 2>/dev/null || true
  # The program first, the X server last.
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  stop_pulse
  if [ "${KEEP:-0}" = 1 ]; then echo "work folder kept: $work" >&2; else rm -rf "$work"; fi
  desktop_cleanup
}
export PULSE_WHO=soak PULSE_ELSE="the soak cannot run"
# shellcheck source=scripts/private-pulse.sh
source scripts/private-pulse.sh
trap cleanup EXIT
start_pulse >&2
[ -n "${PULSE_SERVER:-}" ] || exit 1
sink_monitor=vonlira_null.monitor

# --- the songs -------------------------------------------------------------
songs="$work/songs"
mkdir -p "$songs"
cp "$demo/Twinkle Twinkle Little Star.kar" "$demo/Twinkle Twinkle Little Star.mp3" "$songs/"
for f in dmidiplayer_Negra_Sombra.kar dmidiplayer_haendel_hallelujah.mid dmidiplayer_lindaamiga.mid \
  dmidiplayer_twinkle.kar dmidiplayer_test.mid; do
  [ -e "$corpus/$f" ] && cp "$corpus/$f" "$songs/"
done
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# Two minutes of a stereo chord that changes every second.
ff -f lavfi -i "aevalsrc=0.2*sin(2*PI*(220+55*mod(floor(t)\,4))*t)|0.2*sin(2*PI*330*t):s=44100:d=120" \
  -c:a libmp3lame -b:a 160k "$songs/Soak Long Song.mp3"
# Another, long enough to last to its fade into the next song.
ff -f lavfi -i "aevalsrc=0.2*sin(2*PI*(262+65*mod(floor(t)\,3))*t)|0.2*sin(2*PI*392*t):s=44100:d=90" \
  -c:a libmp3lame -b:a 160k "$songs/Soak Second Long Song.mp3"
if [ -e "$corpus/ghosttrax_test.cdg" ]; then
  ff -f lavfi -i "sine=frequency=392:sample_rate=44100:duration=30" -ac 2 -c:a libmp3lame -b:a 128k \
    "$songs/Soak Graphics Song.mp3"
  cp "$corpus/ghosttrax_test.cdg" "$songs/Soak Graphics Song.cdg"
fi
ff -f lavfi -i "testsrc=size=640x360:rate=25:duration=40" -f lavfi -i "sine=frequency=523:duration=40" \
  -ac 2 -c:v mpeg4 -q:v 5 -c:a aac -b:a 128k -shortest "$songs/Soak Video.mp4"
# A multitrack package of a main MP3 track and two WAV tracks, packed as
# the multitrack tool packs them: every member stored under the package
# password, with the header record. It lasts well past its actions (about
# 45 s from its hand-over to its Esc), so that Esc stops it: a package that
# ended within a moment of its Esc would leave the Esc to the pause.
tracks="$work/tracks"
mkdir -p "$tracks"
ff -f lavfi -i "sine=frequency=294:sample_rate=44100:duration=60" -ac 2 -c:a libmp3lame -b:a 128k "$tracks/Lead.mp3"
ff -f lavfi -i "sine=frequency=147:sample_rate=44100:duration=60" -ac 2 "$tracks/Bass.wav"
ff -f lavfi -i "sine=frequency=587:sample_rate=44100:duration=60" -ac 2 "$tracks/Keys.wav"
python3 bench/soak/soak_tools.py vmkheader "$tracks/_vmkheader.h" src/engine/multitrack/vmk_header.h \
  Lead.mp3 Bass.wav Keys.wav
vmk_password=$(sed -n 's/.*kVmkPassword\[\] = "\(.*\)";.*/\1/p' src/engine/multitrack/vmk_package.h)
[ -n "$vmk_password" ] || { echo "no package password in src/engine/multitrack/vmk_package.h" >&2; exit 1; }
(cd "$tracks" && zip -q -j -0 -P "$vmk_password" "$songs/Soak Multitrack.vmk" Lead.mp3 Bass.wav Keys.wav _vmkheader.h)
# Two background songs of 8 s each, a chord apart from every karaoke song.
for n in 1 2; do
  ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*(600+100*$n)*t)|0.5*sin(2*PI*(900+100*$n)*t):s=44100:d=8" \
    -c:a libmp3lame -b:a 128k "$songs/Soak Background $n.mp3"
done

# The evening's songs: file, kind, ending. "next" books the following entry
# as the next song from the F10 quick list and fades into it.
playlist=(
  "$songs/Twinkle Twinkle Little Star.kar:midi:stop"
  "$songs/Soak Long Song.mp3:mp3:next"
  "$songs/Soak Video.mp4:video:stop"
  "$songs/dmidiplayer_Negra_Sombra.kar:midi:fade"
  "$songs/Soak Multitrack.vmk:multitrack:stop"
  "$songs/dmidiplayer_haendel_hallelujah.mid:midi:stop"
  "$songs/Twinkle Twinkle Little Star.mp3:mp3:stop"
  "$songs/Soak Second Long Song.mp3:mp3:next"
  "$songs/Soak Graphics Song.mp3:cdg:stop"
  "$songs/dmidiplayer_lindaamiga.mid:midi:fade"
  "$songs/dmidiplayer_twinkle.kar:midi:stop"
  "$songs/dmidiplayer_test.mid:midi:stop"
)
# The songs faded into, in the order of the quick list.
quick=()
for i in "${!playlist[@]}"; do
  IFS=: read -r _ _ ending <<<"${playlist[i]}"
  if [ "$ending" = next ] && [ $((i + 1)) -lt ${#playlist[@]} ]; then
    IFS=: read -r song _ _ <<<"${playlist[i + 1]}"
    [ -e "$song" ] && quick+=("$song")
  fi
done

# --- X and the program -----------------------------------------------------
desktop_start 60
desktop_home "$work/home" "$work/runtime"

# First start: the program writes its options with the defaults; the soak
# runs with them and the debug log on.
start_program first
sleep 2
stop_program "$pid"
options=$(find "$HOME" -name vlopt.ini 2>/dev/null | head -n1)
[ -n "$options" ] || { echo "the program wrote no options file" >&2; exit 1; }
set_option LOG_ON true
data=$(dirname "$options")
python3 bench/soak/soak_tools.py backsongs "$data/backsong.ini" "$songs/Soak Background 1.mp3" \
  "$songs/Soak Background 2.mp3"
python3 bench/soak/soak_tools.py quicklist "$data/f10v2.ini" "${quick[@]}"
start_program program
log="$work/program.log"
echo "soak: program $pid on display $DISPLAY, $minutes min, load $([ $load = 1 ] && echo on || echo off)" >&2

# --- driving ---------------------------------------------------------------
# The evening's timeline: each action with the time (ms since the epoch, the
# meter's clock) and the program log's length then, in $work/actions (kept
# with KEEP=1), to lay beside the meter and the log.
mark() {
  echo "$(date +%s%3N) log:$(wc -l <"$log") $*" >>"$work/actions"
}
# Keys to the main window (xdotool key names).
keys() {
  local w
  dismiss_dialogs
  w=$(main_window)
  [ -n "$w" ] || { echo "soak: the main window is gone" >&2; return 1; }
  mark keys "$@"
  xdotool windowactivate --sync "$w" key --delay 80 "$@" 2>/dev/null || true
}

# A second start hands the song over to the running program.
hand_over() {
  mark hand_over "$(basename "$1")"
  "$exe" "$1" >>"$work/handover.log" 2>&1 || echo "soak: the hand-over of $1 failed" >&2
  dismiss_dialogs
}

stops=0
stuck=0
# The sink's monitor is recorded all evening; the meter writes the peak of
# every 0.1 s with the time it read it. sink_peak: the peak sample of the
# next 1.5 s, and how many samples that was.
python3 bench/soak/soak_tools.py meter "$work/meter" < <(
  exec parec -d "$sink_monitor" --format=s16le --rate=44100 --channels=2 --raw --latency-msec=50 2>/dev/null) &
meterpid=$!
sink_peak() {
  local from
  from=$(date +%s%3N)
  sleep 1.5
  python3 bench/soak/soak_tools.py peak "$work/meter" "$from" "$(date +%s%3N)"
}
# Sound on the sink from about 1.5 s after a stop or a fade's end: its peak
# against -50 dBFS (103 of 32767).
check_silence() {
  sleep 1
  local peak samples
  read -r peak samples < <(sink_peak)
  [ "${samples:-0}" -gt 0 ] || echo "soak: nothing recorded after the stop of $1" >&2
  stops=$((stops + 1))
  mark "silence check after $1: peak ${peak:-none}"
  if [ "${peak:-0}" -gt 103 ]; then
    stuck=$((stuck + 1))
    echo "soak: sound after stop $stops of $1 (peak $peak)" >&2
  fi
}

# Waits `$1` seconds unless the evening is over.
pause_for() {
  local now
  now=$(date +%s)
  [ "$now" -lt "$end_at" ] || return 1
  sleep "$(($1 < end_at - now ? $1 : end_at - now))"
}

# Between songs: the background songs start once a song stopped or faded
# to its end; the sink must carry them. With `$2` the pause lasts past the
# end of a background song, so the next one follows. `$3`: the log line the
# song started from, when Esc was sent to stop it. Switching them off
# stops them, and the sink must fall silent: a note still sounding is one
# the song's stop left.
between_songs() {
  local peak samples
  sleep 1
  read -r peak samples < <(sink_peak)
  if [ -n "${3:-}" ] && ended_by_itself "$3"; then
    # The song ended by itself after the soak read the log and before its
    # Esc arrived: the Esc met the pause, where it stops the background
    # song (or the start that was due), as it should. Nothing to count.
    late_escapes=$((late_escapes + 1))
    mark "background check after $1 left out, its Esc came after its end: peak ${peak:-none}"
    echo "soak: $1 ended by itself just before its Esc, which stopped the background songs" >&2
  else
    gaps=$((gaps + 1))
    mark "background check after $1: peak ${peak:-none}"
    if [ "${peak:-0}" -gt 103 ]; then
      gaps_heard=$((gaps_heard + 1))
    else
      echo "soak: no background song after $1" >&2
    fi
  fi
  [ -n "${2:-}" ] && sleep 10
  # Off: the background song stops and none starts again; the sink must
  # fall silent. Then on again for the next pause.
  click_back_songs
  check_silence "$1"
  click_back_songs
}

# Books `$1` as the next song from the F10 quick list (Home, Down to its
# row, space; the list closes) and fades into it with Q. Sets faded_into
# when the program's log shows it started.
fade_to_next() {
  local next=$1 i index=-1 from
  for i in "${!quick[@]}"; do
    [ "${quick[i]}" = "$next" ] && index=$i
  done
  keys F10
  sleep 1
  keys Home
  for ((i = 0; i < index; i++)); do keys Down; done
  keys space
  sleep 1
  from=$(wc -l <"$log")
  keys q
  sleep 6
  fades_next=$((fades_next + 1))
  if tail -n +"$((from + 1))" "$log" | grep -E '^(Startfile|START_SONG file) log: ' | grep -qF "$(basename "$next")"; then
    faded_into=$next
  else
    echo "soak: the fade did not reach $(basename "$next")" >&2
  fi
  # End clears the next song, so a later Q fades to the end again.
  keys End
}

# Whether the song that plays from line `$1` of the log on (it started
# there, or the fade into it did before) has left the stage (each song that
# leaves logs the underrun totals) without a stop.
ended_by_itself() {
  tail -n +"$(($1 + 1))" "$log" | awk '
    /^(Startfile|START_SONG file) log: / { left = 0; stopped = 0; next }
    / log: procedure stop$/ { stopped = 1 }
    / log: underruns late / && !stopped { left = 1 }
    END { exit !left }'
}

# Esc to the main window, unless the song that plays from line `$1` of the
# log on has ended by itself (returns 1 then). The window is found before
# the log is read, and the key goes out right after: finding the window
# takes a good part of a second, in which a song can end.
escape_unless_ended() {
  local w
  dismiss_dialogs
  w=$(main_window)
  [ -n "$w" ] || { echo "soak: the main window is gone" >&2; exit 1; }
  ended_by_itself "$1" && return 1
  mark keys Escape
  xdotool windowactivate --sync "$w" key Escape 2>/dev/null || true
}

# One song with the evening's actions. It starts by a hand-over, unless the
# song before faded into it (`$5` = 1). Ends: "stop" (Esc), "fade" (Q, to
# the end), "next" (Q into `$4`, then the evening goes on with it).
play_song() {
  local song=$1 kind=$2 ending=$3 next=$4 started=$5 from escaped=""
  from=$(wc -l <"$log")
  echo "soak: $(date +%T) $(basename "$song")" >&2
  [ "$started" = 1 ] || hand_over "$song"
  pause_for 6 || return 0
  keys f f f
  pause_for 4 || return 0
  keys r
  pause_for 3 || return 0
  keys space
  sleep 2
  keys space
  pause_for 4 || return 0
  if [ "$kind" = mp3 ] || [ "$kind" = midi ] || [ "$kind" = multitrack ]; then
    # Key and tempo changes during the song, then back.
    keys plus plus
    pause_for 3 || return 0
    keys Prior Prior Prior
    pause_for 4 || return 0
    keys minus minus minus Next Next
    pause_for 4 || return 0
    keys t plus
    pause_for 3 || return 0
  fi
  case "$ending" in
    next)
      if [ -n "$next" ]; then
        fade_to_next "$next"
        return 0
      fi
      keys q
      sleep 6
      ;;
    fade)
      keys q
      sleep 6
      ;;
    *)
      # A song shorter than the evening's actions has ended by itself and
      # the background songs play already; Esc would stop them (it stops
      # whatever sounds), so the pause goes on without it.
      if escape_unless_ended "$from"; then
        escaped=$from
      else
        mark "$(basename "$song") ended by itself"
        echo "soak: $(basename "$song") ended by itself before its stop" >&2
      fi
      ;;
  esac
  # Once a round the pause lasts past a background song's end.
  between_songs "$(basename "$song")" "$([ "$kind" = multitrack ] && echo long)" "$escaped"
}

# "rss_kb files threads"; the threads' names and the files' targets go to
# $work/proc-$1 (kept with KEEP=1).
proc_figures() {
  local rss fds threads
  { cat /proc/"$pid"/task/*/comm; find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 -printf '%l\n'; } \
    >"$work/proc-$1" 2>/dev/null || true
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  threads=$(find "/proc/$pid/task" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  echo "$rss $fds $threads"
}

# Each load process leads a process group of its own (setsid), so the
# writer's dd goes with it.
start_load() {
  mkdir -p "$work/load"
  for _ in $(seq "$(nproc)"); do
    setsid nice -n 19 sh -c 'while :; do :; done' &
    loadpids+=($!)
  done
  # 512 MB written and synced, again and again, next to the songs; each
  # round written whole is counted in $work/load/rounds.
  # shellcheck disable=SC2016 # $1 is the inner shell's argument
  setsid nice -n 19 sh -c 'n=0; while :; do dd if=/dev/zero of="$1/big" bs=1M count=512 conv=fsync 2>/dev/null && n=$((n + 1)) && echo "$n" >"$1/rounds"; rm -f "$1/big"; done' \
    sh "$work/load" &
  loadpids+=($!)
  echo "soak: load on: $(nproc) CPU burners at nice 19, a 512 MB writer in $work/load" >&2
}

# What the load did: the burners' CPU seconds and the writer's rounds.
report_load() {
  local p ticks=0 t
  for p in "${loadpids[@]}"; do
    t=$(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)
    ticks=$((ticks + ${t:-0}))
  done
  echo "soak: load: $((ticks / $(getconf CLK_TCK))) CPU seconds burnt at nice 19," \
    "$(cat "$work/load/rounds" 2>/dev/null || echo 0) x 512 MB written and synced" >&2
}

# Switches the background songs on with a click on the main window's
# background-songs button, found by its own dark grey (#303030) in the top
# of the window; click_back_songs clicks it again (off, on, ...).
back_x=""
back_y=""
enable_back_songs() {
  local w
  w=$(main_window)
  import -window "$w" -depth 8 ppm:"$work/main.ppm" 2>/dev/null || true
  read -r back_x back_y < <(python3 bench/soak/soak_tools.py button "$work/main.ppm" 48 48 48)
  if [ -z "${back_x:-}" ]; then
    echo "soak: no background-songs button found: the pauses will stay silent" >&2
    return 0
  fi
  click_back_songs
  echo "soak: background songs switched on (button at $back_x,$back_y)" >&2
}
click_back_songs() {
  local w
  [ -n "$back_x" ] || return 0
  w=$(main_window)
  [ -n "$w" ] || return 0
  mark click background songs
  xdotool windowactivate --sync "$w" mousemove --window "$w" "$back_x" "$back_y" click 1 2>/dev/null || true
}

# The first song and the karaoke monitor, then the figures at start.
hand_over "$songs/Twinkle Twinkle Little Star.kar"
sleep 3
keys ctrl+k
sleep 2
# The stop check hears the sink: it must carry the song while it plays.
read -r playing_peak playing_samples < <(sink_peak)
echo "soak: peak on the sink while the first song plays: $playing_peak ($playing_samples samples)" >&2
[ "${playing_peak:-0}" -gt 103 ] || echo "soak: the sink carries no sound: stops cannot be checked" >&2
keys Escape
check_silence warm-up
read -r rss0 fds0 threads0 < <(proc_figures first)
echo "soak: after the first song: rss $((rss0 / 1024)) MB, files $fds0, threads $threads0" >&2
enable_back_songs
# A warm-up round of a few seconds of each song loads what each kind of
# song needs once (decoders, the video player, the CD+G screen, the
# background songs' stream), so the growth below is what the evening
# itself adds.
for entry in "${playlist[@]}"; do
  IFS=: read -r song kind ending <<<"$entry"
  [ -e "$song" ] || continue
  hand_over "$song"
  sleep 3
  prev_warm=${last_warm:-}
  last_warm=$song
done
# The warm-up's last song stops, a background song follows and stops: the
# figures at the start and at the end are taken in this state.
# Qt's pooled threads end after 30 s without work: the figures wait for
# them (at most 40 s), so that a pool's idle threads do not count as growth.
settle() {
  local i
  keys Escape
  sleep 3
  click_back_songs
  sleep 3
  click_back_songs
  for i in $(seq 40); do
    grep -qx 'Thread (pooled)' /proc/"$pid"/task/*/comm 2>/dev/null || break
    sleep 1
  done
}
settle
stops=0 stuck=0 gaps=0 gaps_heard=0 late_escapes=0 fades_next=0
read -r rss0 fds0 threads0 < <(proc_figures start)
# The totals are counted from the program's start: the evening's are the
# last ones less those logged before it.
start_lines=$(wc -l <"$log")
echo "soak: at start (after a warm-up round): rss $((rss0 / 1024)) MB, files $fds0, threads $threads0" >&2
[ "$load" = 1 ] && start_load

end_at=$(($(date +%s) + minutes * 60))
songs_played=0
faded_into=""
faded_ok=0
while [ "$(date +%s)" -lt "$end_at" ]; do
  for i in "${!playlist[@]}"; do
    [ "$(date +%s)" -lt "$end_at" ] || break
    IFS=: read -r song kind ending <<<"${playlist[i]}"
    [ -e "$song" ] || continue
    kill -0 "$pid" 2>/dev/null || { echo "soak: the program ended" >&2; tail -20 "$log" >&2; exit 1; }
    next=""
    [ "$ending" = next ] && [ $((i + 1)) -lt ${#playlist[@]} ] && IFS=: read -r next _ _ <<<"${playlist[i + 1]}"
    [ -e "$next" ] || next=""
    started=0
    [ "$faded_into" = "$song" ] && started=1 faded_ok=$((faded_ok + 1))
    faded_into=""
    play_song "$song" "$kind" "$ending" "$next" "$started"
    songs_played=$((songs_played + 1))
  done
done
[ "$load" = 1 ] && report_load
stop_load
# The last song's end is logged; the figures at the end are taken in the
# state of the start: the warm-up's last two songs started, so that the two
# song slots hold the same songs (a stopped song keeps its stream, and with
# it its file and reader thread, until its slot takes a new song), and the
# last one stopped.
keys Escape
sleep 1
[ -z "${prev_warm:-}" ] || { hand_over "$prev_warm"; sleep 3; }
hand_over "$last_warm"
sleep 3
settle
read -r rss1 fds1 threads1 < <(proc_figures end)
echo "soak: at end: rss $((rss1 / 1024)) MB, files $fds1, threads $threads1 ($songs_played songs)" >&2
echo "soak: background songs heard in $gaps_heard of $gaps pauses ($late_escapes more left out: the song" \
  "ended just before its Esc), $(tail -n +"$((start_lines + 1))" "$log" | grep -c 'ended backtrack song' || true)" \
  "ended and were followed; $faded_ok of $fades_next fades reached the next song" >&2
if [ "${SHOT:-}" ] && command -v import >/dev/null; then import -window root "$SHOT" 2>/dev/null || true; fi

# "late short dry" of the last underrun line in the first $2 lines of the
# log (all lines without $2).
underrun_totals() {
  { if [ -n "${2:-}" ]; then head -n "$2" "$1"; else cat "$1"; fi; } 2>/dev/null | grep -o 'underruns late [0-9]* short [0-9]* dry [0-9]*' | tail -n1 |
    awk '{ print $3, $5, $7 } END { if (NR == 0) print 0, 0, 0 }'
}
grep -q 'underruns late' "$log" || echo "soak: the log has no underrun line" >&2
read -r late0 short0 dry0 < <(underrun_totals "$log" "$start_lines")
read -r late short dry < <(underrun_totals "$log")
echo "soak: before the evening (start-up, warm-up): underruns late $late0 short $short0, dry $dry0" >&2
late=$((late - late0)) short=$((short - short0)) dry=$((dry - dry0))
echo "soak: the evening: underruns late $late short $short, dry $dry; $stuck of $stops stops left sound on the sink" >&2

# Lyric timing: between two syllables of one run of the screen, the shown
# position should move as the monotonic clock does; the largest difference
# over steps of at most 2 s (longer steps cross seeks, pauses and tempo
# changes and are left out).
python3 - "$log" <<'PY' >&2
import re, sys
rows = [tuple(map(int, m.groups())) for m in
        re.finditer(r"lyric syllable (\d+) at_ms (\d+) mono_us (\d+)", open(sys.argv[1], errors="replace").read())]
errs = []
for (s0, p0, t0), (s1, p1, t1) in zip(rows, rows[1:]):
    dt = (t1 - t0) / 1000
    if s1 == s0 + 1 and 0 < dt <= 2000 and 0 <= p1 - p0 <= 2000:
        errs.append(abs((p1 - p0) - dt))
if errs:
    errs.sort()
    print(f"soak: lyric steps {len(errs)}, position against clock: median {errs[len(errs) // 2]:.1f} ms, "
          f"max {errs[-1]:.1f} ms (tempo changes included)")
else:
    print("soak: no lyric syllable lines in the log")
PY

growth=$(awk -v a="$rss0" -v b="$rss1" 'BEGIN { printf "%.1f", (b - a) / 1024 }')
echo "underruns $((late + short)) dry $dry stuck $stuck rss_growth_mb $growth files_growth $((fds1 - fds0)) threads_growth $((threads1 - threads0))"
