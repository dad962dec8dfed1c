#!/usr/bin/env bash
# The behaviour fuzzer's campaign: every plug-in alone (KX_FUZZ_PLUGIN) for RUNS sequences,
# JOBS at a time, each with its own corpus, log and artifacts under build/fuzz/campaign/NAME/.
# Prints a table plug-in | sequences | result and fails when any plug-in failed.
#
#   tools/fuzz_campaign.sh                 # every plug-in, 100000 sequences each, 4 at a time
#   RUNS=1000 JOBS=6 tools/fuzz_campaign.sh R4401 w7027   # some plug-ins only
#
# A failed plug-in's reproducer is its crash-* (or leak-*, timeout-*) file; replay it with
#   KX_FUZZ_PLUGIN=NAME build/fuzz/behaviour_fuzz FILE
# (and KX_FUZZ_UNLOAD_EVERY=1 when the log says the unload failed).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-100000}
jobs=${JOBS:-4}
if ((jobs > 6)); then jobs=6; fi  # the machine is shared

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

out=build/fuzz/campaign
mkdir -p "$out"

# One plug-in: a fresh corpus, RUNS sequences; the status goes to its directory.
one() {
  local name=$1 dir=$out/$1
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  local start=$SECONDS status=0
  KX_FUZZ_PLUGIN=$name build/fuzz/behaviour_fuzz -runs="$runs" -max_len=512 -len_control=0 -entropic=0 \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" \
    >"$dir/log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$dir/status"
}
export -f one
export out runs

printf '%s\n' "${plugins[@]}" | xargs -P "$jobs" -I{} bash -c 'one "$@"' _ {}

failed=0
printf '| plug-in | sequences | result |\n|---|---|---|\n'
for name in "${plugins[@]}"; do
  dir=$out/$name
  read -r status seconds <"$dir/status"
  sequences=$(awk -v n="$name" '$1 == "behaviour_fuzz:" && $2 == "sequences" && $3 == n { print $4 }' "$dir/log")
  sequences=${sequences:-0}
  if [[ $status == 0 ]] && ((sequences >= runs)); then
    result="no finding (${seconds} s)"
  else
    failed=1
    why=$(grep -m1 -E '^(behaviour_fuzz: |==[0-9]+==ERROR|SUMMARY:)' "$dir/log" || true)
    result="FAILED: ${why:-status $status, see $dir/log}"
    # A crash stops the fuzzer before it prints its count: libFuzzer's own count then.
    if [[ $sequences == 0 ]]; then
      sequences=$(grep -oE '^#[0-9]+' "$dir/log" | tail -1 | tr -d '#' || true)
      sequences=${sequences:-0}
    fi
  fi
  printf '| %s | %s | %s |\n' "$name" "$sequences" "$result"
done
exit "$failed"
