#!/usr/bin/env bash
# Builds from scratch and runs every test: the default build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build; then fuzzes the data-file readers
# for a minute (clang's libFuzzer), failing on any crash, leak or sanitizer report.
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
