// Deliverable w7023: the trampoline. A body that comes down on its net is thrown back up a
// little faster than it fell (the vertical part of its velocity reversed and strengthened),
// at any time, run or not; each bounce shows "light on" for half a second and "on" once.
//
// TrampolineMachine
//   MainState          (history stateHistory)  -- 59: re-entered through NetEntry
//     NetState         -- 53 bounce, 0 light timer, 19 "on" ended: all internal
//     NetEntry         -> NetState
#include <cmath>

#include "TrampolineRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"

namespace {
using namespace kx;
using units::startSkillInto;
using units::stopSkillIn;

using Record = trampoline::TrampolineRecord;

constexpr const char* kNetCenterNode = "DummyNetCenter";
constexpr const char* kNeutralSkill = "neutral";
constexpr const char* kLightOnSkill = "light on";
constexpr const char* kOnSkill = "on";
constexpr int kPlayedOnce = 4;
// A contact counts when its normal (toward the trampoline) points this nearly straight down
// and it lies closer than kNetReach to the net's height.
constexpr float kDownwardNormal = -0.98f;
constexpr float kNetReach = 4.0f;
// The bounce: the vertical part of the velocity is reversed and scaled by 1.07.
constexpr float kBounceFactor = 2.07f;
// A body is bounced while 10 |moveVector / bodyParam|^2 > |velocity|^2.
constexpr float kMoveWeight = 10.0f;
constexpr float kLightOnSeconds = 0.5f;

// ---------------------------------------------------------------- set-up and state code
void initTrampoline(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    r.netCenter = self ? self->GetObjectByName(kNetCenterNode) : nullptr;
    if (self) self->frameworkFlag = 1;
}

void enterNet(Record& r, KxBehavior* b) {
    startSkillInto(b->getActor(), r.neutralActivity, kNeutralSkill, kPlayedOnce);
    r.lightTime = 0.0f;
}
void exitNet(Record& r, KxBehavior* b) { stopSkillIn(b->getActor(), r.neutralActivity); }

// ---------------------------------------------------------------- the bounce
// The actor that touches the net, and its body; null unless the 53 is a contact event from
// an actor that has one.
KxDynBody* touchingBody(KxBehavior* b, const KxContactEvent** contact = nullptr) {
    const auto* e = KxEventCast<KxContactEvent>(b->getEvent());
    if (contact) *contact = e;
    KxActor* a = e ? e->GetActor() : nullptr;
    return a ? a->GetDynBody(false) : nullptr;
}

bool netContactGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_CONTACT) return true;
    const KxContactEvent* e = nullptr;
    if (!touchingBody(b, &e)) return false;
    if (!(e->GetNormal() * NiPoint3::UNIT_Z < kDownwardNormal)) return false;
    if (!r.netCenter) return false;
    return std::fabs((r.netCenter->GetWorldTranslate() - e->GetPoint()) * NiPoint3::UNIT_Z) < kNetReach;
}

// The bounce test 10 |w|^2 > |v|^2 with w = moveVector / bodyParam, multiplied out by
// bodyParam^2 so that a body whose bodyParam is 0 divides by nothing.
bool movesEnoughToBounce(const KxDynBody& body) {
    const float param = body.bodyParam;
    return kMoveWeight * body.moveVector.SqrLength() > body.velocity.SqrLength() * (param * param);
}

void bounceBody(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (KxDynBody* body = touchingBody(b); body && movesEnoughToBounce(*body)) {
        const NiPoint3 v = body->velocity;
        body->SetVelocity(v - NiPoint3::UNIT_Z * (kBounceFactor * (v * NiPoint3::UNIT_Z)));
    }
    stopSkillIn(self, r.neutralActivity);
    startSkillInto(self, r.lightOnActivity, kLightOnSkill, kPlayedOnce);
    startSkillInto(self, r.onActivity, kOnSkill, kPlayedOnce);
}

// "light on" ends after half a second of frame time; "neutral" comes back.
void endLightOn(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!r.lightOnActivity || !self || !self->space) return;
    r.lightTime += self->space->frameTime;
    if (!(r.lightTime > kLightOnSeconds)) return;
    stopSkillIn(self, r.lightOnActivity);
    startSkillInto(self, r.neutralActivity, kNeutralSkill, kPlayedOnce);
    r.lightTime = 0.0f;
}

void dropEndedOn(Record& r, KxBehavior* b) {
    const auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    if (e && r.onActivity && e->GetActivity() == r.onActivity.get()) stopSkillIn(b->getActor(), r.onActivity);
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kTrampolineLayout{
    "TrampolineMachine",
    "NetState",
    {
        //              node          parent       history / initial                  entry     exit
        Row::composite("MainState",   frame::Top,  &Record::stateHistory, "NetState"),
        Row::state    ("NetState",    "MainState",                                    enterNet, exitNet),
        Row::entryPort("NetEntry",    "MainState"),
    },
    {
        // source        triggers             guard            action       target       kind
        {"NetState",     {EV_CONTACT},        netContactGuard, bounceBody,  "NetState",  frame::Internal},
        {"NetState",     {EV_TICK},           nullptr,         endLightOn,  "NetState",  frame::Internal},
        {"NetState",     {EV_ACTIVITY_DONE},  nullptr,         dropEndedOn, "NetState",  frame::Internal},
        {"MainState",    {EV_RESET},          nullptr,         nullptr,     "NetEntry",  frame::Reentry},
        // taken when passed
        {"NetEntry",     {},                  nullptr,         nullptr,     "NetState"},
    },
    initTrampoline,
};
// clang-format on

class TrampolineMachine final : public frame::Machine<Record> {
public:
    TrampolineMachine() : Machine(kTrampolineLayout) {}
};

class TrampolineBehavior final : public frame::Behavior<TrampolineMachine> {
public:
    static constexpr const char* kName = "trampoline";
    TrampolineBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(TrampolineBehavior)
