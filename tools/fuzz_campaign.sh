#!/usr/bin/env bash
# The behaviour fuzzer's campaign: every plug-in alone (KX_FUZZ_PLUGIN) for RUNS sequences,
# JOBS processes at a time, each with its own corpus, log and artifacts under
# build/fuzz/campaign/NAME/ (NAME/pK/ for the parts of a split plug-in). Prints a table
# plug-in | sequences | result and fails when any plug-in failed.
#
#   tools/fuzz_campaign.sh                 # every plug-in, 100000 sequences each, 4 at a time
#   RUNS=1000 JOBS=6 tools/fuzz_campaign.sh R4401 w7027   # some plug-ins only
#   TABLE_ONLY=1 tools/fuzz_campaign.sh    # the table of what the last campaign left
#
# A plug-in whose sequences are slow (the game flow sets a whole game up for each of its
# actors) is played by several processes at once, each RUNS/N sequences from a corpus of its
# own: SPLIT="Gv3107=4" (the default); SPLIT="" plays each plug-in in one process.
#
# A failed plug-in's reproducer is its crash-* (or leak-*, timeout-*) file; replay it with
#   KX_FUZZ_PLUGIN=NAME build/fuzz/behaviour_fuzz FILE
# (KX_FUZZ_UNLOAD_EVERY=1 when the log says the unload failed, KX_FUZZ_TRACE=1 to name the
# machine of a record left behind).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-100000}
jobs=${JOBS:-4}
if ((jobs > 6)); then jobs=6; fi  # the machine is shared
split=${SPLIT-Gv3107=4}

if [[ ${SKIP_BUILD:-0} != 1 ]]; then
  cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build/fuzz -j 8 >/dev/null
fi

if (($# > 0)); then
  plugins=("$@")
else
  mapfile -t plugins < <(find build/fuzz/plugins -maxdepth 1 -name '*.so' -printf '%f\n' | sed 's/\.so$//' | sort)
fi
((${#plugins[@]} > 0)) || { echo "fuzz_campaign: no plug-ins in build/fuzz/plugins" >&2; exit 1; }

# How many processes play a plug-in.
parts_of() {
  local entry
  for entry in ${split//,/ }; do
    [[ ${entry%%=*} == "$1" ]] && { echo "${entry#*=}"; return; }
  done
  echo 1
}

out=${CAMPAIGN_DIR:-build/fuzz/campaign}
mkdir -p "$out"

# One process: a fresh corpus, its share of RUNS sequences; the status goes to its directory.
one() {
  local name=$1 dir=$2 count=$3
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  local start=$SECONDS status=0
  KX_FUZZ_PLUGIN=$name build/fuzz/behaviour_fuzz -runs="$count" -max_len=512 -len_control=0 -entropic=0 \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" \
    >"$dir/log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$dir/status"
}
export -f one

# The processes, the split ones first: they take longest.
work=()
for name in "${plugins[@]}"; do
  n=$(parts_of "$name")
  if ((n > 1)); then
    if [[ ${TABLE_ONLY:-0} != 1 ]]; then rm -rf "${out:?}/$name"; fi
    for ((k = 1; k <= n; k++)); do work=("$name $out/$name/p$k $(((runs + n - 1) / n))" "${work[@]}"); done
  else
    work+=("$name $out/$name $runs")
  fi
done
if [[ ${TABLE_ONLY:-0} != 1 ]]; then
  printf '%s\n' "${work[@]}" | xargs -P "$jobs" -L 1 bash -c 'one "$@"' _
fi

# A process's count of sequences: the fuzzer's own at exit, else (a crash) libFuzzer's.
sequences_in() {
  local n
  n=$(awk -v n="$1" '$1 == "behaviour_fuzz:" && $2 == "sequences" && $3 == n { print $4 }' "$2/log")
  [[ -n $n ]] || n=$(grep -oE '^#[0-9]+' "$2/log" | tail -1 | tr -d '#' || true)
  echo "${n:-0}"
}

failed=0
printf '| plug-in | sequences | result |\n|---|---|---|\n'
for name in "${plugins[@]}"; do
  n=$(parts_of "$name")
  dirs=("$out/$name")
  if ((n > 1)); then
    dirs=()
    for ((k = 1; k <= n; k++)); do dirs+=("$out/$name/p$k"); done
  fi
  total=0 seconds=0 why=""
  for dir in "${dirs[@]}"; do
    read -r status took <"$dir/status"
    total=$((total + $(sequences_in "$name" "$dir")))
    if ((took > seconds)); then seconds=$took; fi
    if [[ $status != 0 && -z $why ]]; then
      why=$(grep -m1 -E '^(behaviour_fuzz: |==[0-9]+==ERROR|SUMMARY:)' "$dir/log" || true)
      why=${why:-status $status, see $dir/log}
    fi
  done
  if [[ -z $why ]] && ((total >= runs)); then
    result="no finding (${seconds} s)"
    if ((n > 1)); then result="no finding (${seconds} s, $n processes)"; fi
  else
    failed=1
    result="FAILED: ${why:-fewer sequences than $runs}"
  fi
  printf '| %s | %s | %s |\n' "$name" "$total" "$result"
done
exit "$failed"
