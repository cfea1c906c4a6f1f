#!/usr/bin/env bash
# Runs the benchmarks and the fuzzers: slow on purpose, so not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# ---- Relay fuzzer: a minute of random bytes against the relay's line framing and commands ----
# A build of its own with clang, libFuzzer's coverage and the address and undefined-behaviour
# sanitizers over the whole program.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake --build build-fuzz -j3 --target tavrodv_fuzz_relay
relay_corpus=build-fuzz/corpus-relay
mkdir -p "$relay_corpus"
printf 'AIR\t1\tB\tCUE\tClip B\nAIR\t1\tB\tLO' >"$relay_corpus/seed-cue"
printf 'AIR\t1\tB\tLOAD\tMonday\t0930\n' >"$relay_corpus/seed-load"
printf 'AIR\t1\tB\tREFRESH\nAIR\t1\tB\tCLIPNAME\tClip A\n' >"$relay_corpus/seed-refresh"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    build-fuzz/tests/sync/tavrodv_fuzz_relay -max_total_time=60 -max_len=140000 \
    -dict=tests/sync/relay.dict "$relay_corpus"

# ---- Automation fuzzer: a minute of random bytes against the automation link's reader and the
# event queue's reading of an automation string ----
cmake --build build-fuzz -j3 --target tavrodv_fuzz_automation
automation_corpus=build-fuzz/corpus-automation
mkdir -p "$automation_corpus"
printf '1\tS\t5\t \n1\tL\t3\t1\r\n1\tK\t1\t0\n1\tG\t' >"$automation_corpus/seed-lines"
printf '00000100030011010000000000000000010000' >"$automation_corpus/seed-string"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    build-fuzz/tests/sync/tavrodv_fuzz_automation -max_total_time=60 -max_len=20000 \
    -dict=tests/sync/automation.dict "$automation_corpus"
