// The guards' guards, actions, entry and exit code.
#include <algorithm>
#include <cstring>
#include <new>

#include "GuardRecord.h"
#include "crt/KxRand.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"
#include "world/Character.h"

namespace guard {

namespace {
using namespace kx;

// Only the first four characters are compared, so a type name such as "R441_x" counts as family
// too.
constexpr const char* kCrewFamily = "R441";
constexpr const char* kOrbsKey = "num_orbs";
constexpr int kDefaultOrbs = 1;
// Polls at rest before a grab counts, and the poll on which a missing "num_orbs" is written.
constexpr int kPollsBeforeGrab = 3;
constexpr int kPollWritingOrbs = 2;
// The band of heights (the "translation" node above the crew member's origin) it grabs in.
constexpr float kGrabAbove = -10.0f;
constexpr float kGrabBelow = 40.0f;
// Below this length the level direction is too short to normalise, so turnTowards leaves the
// rotation alone.
constexpr float kLevelEnough = 1e-6f;
// Rest before the first idle variation, up to 30 s (30/32767 per step of rand).
constexpr double kFirstRestScale = 0.0009155552842799158;
// Rest between idle variations: rand() as a value from 0 to 1, times 30 s.
constexpr float kRandUnit = 3.051851e-5f;
constexpr float kRestSpan = 30.0f;
constexpr float kTransformSpeed = 6.0f;
constexpr int kHeld = 0;
constexpr int kOnce = 4;

// Clearing the field matters as much as removing the activity: start adds a skill only while its
// field is null.
void stop(KxActor* self, NiPointer<KxSkill>& field) {
    if (self) self->RemoveActivity(field);
    field = nullptr;
}
// Does nothing while the field is set, so a repeated call never stacks a second activity.
void start(KxActor* self, NiPointer<KxSkill>& field, const char* skill, int flags) {
    if (self && !field) field = self->AddSkill(skill, flags);
}

bool hasOrbCount(const KxActor* self, int& count) { return self && self->GetAttribute(kOrbsKey, count); }

// The guard's local Y axis turns onto the level direction towards it; exactly above the crew
// member there is no such direction and it keeps its rotation.
void turnTowards(KxActor* self, NiNode* parent, const NiPoint3& toGuard) {
    // Takes out the vertical part: (3, 4, 20) becomes (3, 4, 0), of length 5, and then (0.6, 0.8,
    // 0) once unitized.
    NiPoint3 level = toGuard - NiPoint3::UNIT_Z * (toGuard * NiPoint3::UNIT_Z);
    if (level.Length() <= kLevelEnough) return;
    level.Unitize();
    NiMatrix3 m;
    // Y cross Z gives X, so the three columns form a right-handed rotation with Z kept upright.
    m.SetCol(0, level.Cross(NiPoint3::UNIT_Z));
    m.SetCol(1, level);
    m.SetCol(2, NiPoint3::UNIT_Z);
    // m is a world rotation, while SetRotate takes one relative to the parent, so the parent's
    // world rotation is divided out first.
    self->SetRotate(NiMatrix3::TransposeTimes(parent->GetWorldRotate(), m));
    self->Update();
}
}  // namespace

// ---------------------------------------------------------------- set-up
void initGuard(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    r.translationNode = self->GetObjectByName("translation");
    if (r.translationNode) self->AddCollSphere(r.translationNode, kKind.sphereRadius);
    self->frameworkFlag = 1;
    r.heldActor = nullptr;
    r.placeUnitNode = self->GetObjectByName("place_unit_here");
    r.orbCount = 0;
    self->SetAppCulled(false);
    r.crewLost = r.transformed = r.goalReached = false;
}

// ---------------------------------------------------------------- guards
bool isGuardedCrew(const KxActor* a) { return a && std::strncmp(a->GetTypeName(), kCrewFamily, 4) == 0; }

// This guard also does the grab's work: it turns the guard, records the crew member and sends the
// capture. Every refusal must therefore come before turnTowards, or a refused hit would leave the
// guard turned or holding someone.
bool grabGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_SPHERE_HIT) return true;
    // enterAtRest zeroes restPolls, so hits are refused again for the first polls after each
    // return to rest.
    if (r.restPolls < kPollsBeforeGrab || r.goalReached) return false;
    const auto* e = KxEventCast<KxSphereHitEvent>(b->getEvent());
    KxActor* self = b->getActor();
    KxActor* a = e ? e->GetActor() : nullptr;
    if (!self || !r.translationNode || !isGuardedCrew(a)) return false;
    // A crew member is grabbed once per run; guardReset empties the list.
    if (std::find(r.grabbedActors.begin(), r.grabbedActors.end(), a) != r.grabbedActors.end()) return false;
    if (a->GetDynBody(false)) return false;
    // Points from the crew member to the node, so height is positive when the node is higher: node
    // at 50 and crew member at 20 give 30, which passes; crew member at 5 gives 45, which is
    // refused.
    const NiPoint3 toGuard = r.translationNode->GetWorldTranslate() - a->GetWorldTranslate();
    const float height = toGuard * NiPoint3::UNIT_Z;
    if (!(height > kGrabAbove && height < kGrabBelow)) return false;
    NiNode* parent = self->GetParent();
    if (!parent) return false;
    turnTowards(self, parent, toGuard);
    r.heldActor = a;
    r.grabbedActors.push_back(a);
    if (r.placeUnitNode)
        if (KxEvent* capture = new (std::nothrow) KxHitEvent(self, NiPoint3::ZERO, r.placeUnitNode, EV_CAPTURE))
            KxEventManager::SendEvent(a, capture);
    return true;
}

