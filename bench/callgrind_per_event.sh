#!/usr/bin/env bash
# Instructions per delivered event, for both bikes and both streams, from callgrind.
# Each case runs twice, with N and 2N events; the difference divided by N leaves out
# start-up, stream building and shut-down, which are the same in both runs. Prints the
# frame's cost against the switch's on each stream and fails when either exceeds 1.5x.
#
#   bench/callgrind_per_event.sh build/release/bin/statecore_bench
# Builds nothing. Needs valgrind (callgrind) on the PATH.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: $0 PATH_TO_statecore_bench" >&2
    exit 2
fi
exe=$1
if [[ ! -x $exe ]]; then
    echo "$0: $exe is not an executable" >&2
    exit 2
fi
command -v valgrind >/dev/null || { echo "$0: valgrind not found" >&2; exit 2; }

readonly n1=20000 n2=40000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Total instructions of one run. Prefers the "Collected" line of callgrind's log; falls back
# to the totals line of the profile it wrote.
instructions() {
    local machine=$1 stream=$2 count=$3
    local out=$work/$machine.$stream.$count
    if ! valgrind --tool=callgrind --callgrind-out-file="$out.cg" --log-file="$out.log" \
        "$exe" --count "$count" --machine "$machine" --stream "$stream" >"$out.stdout"; then
        echo "$0: the $machine/$stream run with $count events failed; callgrind said:" >&2
        cat "$out.log" >&2
        exit 1
    fi
    local total
    total=$(sed -n 's/^==[0-9]*== Collected : *\([0-9][0-9]*\).*/\1/p' "$out.log" | tail -n 1)
    if [[ -z $total ]]; then
        total=$(sed -n 's/^\(totals\|summary\): *\([0-9][0-9]*\).*/\2/p' "$out.cg" | tail -n 1)
    fi
    if [[ -z $total ]]; then
        echo "$0: no instruction total for the $machine/$stream run with $count events" >&2
        exit 1
    fi
    echo "$total"
}

declare -A per
printf '%-8s %-7s %14s %14s %12s\n' machine stream "Ir(N=$n1)" "Ir(N=$n2)" "Ir/event"
for stream in random cyclic; do
    for machine in frame switch; do
        a=$(instructions "$machine" "$stream" "$n1")
        b=$(instructions "$machine" "$stream" "$n2")
        per[$machine.$stream]=$(awk -v a="$a" -v b="$b" -v n="$((n2 - n1))" 'BEGIN { printf "%.1f", (b - a) / n }')
        printf '%-8s %-7s %14s %14s %12s\n' "$machine" "$stream" "$a" "$b" "${per[$machine.$stream]}"
    done
done
echo
# The frame may cost at most this many times the hand-written switch on each stream.
readonly limit=1.5
status=0
for stream in random cyclic; do
    if ! awk -v f="${per[frame.$stream]}" -v s="${per[switch.$stream]}" -v st="$stream" -v limit="$limit" \
        'BEGIN {
            if (s <= 0) { printf "frame/switch %-7s n/a\n", st; exit 1 }
            r = f / s
            printf "frame/switch %-7s %.2fx (at most %.2fx): %s\n", st, r, limit, r <= limit ? "ok" : "TOO SLOW"
            exit r <= limit ? 0 : 1
        }'; then
        status=1
    fi
done
exit "$status"
