#!/usr/bin/env bash
# Runs the real-time tests whose CTest names match REGEX (in the CTest folder it is started in),
# one at a time, each beside a witness that notes the machine's stalls (tests/support/Witness.h).
# A test whose every failure is a timing miss that a stall of the machine overlapped is excused:
# it runs once more and is counted. Any other failure, or a retry that fails otherwise, fails the
# run. Prints, last, the misses excused and why, and exits 1 on any failure.
#
#   run-alone.sh REGEX
set -uo pipefail
regex="$1"
log="$(mktemp)"
first="$(mktemp)"
trap 'rm -f "$log" "$first"' EXIT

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

stalls=()   # "test: length at time", each stall the witness saw
excuses=()  # "test: the miss (its span), in the stall (how the test ended)"
failures=() # "test: why"
failed=0    # tests that failed
# Keeps what a run of the test $1 saw, from the witness's log $2; $3 says how the test ended
# ("failed": on this run, whatever was excused in it).
keep() {
    local kind name a b
    while IFS=$'\t' read -r kind name a b; do
        case "$kind" in
            stall) stalls+=("$1: $a ms at $b") ;;
            excused) [ "$3" = failed ] || excuses+=("$name: $a, in $b ($3)") ;;
            failed) failures+=("$name: $a") ;;
        esac
    done <"$2"
    if [ "$3" = failed ]; then
        failed=$((failed + 1))
        grep -q '^failed' "$2" ||
            failures+=("$1: failed with no account from the witness (a crash or a time-out?)")
    fi
}

mapfile -t names < <(ctest -N -R "$regex" | sed -n 's/^ *Test *#[0-9]*: //p')
if [ "${#names[@]}" -eq 0 ]; then
    echo "run-alone.sh: no test matches $regex" >&2
    exit 1
fi
for name in "${names[@]}"; do
    if run "$name"; then
        keep "$name" "$log" passed
        continue
    fi
    if ! excused; then
        keep "$name" "$log" failed
        continue
    fi
    echo "run-alone.sh: $name failed only on misses that stalls of the machine explain: once more"
    cp "$log" "$first"
    if run "$name"; then
        outcome="passed on its retry"
        keep "$name" "$log" passed
    elif excused; then
        outcome="excused again on its retry"
        keep "$name" "$log" "$outcome"
    else
        outcome="failed on its retry"
        keep "$name" "$log" failed
    fi
    keep "$name" "$first" "$outcome"
done

echo
echo "Real-time tests, each alone beside a witness: ${#names[@]} run, $failed failed"
for failure in "${failures[@]}"; do
    echo "  FAILED $failure"
done
echo "The witness saw ${#stalls[@]} stalls of the machine:"
for stall in "${stalls[@]}"; do
    echo "  $stall"
done
echo "Real-time misses the witness excused: ${#excuses[@]}"
for excuse in "${excuses[@]}"; do
    echo "  $excuse"
done
[ "$failed" -eq 0 ]
