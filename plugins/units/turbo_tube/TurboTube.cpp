// Deliverable W7184: the turbo tube. During a run it shoots what passes through it out along
// its own -Y axis, 650 a second and 100 up: a crew member that has crossed its centre is
// turned to the tube's axis and told to fly (85); an object with a body gets the velocity.
// Whoever touched it in this timer period or the one before is not launched again, so a
// passage launches once. Something that enters shows "activated" until the timers have summed
// more than 0.75 s of frame time, then "on" again.
//
// TurboTubeMachine
//   MainState          (history stateHistory)  -- 43 go, 59 reset, 24 removal of the tube
//     SetupState       -- first poll: to the set-up choice
//     NoObjectsState   -- the model lacks "DummyTubeCenter"
//     NormalState      -- 39 launch, 56 timer: both internal
//     SetupChoice      "ToNoObjects" -> NoObjectsState, "ToNormal" -> NormalState
//   DormantState       -- after the tube's own removal
#include <algorithm>
#include <new>

#include "TurboTubeRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using Record = turbo_tube::TurboTubeRecord;
using Hits = std::vector<NiPointer<KxActor>>;

constexpr const char* kCenterNode = "DummyTubeCenter";
constexpr float kSphereRadius = 30.0f;
// The launch velocity: along the tube's -Y axis, and up.
constexpr float kLaunchSpeed = 650.0f;
constexpr float kLaunchUp = 100.0f;
constexpr const char* kActivatedSkill = "activated";
constexpr int kActivatedMode = 4;
// "activated" ends once the timers have summed more frame time than this.
constexpr float kActivatedSeconds = 0.75f;
constexpr const char* kToNormal = "ToNormal";

// An object's world -Y axis (the bare axis when its rotation is marked identity).
NiPoint3 worldMinusY(const NiAVObject* o) {
    const NiMatrix3& r = o->GetWorldRotate();
    return r.IsIdentity() ? -NiPoint3::UNIT_Y : r * -NiPoint3::UNIT_Y;
}

bool holds(const Hits& hits, const KxActor* a) {
    return std::any_of(hits.begin(), hits.end(), [a](const NiPointer<KxActor>& h) { return h.get() == a; });
}

void startOn(Record& r, KxActor* self) { units::startSkillInto(self, r.onActivity, units::kOnSkill, units::kOnMode); }

// ---------------------------------------------------------------- set-up
void initTube(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    r.tubeCenterNode = self ? self->GetObjectByName(kCenterNode) : nullptr;
    if (r.tubeCenterNode) self->AddCollSphere(r.tubeCenterNode, kSphereRadius);
    r.previousHits.clear();
    r.currentHits.clear();
    r.running = false;
}

const char* chooseSetup(Record& r, KxBehavior*) { return r.tubeCenterNode ? kToNormal : units::kToNoObjects; }

// ---------------------------------------------------------------- NormalState
void enterNormal(Record& r, KxBehavior* b) { startOn(r, b->getActor()); }

void exitNormal(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.activatedActivity = nullptr;
    r.onActivity = nullptr;
}

bool isRunning(Record& r, KxBehavior*, int code) { return code != EV_SPHERE_HIT || r.running; }

// A crew member is turned to face along the launch and told to fly; a body is given the
// velocity; anything else stays where it is.
void propelActor(KxActor* tube, KxActor* a) {
    if (a == tube || !units::isPropelledObject(a)) return;
    const NiPoint3 along = worldMinusY(tube);
    const NiPoint3 velocity = along * kLaunchSpeed + NiPoint3::UNIT_Z * kLaunchUp;
    if (units::isCrewMember(a)) {
        const NiPoint3 back = -along;
        const NiPoint3 side = back.Cross(NiPoint3::UNIT_Z);
        const NiPoint3& up = NiPoint3::UNIT_Z;
        const NiMatrix3 facing(side.x, back.x, up.x, side.y, back.y, up.y, side.z, back.z, up.z);
        if (NiNode* parent = a->GetParent()) {
            a->SetRotate(NiMatrix3::TransposeTimes(parent->GetWorldRotate(), facing));
            a->Update();
        }
        if (KxEvent* e = new (std::nothrow) KxHitEvent(tube, velocity, nullptr, EV_PROPEL))
            KxEventManager::SendEvent(a, e);
        return;
    }
    if (KxDynBody* body = a->GetDynBody(false)) body->SetVelocity(velocity);
}

