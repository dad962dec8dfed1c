#pragma once
// The trace hook: every step of event delivery and firing can be observed.
// Costs one pointer test per step while no sink is installed.
#include <cstdint>

#include "rootcore/EventEnum.h"

class KxBehavior;
class KxActor;

enum class KxTraceKind {
    Offered,        // an event reached a machine: machine, code
    Guard,          // a guard was asked: transition, code, result
    Fired,          // a transition fired: transition (from, to), code, kind
    Left,           // a state was left (exit code ran): node
    Entered,        // a node was entered (entry code ran): node
    NoBranch,       // a choice point found no branch of the chosen name: node, name
    Sent,           // an event was queued: from (actor or null), to (actor, "*" or a space), code
    Dropped,        // an event for a removed actor was dropped: code
    RecordAdded,    // addRecord created a record: machine
    RecordRemoved,  // removeRecord freed a record: machine
    Message,        // a platform message: text; the interface and sound recorders use it with
                    // machine "ui" or "sound", from the object, to the operation
    Attribute,      // an attribute was written: name, text of the value
    Skill,          // a skill was started (text "start") or ended ("end"): name, mode
};

struct KxTraceRecord {
    KxTraceKind kind;
    const KxBehavior* behaviour = nullptr;  // the behaviour concerned, if any
    const char* actor = nullptr;            // instance name of the actor concerned
    const char* machine = nullptr;
    const char* from = nullptr;  // source node, sender, or node left
    const char* to = nullptr;    // target node, receiver, or node entered
    const char* text = nullptr;  // branch name, message, value
    EventEnum code = -1;
    int number = 0;  // transition kind, guard answer, skill mode
};

namespace kxtrace {
// Sets of record kinds, one bit a kind.
constexpr std::uint32_t Bit(KxTraceKind k) { return std::uint32_t{1} << static_cast<unsigned>(k); }
constexpr std::uint32_t kAllKinds = ~std::uint32_t{0};
// A machine's steps inside a delivery. A delivery whose steps no installed sink takes reads
// the machine's plan and reports only its firings (and a branch not found).
constexpr std::uint32_t kStepKinds =
    Bit(KxTraceKind::Offered) | Bit(KxTraceKind::Guard) | Bit(KxTraceKind::Left) | Bit(KxTraceKind::Entered);
}  // namespace kxtrace

class KxTraceSink {
public:
    virtual ~KxTraceSink() = default;
    // Called on the thread that drives the behaviours; the texts live only during the call.
    // Only records of the kinds the sink takes reach it.
    virtual void Record(const KxTraceRecord& r) = 0;

    bool Wants(KxTraceKind k) const { return (wants_ & kxtrace::Bit(k)) != 0; }
    std::uint32_t Kinds() const { return wants_; }

protected:
    // The kinds this sink takes (every kind unless it says so); like installing a sink, only
    // between deliveries.
    void SetKinds(std::uint32_t kinds);

private:
    std::uint32_t wants_ = kxtrace::kAllKinds;
};

namespace kxtrace {
extern KxTraceSink* sink;
// The sink while it takes any of the step kinds, else null.
extern KxTraceSink* stepSink;
// Installs a sink (null removes it); answers the previous one.
KxTraceSink* SetSink(KxTraceSink* s);
inline bool On() { return sink != nullptr; }
// Whether a machine's steps are traced: delivery then walks and reports every step.
inline bool Steps() { return stepSink != nullptr; }
inline void Emit(const KxTraceRecord& r) {
    if (sink && sink->Wants(r.kind)) sink->Record(r);
}
}  // namespace kxtrace
