#!/usr/bin/env bash
# Builds the MIDI reader's libFuzzer target with clang (not part of CTest or CI).
# Usage: tests/fuzz/build.sh            -> build/fuzz/midi_reader_fuzz
#        build/fuzz/midi_reader_fuzz -max_total_time=60 [corpus folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/fuzz
mkdir -p "$out"
qt_flags=$(pkg-config --cflags Qt6Core)
qt_libs=$(pkg-config --libs Qt6Core)
# shellcheck disable=SC2086
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc $qt_flags \
  tests/fuzz/midi_reader_fuzz.cpp src/midifile/*.cpp src/common/*.cpp \
  $qt_libs -o "$out/midi_reader_fuzz"
echo "built $out/midi_reader_fuzz"
