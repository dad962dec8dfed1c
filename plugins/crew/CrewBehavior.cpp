// Deliverable r4411: the crew member's behaviour "DazudIdu", one machine for every crew actor.
#include "CrewMachine.h"

namespace crew {
namespace {

class CrewMachine final : public frame::Machine<CrewRecord> {
public:
    CrewMachine() : Machine(crewLayout()) {}
};

class CrewBehavior final : public frame::Behavior<CrewMachine> {
public:
    static constexpr const char* kName = "DazudIdu";
    CrewBehavior() : Behavior(kName) {}
};

}  // namespace
}  // namespace crew

KX_BEHAVIOR_PLUGIN(crew::CrewBehavior)
