#!/usr/bin/env bash
# Instructions per idle actor's poll, from callgrind. The same level of N idle actors runs
# twice, with U1 and U2 updates; the difference divided by (U2 - U1) * N leaves out loading
# the level and ending the space, which are the same in both runs.
#   per poll:   only what runs inside the poll's delivery (KxActor::Deliver) and the drain
#               after it (KxEventManager::Drain) is collected; the goal is about this one
#   per actor:  the whole update, per actor (the poll and every other per-actor pass)
# Then one run collects inside the update loop only and lists where its instructions go.
#
#   bench/callgrind_idle_poll.sh build/release/bin/stage_bench [N]
# Builds nothing. Needs valgrind (callgrind and callgrind_annotate) on the PATH.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 PATH_TO_stage_bench [ACTORS]" >&2
    exit 2
fi
exe=$1
readonly actors=${2:-1000}
if [[ ! $actors =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: ACTORS must be a positive whole number, not $actors" >&2
    exit 2
fi
if [[ ! -x $exe ]]; then
    echo "$0: $exe is not an executable" >&2
    exit 2
fi
command -v valgrind >/dev/null || { echo "$0: valgrind not found" >&2; exit 2; }

readonly u1=50 u2=150 goal=500
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the bench under callgrind as run TAG UPDATES [VALGRIND ARGS].
run() {
    local out=$work/run.$1 updates=$2
    shift 2
    if ! valgrind --tool=callgrind --callgrind-out-file="$out.cg" --log-file="$out.log" "$@" \
        "$exe" --count "$updates" --actors "$actors" >"$out.stdout"; then
        echo "$0: the run with $updates updates failed; callgrind said:" >&2
        cat "$out.log" >&2
        exit 1
    fi
}

# Total instructions of one run: the "Collected" line of callgrind's log, else the totals
# line of the profile it wrote.
instructions() {
    local out=$work/run.$1 total
    total=$(sed -n 's/^==[0-9]*== Collected : *\([0-9][0-9]*\).*/\1/p' "$out.log" | tail -n 1)
    if [[ -z $total ]]; then
        total=$(sed -n 's/^\(totals\|summary\): *\([0-9][0-9]*\).*/\2/p' "$out.cg" | tail -n 1)
    fi
    if [[ -z $total ]]; then
        echo "$0: no instruction total for the run with $1 updates" >&2
        exit 1
    fi
    echo "$total"
}

# Instructions per unit of the difference of the runs TAG1 and TAG2.
per() {
    awk -v a="$(instructions "$1")" -v b="$(instructions "$2")" -v n="$(((u2 - u1) * actors))" \
        'BEGIN { printf "%.1f", (b - a) / n }'
}

# A delivery inside a drain toggles collection off again: that happens only while the space
# ends, which is the same in both runs.
poll=(--toggle-collect='KxActor::Deliver*' --toggle-collect='KxEventManager::Drain*')
run poll1 "$u1" "${poll[@]}"
run poll2 "$u2" "${poll[@]}"
run all1 "$u1"
run all2 "$u2"
per_poll=$(per poll1 poll2)
per_actor=$(per all1 all2)
printf '%-8s %-26s %14s %14s %10s\n' actors measure "Ir(U=$u1)" "Ir(U=$u2)" "Ir each"
printf '%-8s %-26s %14s %14s %10s\n' "$actors" "per idle poll" "$(instructions poll1)" "$(instructions poll2)" "$per_poll"
printf '%-8s %-26s %14s %14s %10s\n' "$actors" "per actor, whole update" "$(instructions all1)" "$(instructions all2)" "$per_actor"
verdict=$(awk -v p="$per_poll" -v g="$goal" 'BEGIN { print (p <= g) ? "within" : "OVER" }')
echo "goal: at most $goal instructions per idle poll: $verdict"

# Where the instructions of the update loop go (self cost per function).
run loop "$u2" --toggle-collect='bench_idle_updates*'
echo
echo "inside the update loop ($u2 updates of $actors actors: $((u2 * actors)) polls), self cost by function:"
callgrind_annotate --inclusive=no "$work/run.loop.cg" | sed -n '/^ *Ir *file:function/,$p' | head -n 25
[[ $verdict == within ]]
