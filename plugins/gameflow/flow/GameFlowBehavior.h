#pragma once
// The game-flow plug-in's behaviour: the training, input and game-flow machines, in that
// order, shared by every behaviour object.
#include "flow/GameFlowMachine.h"
#include "flow/InputMachine.h"
#include "frame/Frame.h"
#include "training/Training.h"

namespace gameflow {

class GameFlowBehavior final : public frame::Behavior<TrainingMachine, InputMachine, GameFlowMachine> {
public:
    static constexpr const char* kName = "GV3107";
    GameFlowBehavior() : Behavior(kName) {}
};

}  // namespace gameflow
