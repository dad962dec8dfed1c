#pragma once
// The spinner bike built with the frame kit, compiled into the benchmark rather than loaded.
#include "BikeWork.h"

class KxBehavior;

namespace bench {

// A new behaviour object carrying the frame machine; null when the machine cannot be built.
KxBehavior* CreateFrameBike();
// The record's dials and the active node's name for a started behaviour, for the
// cross-check against the hand-written machine; null when it has no record.
const BikeDials* FrameBikeDials(KxBehavior* b);
const char* FrameBikeState(KxBehavior* b);

}  // namespace bench
