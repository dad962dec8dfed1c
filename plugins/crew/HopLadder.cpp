// The hop off an edge (its take-off; the flight is the fall) and the villain ladder.
#include "CrewKit.h"
#include "ni/NiPick.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxSpace.h"

namespace crew {

namespace {
constexpr int kOnce = 4;
constexpr int kClimbFlags = 22;
// While "hop_a" plays the crew member is held on ground found below the take-off point.
constexpr float kHopSweep = 50.0f, kHopRadius = 15.0f;
constexpr float kHopReach = 20.0f;
// A ladder touched at a node this high is climbed down.
constexpr double kLadderTop = 35.0;
// A turbo tube touching this low, from a face that does not point down, lets the climb go on.
constexpr double kLowOnTube = 15.0, kFaceDown = -0.1;
}  // namespace

// Upright with its heading kept, then "hop_a"; the fall that follows plays "hop_b".
void beginHop(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    NiMatrix3 upright;
    if (self->GetParent() && uprightOn(backAxis(self), NiPoint3::UNIT_Z, upright)) setWorldRotation(self, upright);
    startSkill(self, r.hopSkill, "hop_a", kOnce);
    r.launchStyle = "hop_b";
    if (r.hipsNode) r.hopStart = r.hipsNode->GetWorldTranslate();
}

void endHop(R& r, B* b) {
    KxActor* self = b->getActor();
    stopSkill(self, r.hopSkill);
    if (r.groundPick && self && self->space) r.groundPick->SetTarget(self->space);
}

void hopPoll(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self || !r.hipsNode || !r.translationNode) return;
    SegmentHit ground;
    if (!segmentTest(self, r.hopStart, r.hopStart - NiPoint3::UNIT_Z * kHopSweep, kHopRadius, ground)) return;
    const NiPoint3 hips = r.hipsNode->GetWorldTranslate();
    const NiPoint3 hipsAbove = intoFrameOf(self->GetWorldRotate(), hips - r.translationNode->GetWorldTranslate());
    const float above = (hips - ground.point) * NiPoint3::UNIT_Z - hipsAbove.z;
    NiNode* parent = self->GetParent();
    if (parent && above < kHopReach)
        self->SetTranslate(self->GetTranslate() + intoFrameOf(parent->GetWorldRotate(), NiPoint3::UNIT_Z * -above));
    self->Update();
}

// ---------------------------------------------------------------- ladder
void enterLadder(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    KxActor* self = b->getActor();
    r.ladderActor = e ? e->GetActor() : nullptr;
    r.ladderNode = e ? e->GetObject() : nullptr;
    if (!self) return;
    if (r.ladderActor) self->IgnoreCollWith(r.ladderActor, true);
    restartAnimations(self);
    self->Update();
}

void leaveLadder(R& r, B* b) {
    if (KxActor* self = b->getActor(); self && r.ladderActor) self->IgnoreCollWith(r.ladderActor, false);
}

// Down from a node high on the ladder, else up. Without a node there is no height to read:
// up, from where the crew member stands.
const char* chooseLadder(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    r.ladderActor = e ? e->GetActor() : nullptr;
    if (r.ladderNode && static_cast<double>(r.ladderNode->GetTranslate().z) >= kLadderTop) return "ToDown";
    return "ToUp";
}

namespace {
// The "translation" node comes onto the ladder node; the rotation is kept.
void beginClimb(R& r, B* b, const char* skill, Skill& field) {
    KxActor* self = b->getActor();
    startSkill(self, field, skill, kClimbFlags);
    if (self && self->GetParent() && r.ladderNode) putFeetAt(self, r.translationNode, r.ladderNode->GetWorldTranslate());
}

// Another actor touching the climber ends the climb, except the ladder itself and what
// stands on or rides along a ladder's foot. The stopped climb's 19 leaves the ladder.
void climbContact(R& r, B* b, Skill& field) {
    const auto* e = eventAs<KxContactEvent>(b);
    KxActor* other = e ? e->GetActor() : nullptr;
    if (!r.hipsNode || !other || !r.ladderActor || other == r.ladderActor) return;
    const char* type = other->GetTypeName();
    if (type[0] == 'P') return;
    if (sameCode(type, "W7016") || sameCode(type, "W7179") || sameCode(type, "W7177")) return;
    if (sameCode(type, "W7184") &&
        static_cast<double>((e->GetPoint() - other->GetWorldTranslate()) * NiPoint3::UNIT_Z) < kLowOnTube &&
        static_cast<double>(e->GetNormal() * NiPoint3::UNIT_Z) > kFaceDown)
        return;
    stopSkill(b->getActor(), field);
}
}  // namespace

void beginClimbDown(R& r, B* b) { beginClimb(r, b, "ladder_down", r.ladderDownSkill); }
void endClimbDown(R& r, B* b) { stopSkill(b->getActor(), r.ladderDownSkill); }
void beginClimbUp(R& r, B* b) { beginClimb(r, b, "ladder_up", r.ladderUpSkill); }
void endClimbUp(R& r, B* b) { stopSkill(b->getActor(), r.ladderUpSkill); }
void climbContactDown(R& r, B* b) { climbContact(r, b, r.ladderDownSkill); }
void climbContactUp(R& r, B* b) { climbContact(r, b, r.ladderUpSkill); }

}  // namespace crew
