#!/usr/bin/env bash
# Runs the benchmarks and the fuzzers: slow on purpose, so not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# ---- Randomized operator sessions: SESSION_SEEDS seeds (10,000 unless set), SESSION_JOBS at once ----
# The session test of the suite over many more seeds, split among processes. A failing seed fails
# the script; its log shows the seed and the shortest list of steps that still fails.
bash scripts/build.sh tavrodv_core_tests
session_seeds="${SESSION_SEEDS:-10000}"
session_jobs="${SESSION_JOBS:-3}"
per_job=$(((session_seeds + session_jobs - 1) / session_jobs))
session_pids=()
for ((job = 0; job < session_jobs; job++)); do
    first=$((1000 + job * per_job))
    last=$((1000 + (job + 1) * per_job - 1))
    last=$((last < 1000 + session_seeds - 1 ? last : 1000 + session_seeds - 1))
    echo "bench.sh: operator sessions, seeds $first to $last"
    TAVRODV_SESSION_SEEDS="$first-$last" QT_QPA_PLATFORM=offscreen \
        build/tests/core/tavrodv_core_tests --gtest_filter='SessionTest.*' \
        >"build/session-$job.log" 2>&1 &
    session_pids+=("$!")
done
session_failed=0
for ((job = 0; job < session_jobs; job++)); do
    if ! wait "${session_pids[$job]}"; then
        echo "bench.sh: operator sessions failed, see build/session-$job.log:" >&2
        grep -A3 "seed " "build/session-$job.log" >&2 || tail -n 20 "build/session-$job.log" >&2
        session_failed=1
    fi
done
[ "$session_failed" = 0 ] || exit 1

# ---- The air path on a busy machine: AIRPATH_SECONDS (600 unless set) of a looped list into the
# README's streaming encoder, then the same with stress-ng keeping twice the cores busy ----
# Every frame of the stream and every automation event against its frame; a frame skipped or
# repeated fails the script.
bash scripts/build.sh tavrodv tavrodv_bench_airpath
airpath_seconds="${AIRPATH_SECONDS:-600}"
echo "bench.sh: the air path, $airpath_seconds s, the encoder beside it"
build/bench/tavrodv_bench_airpath --seconds "$airpath_seconds"
echo "bench.sh: the air path, $airpath_seconds s, the encoder and stress-ng --cpu $((2 * $(nproc))) beside it"
build/bench/tavrodv_bench_airpath --seconds "$airpath_seconds" --stress "$((2 * $(nproc)))"

# ---- The machine's own wakes: WAKES_SECONDS (600 unless set) of two sleepers at the output's
# priority, quiet, then with stress-ng keeping twice the cores busy ----
# The floor under every real-time figure above: how late the machine wakes a thread that does
# nothing else, and how often it holds more than one at once.
bash scripts/build.sh tavrodv_bench_wakes
wakes_seconds="${WAKES_SECONDS:-600}"
echo "bench.sh: the machine's own wakes, $wakes_seconds s"
build/bench/tavrodv_bench_wakes --seconds "$wakes_seconds"
echo "bench.sh: the machine's own wakes, $wakes_seconds s, stress-ng --cpu $((2 * $(nproc))) beside them"
build/bench/tavrodv_bench_wakes --seconds "$wakes_seconds" --stress "$((2 * $(nproc)))"

# ---- A window placed on a crowded desk: the main thread's time to weigh every place ----
bash scripts/build.sh tavrodv_bench_desk
echo "bench.sh: a window placed on the desk"
build/bench/tavrodv_bench_desk --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# ---- The Screen output over a minute: SCREEN_SECONDS (60 unless set) of what a viewer sees and
# hears, grabbed from an X screen beside a recording of the sink ----
# The suite's check of the same over 15 s, held longer: a picture late or unseen, a break in the
# sound or a sample dropped fails the script. Needs 4 cores (the test says so where it has fewer).
bash scripts/build.sh tavrodv_media_tests
echo "bench.sh: the Screen output, ${SCREEN_SECONDS:-60} s"
(cd build && TAVRODV_SCREEN_SECONDS="${SCREEN_SECONDS:-60}" QT_QPA_PLATFORM=offscreen \
    ctest --output-on-failure -R '^OutputSoundTest[.]OnAnXScreen$')

# ---- Fuzzers: ten minutes each of random bytes (FUZZ_SECONDS sets another length) ----
# A build of its own with clang, libFuzzer's coverage and the address and undefined-behaviour
# sanitizers over the whole program. A fuzzer that finds a crash fails the script, after the input
# that made it crash has been printed.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake --build build-fuzz -j3 --target tavrodv_fuzz_relay tavrodv_fuzz_automation
fuzz_seconds="${FUZZ_SECONDS:-600}"

# run_fuzzer NAME MAX_LEN: runs tavrodv_fuzz_NAME on its corpus (build-fuzz/corpus-NAME, with
# the seeds already written there) and its dictionary (tests/sync/NAME.dict).
run_fuzzer() {
    local name="$1" max_len="$2"
    local artifacts="build-fuzz/artifacts-$name"
    rm -rf "$artifacts"
    mkdir -p "$artifacts"
    echo "bench.sh: fuzzing $name for $fuzz_seconds s"
    if ! QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        "build-fuzz/tests/sync/tavrodv_fuzz_$name" -max_total_time="$fuzz_seconds" \
        -max_len="$max_len" -artifact_prefix="$artifacts/" -dict="tests/sync/$name.dict" \
        "build-fuzz/corpus-$name"; then
        echo "bench.sh: the $name fuzzer failed" >&2
        for artifact in "$artifacts"/*; do
            [ -e "$artifact" ] || continue
            echo "bench.sh: $artifact, $(stat -c %s "$artifact") bytes (replay it with" \
                "build/tests/sync/tavrodv_fuzz_${name}_replay $artifact):" >&2
            od -A d -c "$artifact" | head -n 64 >&2
        done
        exit 1
    fi
}

# The relay's line framing and commands.
relay_corpus=build-fuzz/corpus-relay
mkdir -p "$relay_corpus"
printf 'AIR\t1\tB\tCUE\tClip B\nAIR\t1\tB\tLO' >"$relay_corpus/seed-cue"
printf 'AIR\t1\tB\tLOAD\tMonday\t0930\n' >"$relay_corpus/seed-load"
printf 'AIR\t1\tB\tREFRESH\nAIR\t1\tB\tCLIPNAME\tClip A\n' >"$relay_corpus/seed-refresh"
run_fuzzer relay 140000

# The automation link's reader and the event queue's reading of an automation string.
automation_corpus=build-fuzz/corpus-automation
mkdir -p "$automation_corpus"
printf '1\tS\t5\t \n1\tL\t3\t1\r\n1\tK\t1\t0\n1\tG\t' >"$automation_corpus/seed-lines"
printf '00000100030011010000000000000000010000' >"$automation_corpus/seed-string"
run_fuzzer automation 20000