bool fidgetDoneGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_ACTIVITY_DONE) return true;
    const auto* e = KxEventCast<KxActivityEvent>(b->getEvent());
    return e && r.fidgetActivity && e->GetActivity() == r.fidgetActivity;
}

// A refused tick never reaches restPoll, so outside a space neither the polls nor the rest time
// advance.
bool hasSpaceGuard(Record&, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    return b->getActor() && b->getActor()->space;
}

// Back to rest once the crew member hangs here no more; also when it was removed meanwhile.
bool letGoGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    // The null test comes first because forgetRemoved may have cleared heldActor while the guard
    // was still grabbing.
    return !r.heldActor || r.heldActor->attachedTo != b->getActor();
}

// Counts every taken orb, whatever the state.
bool transformGuard(Record& r, KxBehavior* b, int code) {
    if (code != EV_ORB_TAKEN) return true;
    // Counting happens in the guard, not in an action, so an orb counts even when the transition
    // is refused. The match is exact: with "num_orbs" at 2, only the second orb can trigger the
    // transformation.
    ++r.orbCount;
    int wanted = 0;
    return hasOrbCount(b->getActor(), wanted) && r.orbCount == wanted && !r.crewLost && !r.heldActor;
}

bool goalGuard(Record& r, KxBehavior*, int code) {
    if (code != EV_GOAL) return true;
    return !r.crewLost && !r.transformed;
}

// ---------------------------------------------------------------- states
void enterAtRest(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    r.restPolls = 0;
    r.heldActor = nullptr;
    r.resting = true;
    world::reseed(self);
    kxcrt::rand();  // the first draw is thrown away: the second counts
    // A draw of 16384 gives a wait of about 15 s.
    r.restWait = static_cast<float>(kxcrt::rand() * kFirstRestScale);
    start(self, r.restActivity, "at_rest", kHeld);
    r.restTimer = 0.0f;
}

// Both fields are cleared because start would otherwise skip "at_rest" on the next entry.
void exitAtRest(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.restActivity = nullptr;
    r.fidgetActivity = nullptr;
}

void enterGrabbing(Record& r, KxBehavior* b) { start(b->getActor(), r.grabbingActivity, "grabbing", kHeld); }
void exitGrabbing(Record& r, KxBehavior* b) { stop(b->getActor(), r.grabbingActivity); }

void enterTransform(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    start(self, r.transformActivity, "transform", kOnce);
    if (r.transformActivity) r.transformActivity->skillFactor = kTransformSpeed;
    self->SetSubTreeBVsEnabled(false);
}

// Undoes hideTransformed as well as enterTransform, so the guard is visible, collidable and
// shadowed again whether or not "transform" had finished.
void exitTransform(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    stop(self, r.transformActivity);
    if (!self) return;
    self->SetAppCulled(false);
    self->SetSubTreeBVsEnabled(true);
    if (self->space) self->space->SetActorShadow(self, true);
}

// ---------------------------------------------------------------- actions
void fidgetOver(Record& r, KxBehavior* b) {
    // restPoll removed the rest activity and already chose the next wait, so only the skill and
    // the resting flag need restoring.
    KxActor* self = b->getActor();
    stop(self, r.fidgetActivity);
    start(self, r.restActivity, "at_rest", kHeld);
    r.resting = true;
}

void restPoll(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    int orbs = 0;
    // The increment sits first in the condition so that every poll counts. Equality makes the
    // default get written at most once per rest, one poll before grabs begin to count.
    if (++r.restPolls == kPollWritingOrbs && self && !hasOrbCount(self, orbs))
        self->SetAttribute(kOrbsKey, kDefaultOrbs, true);
    // While the idle variation plays, polls still count but the rest timer stands still.
    if (!r.resting || !self || !self->space) return;
    r.restTimer += self->space->frameTime;
    if (!(r.restTimer > r.restWait)) return;
    r.resting = false;
    stop(self, r.restActivity);
    start(self, r.fidgetActivity, kKind.idleSkill, kOnce);
    r.restTimer = 0.0f;
    // Drawn now for the rest that follows the variation; a draw of 8192 gives about 7.5 s.
    r.restWait = static_cast<float>(kxcrt::rand()) * kRandUnit * kRestSpan;
}

void hideTransformed(Record&, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (self->space) self->space->SetActorShadow(self, false);
    self->SetAppCulled(true);
}

void markTransformed(Record& r, KxBehavior*) { r.transformed = true; }
void noteCrewLost(Record& r, KxBehavior*) { r.crewLost = true; }
void noteGoal(Record& r, KxBehavior*) { r.goalReached = true; }

// Runs from any state under MainState and leads through ResetPort to AtRestState, whose entry code
// restarts the polls and timer.
void guardReset(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    self->SetAnimTime(0.0f);
    self->Update();
    r.grabbedActors.clear();
    // Must happen while heldActor is still known, since enterAtRest clears it.
    if (r.heldActor) self->DetachActor(r.heldActor);
    r.orbCount = 0;
    self->SetAppCulled(false);
    self->SetSubTreeBVsEnabled(true);
    r.crewLost = r.transformed = r.goalReached = false;
}

// Pointers are only compared here, never followed. Clearing heldActor also lets letGoGuard send a
// grabbing guard back to rest on its next tick.
void forgetRemoved(Record& r, KxBehavior* b) {
    KxActor* gone = units::eventActor(b->getEvent());
    if (!gone) return;
    if (r.heldActor == gone) r.heldActor = nullptr;
    r.grabbedActors.erase(std::remove(r.grabbedActors.begin(), r.grabbedActors.end(), gone), r.grabbedActors.end());
}

}  // namespace guard
