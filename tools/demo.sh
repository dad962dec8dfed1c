#!/usr/bin/env bash
# Builds the host and the plug-ins, then runs the demo: the game boots into the headquarters'
# main menu; the input script opens the adventures and continues slot 0 (the saved game of
# data/levels/demo_state.txt, copied to build/demo/) at the road, whose rider sits in the eject
# seat; Go runs it (the crew member presses the spinner bike, the belt arms the seat, the seat
# launches its rider, who lands on the stop tile); the goal saves the progress; the reward menu's instant replay puts every unit back
# and replays; the player stops it and continues through the door to the next mission.
# The trace goes to stdout as JSON Lines and stays in build/demo/trace.jsonl, with two
# pictures of the road beside it: road_before_go.bmp (13.9 s, the moment before Go) and
# road_launch.bmp (16.5 s, the rider launched by the eject seat, high over it).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
mkdir -p build/demo
cp data/levels/demo_state.txt build/demo/GameState.txt
rm -f build/demo/trace.jsonl build/demo/road_before_go.bmp build/demo/road_launch.bmp
status=0
build/default/bin/kxhost run data/levels/demo_road.lvl --plugins build/default/plugins \
  --input data/levels/demo_road.script --state build/demo/GameState.txt --seconds 44 \
  --trace build/demo/trace.jsonl --shot 13.9:build/demo/road_before_go.bmp \
  --shot 16.5:build/demo/road_launch.bmp "$@" || status=$?
if [ -f build/demo/trace.jsonl ]; then cat build/demo/trace.jsonl; fi
exit "$status"
