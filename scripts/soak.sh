#!/usr/bin/env bash
# Soak run, by hand and never in CI: kv7000-tool polls its virtual sensor every 50 ms for MINUTES
# (60 unless given) and this reports the polls sent, the replies lost, the messages shown, and the
# tool's resident memory and CPU time at the start and the end.
#
#   scripts/soak.sh [MINUTES]        KV7000_TOOL=path/to/kv7000-tool to pick the program
#
# The poll counter wraps after 65535 polls, so the run is cut into segments of at most ten
# minutes: each restarts cyclic reading, which resets both counters, and the segment's polls and
# receive events are read from the counters at its end.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-60}
tool=${KV7000_TOOL:-build/release/src/app/kv7000-tool}
segment_minutes=10
interval_ms=50
sample_seconds=5

if [[ ! -x $tool ]]; then
    echo "soak: no program at $tool (build the release preset or set KV7000_TOOL)" >&2
    exit 2
fi
if ! [[ $minutes =~ ^[0-9]+$ ]] || ((minutes < 1)); then
    echo "soak: MINUTES must be a whole number of at least 1" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The operator script: one segment a block, counters printed after the last reply has come in.
{
    echo "type txtTimerSet $interval_ms"
    left=$minutes
    while ((left > 0)); do
        run=$((left < segment_minutes ? left : segment_minutes))
        echo "click cmdOneM"
        echo "wait $((run * 60000))"
        echo "click cmdStopOnce"
        echo "wait 500"
        echo "print lblCounter"
        echo "print lblErrCounter"
        left=$((left - run))
    done
    # Time for the last memory sample of a tool that has finished polling.
    echo "wait $((sample_seconds * 1000 + 1000))"
} >"$work/soak.script"

# Resident memory (kB) and CPU time (clock ticks) of a running process.
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null; }

"$tool" --virtual-sensor --script "$work/soak.script" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
started=$(date +%s)
echo "soak: pid $pid, $minutes min of polling every $interval_ms ms, started $(date -Is)"

sleep "$sample_seconds"
rss_start=$(rss_kb "$pid")
ticks_start=$(cpu_ticks "$pid")
echo "soak: resident memory at start ${rss_start} kB"
rss_end=$rss_start
hwm_end=$rss_start
ticks_end=$ticks_start
while kill -0 "$pid" 2>/dev/null; do
    rss_now=$(rss_kb "$pid") && [[ -n $rss_now ]] && rss_end=$rss_now
    hwm_now=$(hwm_kb "$pid") && [[ -n $hwm_now ]] && hwm_end=$hwm_now
    ticks_now=$(cpu_ticks "$pid") && [[ -n $ticks_now ]] && ticks_end=$ticks_now
    sleep "$sample_seconds"
done
status=0
wait "$pid" || status=$?
elapsed=$(($(date +%s) - started))

# Each segment: counters start at 1, so polls = lblCounter - 1 and replies = lblErrCounter - 1.
read -r polls replies < <(awk -F= '
    $1 == "lblCounter" { polls += $2 - 1 }
    $1 == "lblErrCounter" { replies += $2 - 1 }
    END { print polls + 0, replies + 0 }' "$work/out.txt")
messages=$(grep -c '^message:' "$work/out.txt" || true)
hz=$(getconf CLK_TCK)
cpu_seconds=$(awk -v t="$((ticks_end - ticks_start))" -v hz="$hz" 'BEGIN {printf "%.1f", t / hz}')
cpu_share=$(awk -v t="$((ticks_end - ticks_start))" -v hz="$hz" -v s="$((elapsed - sample_seconds))" \
    'BEGIN {printf "%.2f", 100 * t / hz / (s > 0 ? s : 1)}')

echo "soak: exit code $status after ${elapsed} s"
echo "| figure | value |"
echo "|---|---|"
echo "| polling | every $interval_ms ms for $minutes min |"
echo "| polls sent | $polls |"
echo "| replies received | $replies |"
echo "| replies lost | $((polls - replies)) |"
echo "| message boxes | $messages |"
echo "| resident memory at start | $rss_start kB |"
echo "| resident memory at end | $rss_end kB |"
echo "| peak resident memory | $hwm_end kB |"
echo "| CPU time after start sample | $cpu_seconds s ($cpu_share % of one core) |"
if [[ -s $work/err.txt ]]; then
    echo "soak: standard error of the tool:"
    cat "$work/err.txt"
fi
exit "$status"
