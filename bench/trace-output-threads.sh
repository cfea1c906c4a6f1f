#!/usr/bin/env bash
# Runs a command under the kernel's scheduler trace and tells, for each time a thread of an output
# that wakes at every frame ("tavrodv clock", "tavrodv present", of any process) did not run for
# longer than a limit, why: how it went to sleep (S: waiting on a condition, a lock or a timer; D: in the
# kernel, the stack shows on what: a page fault on the memory map, a disk read), who woke it (a
# timer interrupt, which thread), how long it then waited for a core, and whether the core its
# timer was on ran anything meanwhile (a core that shows nothing for that long did not run: the
# machine's host held it). Needs root (the kernel's trace); the full trace stays in OUT.trace.
#
#   bash bench/trace-output-threads.sh [--late-ms 60] OUT -- command [arguments]
set -euo pipefail
late_ms=60
if [ "${1:-}" = "--late-ms" ]; then
    late_ms=$2
    shift 2
fi
out=$1
shift
[ "${1:-}" = "--" ] && shift
tracing=/sys/kernel/tracing
if [ ! -e "$tracing/trace" ]; then
    mount -t tracefs nodev "$tracing"
fi
events=(sched_switch sched_waking sched_wakeup)
stop_tracing() {
    echo 0 >"$tracing/tracing_on"
    for e in "${events[@]}"; do
        echo 0 >"$tracing/events/sched/$e/enable"
        echo 0 >"$tracing/events/sched/$e/filter"
    done
    echo '!stacktrace if prev_comm ~ "tavrodv*" && prev_state & 2' \
        >"$tracing/events/sched/sched_switch/trigger" 2>/dev/null || true
}
trap stop_tracing EXIT
stop_tracing
echo >"$tracing/trace"
echo 60000 >"$tracing/buffer_size_kb"
echo mono >"$tracing/trace_clock" # the steady clock of the output threads
# Every switch, so a core that ran nothing shows as a gap; wakes of the program's threads only.
echo 'comm ~ "tavrodv*"' >"$tracing/events/sched/sched_waking/filter"
echo 'comm ~ "tavrodv*"' >"$tracing/events/sched/sched_wakeup/filter"
echo 'stacktrace if prev_comm ~ "tavrodv*" && prev_state & 2' \
    >"$tracing/events/sched/sched_switch/trigger"
for e in "${events[@]}"; do
    echo 1 >"$tracing/events/sched/$e/enable"
done
echo 1 >"$tracing/tracing_on"
status=0
"$@" || status=$?
echo 0 >"$tracing/tracing_on"
cat "$tracing/trace" >"$out.trace"
echo >"$tracing/trace"
echo 1408 >"$tracing/buffer_size_kb"

awk -v late="$late_ms" '
function stamp(line) { return match(line, / [0-9]+\.[0-9]+: /) ? substr(line, RSTART + 1, RLENGTH - 3) + 0 : -1 }
function cpu(line) { return match(line, /\[[0-9]+\]/) ? substr(line, RSTART + 1, RLENGTH - 2) + 0 : -1 }
function field(line, name,   re) {
    re = name "=[^=]*( [a-z_]+=|$)"
    if (!match(line, re)) return ""
    s = substr(line, RSTART + length(name) + 1, RLENGTH - length(name) - 1)
    sub(/ [a-z_]+=$/, "", s)
    return s
}
/^ *=> / { if (stackOf != "" && depth++ < 12 && $2 !~ /^(trace_|__traceiter|__schedule|schedule)/) stack[stackOf] = stack[stackOf] " " $2; next }
/sched_switch:/ {
    t = stamp($0); c = cpu($0)
    lastOnCpu[c] = t
    prev = field($0, "prev_pid") + 0; next_ = field($0, "next_pid") + 0
    stackOf = ""
    if (field($0, "prev_comm") ~ /^tavrodv (clock|present)/) {
        name[prev] = field($0, "prev_comm"); outAt[prev] = t
        outState[prev] = match($0, /prev_state=[A-Z+]+/) ? substr($0, RSTART + 11, RLENGTH - 11) : "?"
        outCpu[prev] = c; stack[prev] = ""; wokenBy[prev] = ""
        if (outState[prev] ~ /D/) { stackOf = prev; depth = 0 }
    }
    if (next_ in outAt) {
        asleep = (t - outAt[next_]) * 1000
        if (asleep > late) {
            n++
            printf "%.6f %s %d: asleep %.1f ms (%s) from core %d", outAt[next_], name[next_], next_, asleep, outState[next_], outCpu[next_]
            if (wokenBy[next_] != "") printf "; woken %.1f ms in by %s, ran %.2f ms later on core %d", (wakeAt[next_] - outAt[next_]) * 1000, wokenBy[next_], (t - wakeAt[next_]) * 1000, c
            if (quietBefore[next_] > 5) printf "; core %d showed nothing for %.1f ms before the wake", wakeCpu[next_], quietBefore[next_]
            if (stack[next_] != "") printf "; in the kernel at%s", stack[next_]
            printf "\n"
        }
        delete outAt[next_]
    }
    next
}
/sched_waking:/ {
    p = field($0, "pid") + 0
    if (!(p in outAt)) next
    t = stamp($0); c = cpu($0)
    waker = $0; sub(/^ */, "", waker); sub(/ *\[[0-9]+\].*/, "", waker); sub(/-[0-9]+$/, "", waker)
    wokenBy[p] = ($0 ~ /\] [^ ]*h/ ? "an interrupt on core " c " (running " waker ")" : waker)
    wakeAt[p] = t; wakeCpu[p] = c
    quietBefore[p] = (c in lastOnCpu) ? (t - lastOnCpu[c]) * 1000 : 0
    next
}
END { printf "%d sleeps of an output thread longer than %d ms\n", n, late }
' "$out.trace" | tee "$out.late"
exit "$status"
