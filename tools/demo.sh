#!/usr/bin/env bash
# Builds the host and the plug-ins, then runs the demo: the test plug-in's machine driven
# through the host, its trace printed as JSON Lines.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
exec build/default/bin/kxhost plugin build/default/test-plugins/test_machine.so \
  --behaviour test_machine --events 1001,1010,1020,1003,1030,1070,23 "$@"
