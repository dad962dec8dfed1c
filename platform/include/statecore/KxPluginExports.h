#pragma once
// The three exports of every behaviour plug-in (C linkage).
class KxBehavior;

extern "C" {
// Always 1.
using GetNumBehaviorsFn = int (*)();
// Index 0 creates a behaviour object; any other index, or a failed allocation, gives null.
using GetBehaviorFn = KxBehavior* (*)(int index);
// The plug-in's behaviour name, matched exactly (case included), creates one; else null.
using GetBehaviorByNameFn = KxBehavior* (*)(const char* name);
}
