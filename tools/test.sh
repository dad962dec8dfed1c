#!/usr/bin/env bash
# Builds from scratch and runs every test: the default build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build; then fuzzes the data-file readers
# and the behaviour plug-ins for a minute each (clang's libFuzzer), failing on any crash,
# leak or sanitizer report (and, for the plug-ins, a looping queue, a drop or a record
# left behind).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" --fresh
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz build (clang, libFuzzer)"
cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ --fresh
cmake --build build/fuzz -j "$jobs"
echo "== fuzz: the data-file readers for 60 s from tests/fuzz/corpus"
# New inputs go to a scratch corpus under build/, never into the seed corpus.
rm -rf build/fuzz/corpus build/fuzz/artifacts
mkdir -p build/fuzz/corpus build/fuzz/artifacts
if ! build/fuzz/data_fuzz -max_total_time=60 -runs=5000000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict=tests/fuzz/data.dict -artifact_prefix=build/fuzz/artifacts/ build/fuzz/corpus tests/fuzz/corpus >build/fuzz/fuzz.log 2>&1; then
  tail -n 60 build/fuzz/fuzz.log
  echo "fuzz: failed; the reproducer is in build/fuzz/artifacts/ (replay: build/fuzz/data_fuzz FILE)" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' build/fuzz/fuzz.log || true
echo "== fuzz: the behaviour plug-ins under hostile event sequences for 60 s"
# Every plug-in in turn; tools/fuzz_campaign.sh plays each one alone for 10^5 sequences.
# The plain power schedule: the entropic one spends a third of the time on bookkeeping here.
rm -rf build/fuzz/behaviour_corpus
mkdir -p build/fuzz/behaviour_corpus
if ! build/fuzz/behaviour_fuzz -max_total_time=60 -max_len=512 -len_control=0 -entropic=0 -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/ build/fuzz/behaviour_corpus >build/fuzz/behaviour_fuzz.log 2>&1; then
  tail -n 60 build/fuzz/behaviour_fuzz.log
  echo "fuzz: the behaviour fuzzer failed; the reproducer is in build/fuzz/artifacts/ (replay: build/fuzz/behaviour_fuzz FILE)" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' build/fuzz/behaviour_fuzz.log || true
awk '/^behaviour_fuzz: sequences/ { n++; total += $4 } END { printf "sequences: %d over %d plug-ins\n", total, n }' build/fuzz/behaviour_fuzz.log
