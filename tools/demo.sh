#!/usr/bin/env bash
# Builds the host and the plug-ins, then runs the demo: the test plug-in's machine driven
# through the host, its trace printed as JSON Lines.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
exec build/default/bin/kxhost run data/levels/demo.lvl --plugins build/default/test-plugins \
  --input data/levels/demo.script --seconds 2.5 "$@"
