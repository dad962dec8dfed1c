// The wall turn (the turn itself is the work of the "wallturn" animation) and being carried.
#include "CrewKit.h"
#include "stagecore/KxSpace.h"

namespace crew {

namespace {
constexpr int kOnce = 20;
constexpr float kTurnFactor = 2.0f;
constexpr int kCameraLetGoPoll = 3;
constexpr float kTurnLift = 20.0f, kTurnSweep = 70.0f, kTurnRadius = 4.0f;
// After the turn: something this close ahead stops the step; so does no ground within the
// drop below a point further ahead.
constexpr float kClearAhead = 15.0f, kClearRadius = 2.0f;
constexpr float kStepAhead = 25.0f, kStepDrop = 35.0f, kStepRadius = 7.0f;
}  // namespace

void beginWallTurn(R& r, B* b) {
    startSkill(b->getActor(), r.wallTurnSkill, "wallturn", kOnce);
    if (r.wallTurnSkill) r.wallTurnSkill->skillFactor = kTurnFactor;
    r.wallTurnTicks = 0;
}

void wallTurnPoll(R& r, B* b) {
    KxActor* self = b->getActor();
    if (++r.wallTurnTicks == kCameraLetGoPoll) cameraLetGo(self);
    if (self && self->space) snapToGround(r, self, kTurnLift, kTurnSweep, kTurnRadius);
}

// At the end of the turn: a step ahead when the way is clear and has ground, then on. During
// a run it runs on (it would otherwise rest at the wall for the rest of the run).
bool wallTurnDone(R& r, B* b, int code) {
    if (code != kx::EV_ACTIVITY_DONE) return true;
    r.wantedBranch = r.puzzleSolved ? "ToSolved" : r.goActive ? "ToRun" : "ToRestChoice";
    if (!r.wallTurnSkill || finishedActivity(b) != r.wallTurnSkill.get()) return true;
    KxActor* self = b->getActor();
    stopSkill(self, r.wallTurnSkill);
    if (self && self->space && r.hipsNode) {
        const NiPoint3 hips = r.hipsNode->GetWorldTranslate();
        const NiPoint3 forward = forwardAxis(self);
        SegmentHit hit;
        if (segmentTest(self, hips, hips + forward * kClearAhead, kClearRadius, hit)) return true;
        const NiPoint3 ahead = hips + forward * kStepAhead;
        if (!segmentTest(self, ahead, ahead - NiPoint3::UNIT_Z * kStepDrop, kStepRadius, hit)) return true;
    }
    startSkill(self, r.wallStepSkill, "wallstep", kOnce);
    return false;
}

void endWallTurn(R& r, B* b) {
    r.onFeet = false;
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    releaseSkill(r.wallTurnSkill);
    releaseSkill(r.wallStepSkill);
    r.puzzleSolved = false;
}

// ---------------------------------------------------------------- carried
void beginCarried(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    r.carryTime = 0.0f;
    r.carryDuration = e ? e->GetPoint() * NiPoint3::UNIT_X : 0.0f;
    r.carrierNode = e ? e->GetObject() : nullptr;
}

bool carryTimeGuard(R& r, B* b, int code) {
    if (code != kx::EV_TICK) return true;
    KxActor* self = b->getActor();
    if (!self || !self->space) return false;
    r.carryTime += self->space->frameTime;
    return r.carryTime > r.carryDuration;
}

// Set down at the carrier's node, facing along the node's +Y.
void dropFromCarrier(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self || !r.carrierNode || !self->GetParent()) return;
    putFeetAt(self, r.translationNode, r.carrierNode->GetWorldTranslate());
    setWorldRotation(self, r.carrierNode->GetWorldRotate() * NiMatrix3(5, NI_PI));
}

}  // namespace crew
