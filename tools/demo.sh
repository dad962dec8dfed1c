#!/usr/bin/env bash
# Builds the host and the plug-ins, then runs the demo: the game flow boots, loads the road
# (crew, spinner bike, belt, eject seat, stop tile), the script clicks "GoStop", the crew
# member runs and presses the bike, the goal is announced, and a second click stops the run.
# The trace goes to stdout as JSON Lines.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
exec build/default/bin/kxhost run data/levels/demo_road.lvl --plugins build/default/plugins \
  --input data/levels/demo_road.script --seconds 14 "$@"
