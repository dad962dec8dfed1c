// A plug-in whose poll looks up its record and does nothing more: the cost of an idle actor.
#include "frame/Frame.h"

namespace {
struct IdleRecord {
    int polls = 0;
};
bool countPoll(IdleRecord& r, KxBehavior*, int) {
    ++r.polls;
    return false;
}
using Row = frame::Rows<IdleRecord>;
const frame::Layout<IdleRecord> kIdleLayout{
    "IdleMachine",
    "Idle",
    {Row::state("Idle", frame::Top)},
    {{"Idle", {kx::EV_TICK}, countPoll, nullptr, "Idle", frame::Internal}},
};
class IdleMachine final : public frame::Machine<IdleRecord> {
public:
    IdleMachine() : Machine(kIdleLayout) {}
};
class IdleBehavior final : public frame::Behavior<IdleMachine> {
public:
    static constexpr const char* kName = "idle";
    IdleBehavior() : Behavior(kName) {}
};
}  // namespace

KX_BEHAVIOR_PLUGIN(IdleBehavior)
