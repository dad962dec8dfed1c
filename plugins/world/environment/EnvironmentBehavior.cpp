// Deliverable KM5062: the level environment "testland". Six independent machines share the
// level's environment actor; each event reaches them in this order, and since several of
// them end every activity of the actor on exit, the order decides what survives a Stop.
#include "EnvironmentRecords.h"

namespace environment {
namespace {

class EnvironmentBehavior final
    : public frame::Behavior<HandcartWorkerMachine, LevelAnimationMachine, SharkMachine, WasteWorkerMachine,
                             TreadScrollMachine, SurfaceMachine> {
public:
    static constexpr const char* kName = "testland";
    EnvironmentBehavior() : Behavior(kName) {}
};

}  // namespace
}  // namespace environment

KX_BEHAVIOR_PLUGIN(environment::EnvironmentBehavior)
