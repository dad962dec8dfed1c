#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, test and benchmark the project.
set -euo pipefail
# clang and its runtime libraries (libFuzzer among them) build the data-file fuzzer.
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev valgrind clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
