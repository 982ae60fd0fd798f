#!/usr/bin/env bash
# Builds every libFuzzer target of tests/fuzz and runs each for a while.
#
# Usage: tests/fuzz/run.sh [SECONDS] [TARGET...]
#   SECONDS  run time of each target (default 300); 0 only builds and writes the seeds
#   TARGET   the targets to run, by name (midi_reader, lrc, ...); default all of them
# Environment:
#   FUZZ_JOBS     targets run at the same time (default: the number of cores)
#   VONLIRA_JOBS  parallel compile jobs (default: the number of cores)
#
# Configures build/fuzz with clang (-DVONLIRA_FUZZ=ON: the libraries carry the
# fuzzer's coverage hooks and the address and undefined-behaviour sanitizers),
# builds the target vonlira_fuzz, and writes the seeds of each target into
# build/fuzz/seeds/<target>: small files the seed writer (fuzz_seeds.cpp)
# makes with the program's own writers, and the matching files of
# ../shared/corpus. Each target then runs for SECONDS, with the dictionary of
# its format when there is one (tests/fuzz/<format>.dict), and
#   build/fuzz/corpus/<target>  the inputs it found (kept from run to run)
#   build/fuzz/crashes/<target> any input that crashed, leaked, hung or
#                               allocated more than 512 MB at once
#   build/fuzz/logs/<target>.log  its whole output
# and the script prints, per target, the inputs executed and the coverage
# (cov: edges, ft: features) of its last status line. It fails when any
# target failed. To replay a crash:
#   build/fuzz/<target>_fuzz build/fuzz/crashes/<target>/crash-...
# Not part of CTest or CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=$root/build/fuzz

seconds=${1:-300}
[ $# -gt 0 ] && shift
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: tests/fuzz/run.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi

all_targets=(midi_reader midi_lyrics id3 lrc sync_text cdg vmk_package cdg_zip quick_list hand_over options back_songs
  online_replies song_settings song_events remote_protocol interchange songlists_cfg text_file)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  if ! printf '%s\n' "${all_targets[@]}" | grep -qx -- "$t"; then
    echo "unknown target: $t (known: ${all_targets[*]})" >&2
    exit 2
  fi
done

# Shared-corpus files that seed each target.
declare -A corpus_files=(
  [midi_reader]="*.mid *.kar"
  [midi_lyrics]="*.mid *.kar"
  [id3]="*.mp3"
  [lrc]="*.lrc"
  [sync_text]="*.mp3"
  [cdg]="*.cdg"
  [text_file]="*.lrc"
)

CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVONLIRA_FUZZ=ON -DVONLIRA_SANITIZE=OFF -DVONLIRA_TSAN=OFF -DVONLIRA_TESTS=OFF -DVONLIRA_BENCH=OFF >/dev/null
cmake --build "$out" --parallel "${VONLIRA_JOBS:-$(nproc)}" --target vonlira_fuzz

# A 64 MB quarantine (the default is 256 MB) still catches a use after free
# of recent memory, and keeps the fast targets at a few hundred MB and several
# times quicker.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

rm -rf "$out/seeds"
"$out/vonlira-fuzz-seeds" "$out/seeds"
corpus_dir=$root/../shared/corpus
for t in "${targets[@]}"; do
  mkdir -p "$out/seeds/$t" "$out/corpus/$t" "$out/crashes/$t" "$out/logs"
  if [ -d "$corpus_dir" ] && [ -n "${corpus_files[$t]:-}" ]; then
    for pattern in ${corpus_files[$t]}; do
      find "$corpus_dir" -maxdepth 1 -type f -name "$pattern" -exec cp {} "$out/seeds/$t/" \;
    done
  fi
done
[ "$seconds" -eq 0 ] && { echo "built; seeds in $out/seeds"; exit 0; }

# The dictionary (tests/fuzz/<name>.dict) of each target that has one.
declare -A dictionaries=(
  [midi_reader]=midi
  [midi_lyrics]=midi
  [id3]=id3
  [lrc]=lrc
  [sync_text]=sync_text
  [cdg]=cdg
  [vmk_package]=zip
  [cdg_zip]=zip
  [hand_over]=hand_over
  [remote_protocol]=remote_protocol
  [interchange]=interchange
  [text_file]=text_file
)

# One target: its log and its exit status (logs/<target>.rc); then its private
# folders (made by fuzz_support.cpp) if a crash left them behind.
run_one() {
  local t=$1
  local dict=()
  [ -n "${dictionaries[$t]:-}" ] && dict=(-dict="$root/tests/fuzz/${dictionaries[$t]}.dict")
  local rc=0
  "$out/${t}_fuzz" "$out/corpus/$t" "$out/seeds/$t" "${dict[@]}" \
    -max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -artifact_prefix="$out/crashes/$t/" >"$out/logs/$t.log" 2>&1 &
  local pid=$!
  wait "$pid" || rc=$?
  rm -rf /tmp/vonlira-fuzz-"$t"-"$pid"-*
  echo "$rc" >"$out/logs/$t.rc"
}

jobs_max=${FUZZ_JOBS:-$(nproc)}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
    wait -n || true
  done
  echo "running $t for ${seconds}s"
  rm -f "$out/logs/$t.rc"
  run_one "$t" &
done
wait

failed=()
printf '\n%-12s %14s %8s %8s  %s\n' target executions cov ft result
for t in "${targets[@]}"; do
  result=ok
  [ "$(cat "$out/logs/$t.rc" 2>/dev/null)" = 0 ] || result=FAILED
  log=$out/logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  status=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  [ "$result" = ok ] || failed+=("$t")
  printf '%-12s %14s %8s %8s  %s\n' "$t" "${execs:--}" "${cov:--}" "${ft:--}" "$result"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo
  for t in "${failed[@]}"; do
    echo "$t failed: see $out/logs/$t.log; inputs in $out/crashes/$t/"
  done
  exit 1
fi
