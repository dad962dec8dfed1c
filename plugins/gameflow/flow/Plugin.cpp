// Deliverable Gv3107: the three exports of the game-flow plug-in.
#include "flow/GameFlowBehavior.h"

using gameflow::GameFlowBehavior;
KX_BEHAVIOR_PLUGIN(GameFlowBehavior)
