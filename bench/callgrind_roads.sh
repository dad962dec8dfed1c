#!/usr/bin/env bash
# Instructions per update of the busy level, from callgrind: road_bench builds N roads, plays
# them to Go at near native speed (only the updates from Go are instrumented, --instr-atstart=no
# and the bench's own start), then runs U updates; the instructions collected inside those
# updates, divided by U and by the level's actors, are the figures. Then where they go.
#
#   bench/callgrind_roads.sh build/release/bin/road_bench [ROADS [UPDATES]]
# Builds nothing. Needs valgrind (callgrind and callgrind_annotate) on the PATH. 100 roads take
# about a minute, 1,000 roads a few.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 3 ]]; then
    echo "usage: $0 PATH_TO_road_bench [ROADS [UPDATES]]" >&2
    exit 2
fi
exe=$1
readonly roads=${2:-100} updates=${3:-300}
readonly actors_per_road=7
for n in "$roads" "$updates"; do
    if [[ ! $n =~ ^[1-9][0-9]*$ ]]; then
        echo "$0: ROADS and UPDATES must be positive whole numbers, not $n" >&2
        exit 2
    fi
done
if [[ ! -x $exe ]]; then
    echo "$0: $exe is not an executable" >&2
    exit 2
fi
command -v valgrind >/dev/null || { echo "$0: valgrind not found" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! valgrind --tool=callgrind --instr-atstart=no --toggle-collect='bench_road_updates*' \
    --callgrind-out-file="$work/run.cg" --log-file="$work/run.log" \
    "$exe" --count "$updates" --roads "$roads" >"$work/run.stdout"; then
    echo "$0: the run failed; callgrind said:" >&2
    cat "$work/run.log" "$work/run.stdout" >&2
    exit 1
fi
total=$(sed -n 's/^==[0-9]*== Collected : *\([0-9][0-9]*\).*/\1/p' "$work/run.log" | tail -n 1)
if [[ -z $total ]]; then
    total=$(sed -n 's/^\(totals\|summary\): *\([0-9][0-9]*\).*/\2/p' "$work/run.cg" | tail -n 1)
fi
if [[ -z $total ]]; then
    echo "$0: no instruction total in callgrind's output" >&2
    exit 1
fi
printf '%-8s %-8s %16s %16s %12s\n' roads updates "Ir" "Ir per update" "per actor"
awk -v r="$roads" -v u="$updates" -v t="$total" -v k="$actors_per_road" \
    'BEGIN { printf "%-8d %-8d %16.0f %16.0f %12.1f\n", r, u, t, t / u, t / u / (r * k) }'
echo
echo "inside the updates, self cost by function:"
callgrind_annotate --inclusive=no "$work/run.cg" | sed -n '/^ *Ir *file:function/,$p' | head -n 25