void tubeSphereHit(Record& r, KxBehavior* b) {
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* self = b->getActor();
    KxActor* a = e ? e->GetActor() : nullptr;
    if (!self || !a || !r.tubeCenterNode) return;
    const bool crew = units::isCrewMember(a);
    // A crew member is launched only once it has crossed the centre.
    if (crew && (a->GetWorldTranslate() - r.tubeCenterNode->GetWorldTranslate()) * worldMinusY(a) < 0.0f) return;
    if (!holds(r.previousHits, a) && !holds(r.currentHits, a)) propelActor(self, a);
    r.currentHits.emplace_back(a);
    if (r.activatedActivity || !units::isPropelledObject(a)) return;
    units::stopSkillIn(self, r.onActivity);
    units::startSkillInto(self, r.activatedActivity, kActivatedSkill, kActivatedMode);
    r.activatedTime = 0.0f;
}

void tubeTimer(Record& r, KxBehavior* b) {
    r.previousHits.swap(r.currentHits);
    r.currentHits.clear();
    KxActor* self = b->getActor();
    if (!self || !self->space || !r.activatedActivity) return;
    r.activatedTime += self->space->frameTime;
    if (!(r.activatedTime > kActivatedSeconds)) return;
    units::stopSkillIn(self, r.activatedActivity);
    startOn(r, self);
}

// ---------------------------------------------------------------- MainState
void go(Record& r, KxBehavior*) { r.running = true; }

void reset(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    units::stopSkillIn(self, r.activatedActivity);
    r.running = false;
    startOn(r, self);
}

bool tubeRemoved(Record&, KxBehavior* b, int code) {
    return code != EV_ACTOR_REMOVED || (b->getActor() && units::eventActor(b->getEvent()) == b->getActor());
}

void forgetHits(Record& r, KxBehavior*) {
    r.currentHits.clear();
    r.previousHits.clear();
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kTubeLayout{
    "TurboTubeMachine",
    "SetupState",
    {
        //              node              parent       history / initial                   entry        exit
        Row::composite("MainState",       frame::Top,  &Record::stateHistory, "SetupState"),
        Row::state    ("SetupState",      "MainState"),
        Row::state    ("NoObjectsState",  "MainState"),
        Row::state    ("NormalState",     "MainState",                                     enterNormal, exitNormal),
        Row::choice   ("SetupChoice",     "MainState", chooseSetup),
        Row::state    ("DormantState",    frame::Top),
    },
    {
        // source           triggers             guard        action         target            kind
        {"SetupState",      {EV_TICK},           nullptr,     nullptr,       "SetupChoice"},
        {"NormalState",     {EV_SPHERE_HIT},     isRunning,   tubeSphereHit, "NormalState",    frame::Internal},
        {"NormalState",     {EV_TIMER},          nullptr,     tubeTimer,     "NormalState",    frame::Internal},
        {"MainState",       {EV_GO},             nullptr,     go,            "MainState",      frame::Internal},
        {"MainState",       {EV_RESET},          nullptr,     reset,         "MainState",      frame::Internal},
        {"MainState",       {EV_ACTOR_REMOVED},  tubeRemoved, forgetHits,    "DormantState"},
        // taken when passed
        {"SetupChoice",     {},                  nullptr,     nullptr,       "NoObjectsState", frame::External, units::kToNoObjects},
        {"SetupChoice",     {},                  nullptr,     nullptr,       "NormalState",    frame::External, kToNormal},
    },
    initTube,
};
// clang-format on

class TurboTubeMachine final : public frame::Machine<Record> {
public:
    TurboTubeMachine() : Machine(kTubeLayout) {}
};

class TurboTubeBehavior final : public frame::Behavior<TurboTubeMachine> {
public:
    static constexpr const char* kName = "turbo_tube";
    TurboTubeBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(TurboTubeBehavior)
