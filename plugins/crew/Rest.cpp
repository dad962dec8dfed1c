// The calm states: the rest with its idle choices and its earphone, the lever pull and the
// victory.
#include <new>

#include "CrewKit.h"
#include "GroundProbe.h"
#include "ni/NiPick.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "world/Character.h"

namespace crew {

namespace {
constexpr int kRestSettlePolls = 3;    // contacts before this poll of a rest are ignored
constexpr int kCameraLetGoPoll = 3;    // the rest lets the camera go at this poll
constexpr float kFirstIdleLimit = 10.0f;
constexpr float kIdleLimitRange = 20.0f;
constexpr const char* kCreditsOption = "Credits";
// What the rest pose turns into, by the draw r (from the top band down); below the last
// band the crew member listens to its earphone.
struct IdleBand {
    double from;
    const char* skill;
};
constexpr IdleBand kIdleBands[] = {{0.78, "fidget_b"}, {0.58, "fidget_c"}, {0.37, "fidget_a"}, {0.15, "fidget_d"}};
constexpr const char* kEarphone = "listening_to_earphone";
constexpr int kOnce = 4;  // played once, ending with 19
constexpr int kHeld = 0;  // a pose or a loop
// The resting crew member faces the ladder when its back points against the ladder's +Y.
constexpr double kFacingLadder = -0.707;
// The ground the rest stands on lies less than this below it; a face steeper than this is not
// stood on upright.
constexpr double kRestGroundReach = 20.0;
constexpr double kUprightFace = 0.69;
constexpr float kRestPickLift = 30.0f;

bool isHeavy(const char* type) {
    return sameCodeAnyCase(type, "MK0036") || sameCodeAnyCase(type, "W7199") || sameCodeAnyCase(type, "W7075");
}

void drawIdleLimit(R& r) {
    r.idleTime = 0.0f;
    r.idleLimit = world::randomUnit() * kIdleLimitRange;
}

enum class StandForm { Rest, Lever };

// Sets the crew member onto the surface under it: upright on a face that is level enough;
// the lever form also puts its origin onto the face's plane. The pick's normal is a world
// normal already (the platform's picker reports world normals).
void standOnGround(R& r, KxActor* self, StandForm form) {
    if (!self) return;
    const NiPoint3 feet = worldOf(r.translationNode, self);
    const NiPoint3 origin = form == StandForm::Rest ? feet + NiPoint3::UNIT_Z * kRestPickLift : feet;
    const NiPick::Record* hit = pickBelow(self, origin, downAxis(self), r.groundPick.get(), self->space, true);
    if (!hit) return;
    const NiPoint3 at = self->GetWorldTranslate();
    if (form == StandForm::Rest && !(static_cast<double>((hit->point - at) * NiPoint3::UNIT_Z) < kRestGroundReach)) return;
    NiPoint3 n = hit->normal;
    if (n.Length() <= 1e-6f) n = NiPoint3::ZERO;
    else n.Unitize();
    NiNode* parent = self->GetParent();
    if (!parent) return;
    NiMatrix3 upright;
    if (static_cast<double>(n * NiPoint3::UNIT_Z) > kUprightFace && uprightOn(backAxis(self), n, upright)) {
        self->SetRotate(NiMatrix3::TransposeTimes(parent->GetWorldRotate(), upright));
        if (form == StandForm::Lever) self->Update();
    }
    const NiPoint3 shift = form == StandForm::Lever ? n * ((hit->point - at) * n) : at - feet;
    self->SetTranslate(self->GetTranslate() + intoFrameOf(parent->GetWorldRotate(), shift));
    self->Update();
}
}  // namespace

// ---------------------------------------------------------------- rest
void beginRest(R& r, B* b) {
    KxActor* self = b->getActor();
    r.restTicks = 0;
    r.atRestPose = true;
    r.idleTime = 0.0f;
    world::reseed(self);
    world::randomUnit();  // the first draw after a seed is thrown away
    r.idleLimit = kFirstIdleLimit;
    startSkill(self, r.atRestSkill, "at_rest", kHeld);
    if (r.inMainSpace) standOnGround(r, self, StandForm::Rest);
    r.atRestPose = true;
}

void endRest(R& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    releaseSkill(r.atRestSkill);
    releaseSkill(r.fidgetSkill);
    releaseSkill(r.earphoneSkill);
    r.atRestPose = false;
}

bool idleAnimationDone(R& r, B* b, int code) {
    return code != kx::EV_ACTIVITY_DONE || finished(b, r.fidgetSkill) || finished(b, r.earphoneSkill);
}

void backToRest(R& r, B* b) {
    KxActor* self = b->getActor();
    if (self) self->RemoveAllActivities();
    releaseSkill(r.fidgetSkill);
    releaseSkill(r.earphoneSkill);
    startSkill(self, r.atRestSkill, "at_rest", kHeld);
    r.atRestPose = true;
}

bool solvedWhileResting(R& r, B*, int code) { return code != kx::EV_TIMER || r.puzzleSolved; }

bool restTickGuard(R& r, B* b, int code) {
    if (code != kx::EV_TICK) return true;
    ++r.restTicks;
    return b->getActor() && b->getActor()->space;
}

// After the first ten seconds in the rest pose, and then after random pauses, a fidget or
// the earphone; outside the credits only.
void chooseIdle(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self || !self->space) return;
    if (r.restTicks == kCameraLetGoPoll) cameraLetGo(self);
    if (!r.atRestPose || self->space->IsOption(kCreditsOption)) return;
    r.idleTime += self->space->frameTime;
    if (!(r.idleTime > r.idleLimit)) return;
    r.atRestPose = false;
    self->RemoveAllActivities();
    releaseSkill(r.atRestSkill);
    const double draw = world::randomUnit();
    const IdleBand* band = nullptr;
    for (const IdleBand& candidate : kIdleBands)
        if (draw >= candidate.from) {
            band = &candidate;
            break;
        }
    if (band) {
        startSkill(self, r.fidgetSkill, band->skill, kOnce);
    } else if (!r.earphoneSkill) {
        startSkill(self, r.earphoneSkill, kEarphone, kOnce);
        if (KxEvent* e = new (std::nothrow) KxEvent(kx::EV_LISTEN)) KxActorManager::SendEvent(e);
    }
    drawIdleLimit(r);
}

