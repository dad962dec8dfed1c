// A plug-in whose layout names a node it does not have: the frame must refuse to create
// behaviour objects rather than run a half-built machine.
#include "frame/Frame.h"

namespace {
struct BadRecord {
    KxState* stateHistory = nullptr;
};
using Row = frame::Rows<BadRecord>;
const frame::Layout<BadRecord> kBadLayout{
    "BadMachine",
    "MainState",
    {Row::composite("MainState", frame::Top, &BadRecord::stateHistory, "Idle"), Row::state("Idle", "MainState")},
    {{"Idle", {0}, nullptr, nullptr, "Missing"}},
};
class BadMachine final : public frame::Machine<BadRecord> {
public:
    BadMachine() : Machine(kBadLayout) {}
};
class BadBehavior final : public frame::Behavior<BadMachine> {
public:
    static constexpr const char* kName = "bad_layout";
    BadBehavior() : Behavior(kName) {}
};
}  // namespace

KX_BEHAVIOR_PLUGIN(BadBehavior)
