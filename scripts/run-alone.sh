#!/usr/bin/env bash
# Runs the real-time tests whose CTest names match REGEX (in the CTest folder it is started in),
# one at a time, each beside a witness that notes the machine's stalls (tests/support/Witness.h).
# A run whose every failure is a timing miss that a stall the witness saw explains (of every core,
# of the core the thread that missed ran on, or for a miss of the screen grab, of the grab itself)
# is excused: the test runs again, up to three runs in all, and counts only once a run passes,
# every check of it run. Any other failure, or a test excused on every run (never judged), fails
# the run. Prints, last, the misses excused and why, and exits 1 on any failure.
#
#   run-alone.sh REGEX [EXCLUDE]     (those matching the regex EXCLUDE left to another run)
#
# With TAVRODV_CLAIMS naming a folder, runs that share it share the tests out: each runs those it
# claims first (a folder of the test's name made there), so several may run side by side.
set -uo pipefail
regex="$1"
exclude="${2:-}"
claims="${TAVRODV_CLAIMS:-}"
unset TAVRODV_CLAIMS # not the tests' own runs (WitnessTest's)
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# Runs the test named $1 alone, its witness writing to $log; the test's exit status.
run() {
    : >"$log"
    TAVRODV_WITNESS_LOG="$log" ctest --output-on-failure --no-tests=error --timeout 300 \
        -R "^${1//./[.]}\$"
}

# Whether the last run failed on nothing but misses the witness excused: the program ended,
# something was excused and nothing failed otherwise.
excused() {
    grep -q '^end' "$log" && grep -q '^excused' "$log" && ! grep -q '^failed' "$log"
}

stalls=0          # stalls of a core or more the witness saw
longest=0         # the longest, in ms
wholeMachine=()   # "length ms at time (test)": those that held every core at once
excuses=()        # "test: the miss (its span), in the stall (how the test ended)"
declare -A misses # test: misses not excused
declare -A why    # test: the first reason it failed
skips=()          # "test: why", the tests a run left out
ran=()            # the tests this run ran
failed=0          # tests that failed
# Keeps what a run of the test $1 saw, from the witness's log $2; $3 says how the test ended
# ("failed": on this run, whatever was excused in it).
keep() {
    local kind name a b c d
    while IFS=$'\t' read -r kind name a b c d; do
        case "$kind" in
            stall)
                stalls=$((stalls + 1))
                awk -v a="$a" -v l="$longest" 'BEGIN { exit !(a > l) }' && longest="$a"
                [ "$c" != "$d" ] || wholeMachine+=("$a ms at $b ($1)")
                ;;
            excused) [ "$3" = failed ] || excuses+=("$name: $a, in $b ($3)") ;;
            skipped)
                # Offscreen copies of tests that run in their X screen group are no loss.
                [ "$3" != passed ] || [[ "$a" == "runs on an X screen"* ]] || skips+=("$name: $a")
                ;;
            failed)
                misses[$name]=$((${misses[$name]:-0} + 1))
                [ -n "${why[$name]:-}" ] || why[$name]="$a"
                ;;
        esac
    done <"$2"
    if [ "$3" = failed ]; then
        failed=$((failed + 1))
        grep -q '^failed' "$2" ||
            why[$1]="failed with no account from the witness (a crash or a time-out?)"
    fi
}

mapfile -t names < <(ctest -N -R "$regex" ${exclude:+-E "$exclude"} |
    sed -n 's/^ *Test *#[0-9]*: //p')
if [ "${#names[@]}" -eq 0 ]; then
    echo "run-alone.sh: no test matches $regex" >&2
    exit 1
fi
runs=3 # at most, of one test
for name in "${names[@]}"; do
    if [ -n "$claims" ] && ! mkdir "$claims/$name" 2>/dev/null; then
        continue # another run's
    fi
    ran+=("$name")
    excusedLogs=() # the witness's logs of the runs excused
    outcome=""
    for ((n = 1; n <= runs; n++)); do
        if run "$name"; then
            outcome="passed on run $n"
            keep "$name" "$log" passed
            break
        fi
        if ! excused; then
            outcome="failed on run $n"
            keep "$name" "$log" failed
            break
        fi
        excusedLogs+=("$(mktemp)")
        cp "$log" "${excusedLogs[-1]}"
        [ "$n" -eq "$runs" ] ||
            echo "run-alone.sh: $name failed only on misses that stalls of the machine explain: once more"
    done
    if [ -z "$outcome" ]; then
        outcome="excused on each of its $runs runs"
        failed=$((failed + 1))
        why[$name]="never judged: each of its $runs runs missed only in stalls of the machine, so none ran all its checks"
    fi
    for excusedLog in "${excusedLogs[@]}"; do
        keep "$name" "$excusedLog" "$outcome"
        rm -f "$excusedLog"
    done
done

echo
echo "Real-time tests, each alone beside a witness: ${#ran[@]} run, $failed failed"
for name in "${!why[@]}"; do
    echo "  FAILED $name: ${why[$name]}$([ "${misses[$name]:-0}" -le 1 ] ||
        echo " (and $((misses[$name] - 1)) more)")"
done
echo "The witness saw $stalls stalls of a core or more, the longest $longest ms;" \
    "${#wholeMachine[@]} of every core at once:"
for stall in "${wholeMachine[@]}"; do
    echo "  $stall"
done
echo "Real-time tests skipped: ${#skips[@]}"
for skip in "${skips[@]}"; do
    echo "  $skip"
done
echo "Real-time misses the witness excused: ${#excuses[@]}"
for excuse in "${excuses[@]}"; do
    echo "  $excuse"
done
[ "$failed" -eq 0 ]