bool restContactGuard(R& r, B* b, int code) {
    if (code != kx::EV_CONTACT) return true;
    const auto* e = eventAs<KxContactEvent>(b);
    if (!e || r.restTicks < kRestSettlePolls) return false;
    KxActor* other = e->GetActor();
    const char* type = typeOf(other);
    if (!*type) return false;
    if (isHeavy(type)) {
        if (!other->GetDynBody(false)) return false;  // heavy only while it falls
        r.wantedBranch = "ToFlattened";
        return true;
    }
    if (sameCodeAnyCase(type, "W7123")) {
        r.wantedBranch = "ToLandingBad";
        return true;
    }
    return false;
}

// During a run, a ladder it faces takes it up or down.
bool restLadderGuard(R& r, B* b, int code) {
    if (code != kx::EV_CLIMB_LADDER) return true;
    const auto* e = eventAs<KxHitEvent>(b);
    KxActor* self = b->getActor();
    if (!r.goActive || !self || !e || !e->GetObject()) return false;
    const NiPoint3 ladderBack = e->GetObject()->GetWorldRotate() * NiPoint3::UNIT_Y;
    return static_cast<double>(backAxis(self) * ladderBack) < kFacingLadder;
}

// The rest takes Go itself, so it does what MainState's Go does, and starts the camera.
bool restGoGuard(R& r, B* b, int code) {
    if (code != kx::EV_GO) return true;
    r.cameraFollow = true;
    r.goActive = true;
    cameraFollow(b->getActor());
    return true;
}

// During a run a direction tile sets the crew member off along its own facing.
bool restTurnGuard(R& r, B* b, int code) {
    if (code != kx::EV_TURN) return true;
    const auto* e = eventAs<KxHitEvent>(b);
    KxActor* self = b->getActor();
    if (!r.goActive || !self || !e || !e->GetActor()) return false;
    takeTileTurn(r, self, *e);
    return true;
}

void joinListening(R& r, B* b) {
    KxActor* self = b->getActor();
    drawIdleLimit(r);
    r.atRestPose = false;
    stopSkill(self, r.atRestSkill);
    stopSkill(self, r.fidgetSkill);
    startSkill(self, r.earphoneSkill, kEarphone, kOnce);
}

// ---------------------------------------------------------------- lever
void beginLeverPull(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    r.lever = e ? e->GetActor() : nullptr;
    startSkill(b->getActor(), r.leverPullASkill, "lever_pulla", kOnce);
    if (r.inMainSpace) standOnGround(r, b->getActor(), StandForm::Lever);
}

// The first pull activates the lever; after the second the crew member rests at it.
void leverStep(R& r, B* b) {
    KxActor* self = b->getActor();
    if (finished(b, r.leverPullASkill)) {
        stopSkill(self, r.leverPullASkill);
        startSkill(self, r.leverPullBSkill, "lever_pullb", kOnce);
        if (r.lever)
            if (KxEvent* e = new (std::nothrow) KxActorEvent(self, kx::EV_ACTIVATE)) KxEventManager::SendEvent(r.lever, e);
    } else if (finished(b, r.leverPullBSkill)) {
        stopSkill(self, r.leverPullBSkill);
        startSkill(self, r.leverRestSkill, "at_rest", kHeld);
        cameraLetGo(self);
    }
}

void endLeverPull(R& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    releaseSkill(r.leverPullASkill);
    releaseSkill(r.leverPullBSkill);
    releaseSkill(r.leverRestSkill);
}

// ---------------------------------------------------------------- victory
namespace {
constexpr float kVictoryLift = 0.0f, kVictorySweep = 50.0f, kVictoryRadius = 10.0f;
}

void beginVictory(R& r, B* b) {
    startSkill(b->getActor(), r.solvedRestSkill, "at_rest", kHeld);
    cameraZoomOn(b->getActor());
    r.victoryFace = false;
}

// Each poll keeps it on the ground; the first starts the victory, the next shows its face.
bool victoryPoll(R& r, B* b, int code) {
    if (code != kx::EV_TICK) return true;
    KxActor* self = b->getActor();
    if (r.victorySkill && !r.victoryFace) {
        setTextureFrame(r.headLod1, kVictoryFace);
        setTextureFrame(r.headLod2, kVictoryFace);
        r.victoryFace = true;
    }
    const bool inSpace = self && self->space;
    if (inSpace) snapToGround(r, self, kVictoryLift, kVictorySweep, kVictoryRadius);
    return inSpace && !r.victorySkill;
}

void startVictory(R& r, B* b) {
    stopSkill(b->getActor(), r.solvedRestSkill);
    startSkill(b->getActor(), r.victorySkill, "victory", kHeld);
}

void endVictory(R& r, B* b) {
    stopSkill(b->getActor(), r.victorySkill);
    stopSkill(b->getActor(), r.solvedRestSkill);
}

}  // namespace crew
