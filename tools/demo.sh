#!/usr/bin/env bash
# Builds the host and the plug-ins, then runs the demo: the game boots into the headquarters'
# main menu; the input script opens the adventures and continues slot 0 (the saved game of
# data/levels/demo_state.txt, copied to build/demo/) at the road; Go runs it (the crew member
# presses the spinner bike, the belt drives the eject seat, the rider lands on the stop
# tile); the goal saves the progress; the reward menu's instant replay puts every unit back
# and replays; the player stops it and continues through the door to the next mission.
# The trace goes to stdout as JSON Lines.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
mkdir -p build/demo
cp data/levels/demo_state.txt build/demo/GameState.txt
exec build/default/bin/kxhost run data/levels/demo_road.lvl --plugins build/default/plugins \
  --input data/levels/demo_road.script --state build/demo/GameState.txt --seconds 44 "$@"
