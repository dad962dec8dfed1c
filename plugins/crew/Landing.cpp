// After a fall or a knock: the good landing that runs on, and the two dead ends (a bad
// landing, flattened) that announce the loss and leave the crew member seated.
#include <cmath>
#include <string>
#include <utility>

#include "CrewKit.h"
#include "ni/NiPick.h"
#include "stagecore/KxSpace.h"

namespace crew {

namespace {
constexpr float kLandingFactor = 1.5f;
// A node further above the ground than this is left where it is.
constexpr float kSnapReach = 20.0f;
// The landing's sweep for the ground: from this far above the hips, this long, this wide.
constexpr float kLandingLift = 20.0f, kLandingSweep = 70.0f, kLandingRadius = 15.0f;

// The box behind a good landing in which a waiting levitator throws the crew member again.
constexpr double kLevitatorSide = 18.0;
constexpr double kLevitatorReach = 25.0;

bool isActivity(B* b, const Skill& field) {
    const auto* e = eventAs<KxActivityEvent>(b);
    return e && field && e->GetActivity() == field.get();
}

void knockDown(R& r, B* b, Skill& first, const char* name) {
    startSkill(b->getActor(), first, name, 4);
    announceLost(r, b);
}

void sitDown(B* b, Skill& first, Skill& seated) {
    stopSkill(b->getActor(), first);
    startSkill(b->getActor(), seated, "seated_at_rest", 0);
}

void endKnockDown(B* b, Skill& first, Skill& seated) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    releaseSkill(first);
    releaseSkill(seated);
}
}  // namespace

void snapToGround(R& r, KxActor* self, float lift, float length, float radius) {
    if (!self || !self->space || !r.hipsNode || !r.translationNode) return;
    const NiPoint3 hips = r.hipsNode->GetWorldTranslate();
    const NiPoint3 start = hips + NiPoint3::UNIT_Z * lift;
    const NiPoint3 end = start - NiPoint3::UNIT_Z * length;
    float fraction;
    NiPoint3 normal, point;
    KxActor* hitActor;
    if (!self->space->CollideSegment(start, end, radius, fraction, normal, point, hitActor, self)) return;
    const NiPoint3 hipsAbove = intoFrameOf(self->GetWorldRotate(), hips - r.translationNode->GetWorldTranslate());
    const float above = (hips - point) * NiPoint3::UNIT_Z - hipsAbove.z;
    NiNode* parent = self->GetParent();
    if (parent && above < kSnapReach)
        self->SetTranslate(self->GetTranslate() + intoFrameOf(parent->GetWorldRotate(), NiPoint3::UNIT_Z * -above));
    self->Update();
}

void beginGoodLanding(R& r, B* b) {
    if (!r.landingGoodSkill) {
        startSkill(b->getActor(), r.landingGoodSkill, "landing_good", 4);
        if (r.landingGoodSkill) r.landingGoodSkill->skillFactor = kLandingFactor;
    }
    r.onFeet = true;
}

bool hasSpace(R&, B* b, int) { return b->getActor() && b->getActor()->space; }

void keepOnGroundAfterLanding(R& r, B* b) {
    snapToGround(r, b->getActor(), kLandingLift, kLandingSweep, kLandingRadius);
}

// Runs on, unless a levitator that propelled the crew member during its fall lies just
// behind and below it: then it is thrown again.
void endGoodLanding(R& r, B* b) {
    KxActor* self = b->getActor();
    stopSkill(self, r.landingGoodSkill);
    if (r.groundPick && self && self->space) r.groundPick->SetTarget(self->space);
    r.wantedBranch = "ToRun";
    // A style a levitator left during the fall is for this throw only: it never outlives it.
    const std::string style = std::move(r.launchStyle);
    r.launchStyle.clear();
    if (!self || !r.levitator || style.empty()) {
        r.levitator = nullptr;
        return;
    }
    const NiPoint3 d = self->GetWorldTranslate() - r.levitator->GetWorldTranslate();
    const double k = d * forwardAxis(self);
    const double side = intoFrameOf(self->GetWorldRotate(), d).x;
    if (std::fabs(side) < kLevitatorSide && static_cast<double>(d * NiPoint3::UNIT_Z) > 0.0 && k < kLevitatorReach &&
        k > 0.0) {
        r.wantedBranch = "ToFallingChoice";
        r.launchStyle = style;
    }
    r.levitator = nullptr;
}

void beginBadLanding(R& r, B* b) {
    r.launchStyle.clear();  // a levitator's throw is not taken up from a bad landing
    r.levitator = nullptr;
    knockDown(r, b, r.landingBadSkill, "landing_bad");
}
void endBadLanding(R& r, B* b) { endKnockDown(b, r.landingBadSkill, r.landingBadSeatedSkill); }
bool badLandingDone(R& r, B* b, int code) { return code != kx::EV_ACTIVITY_DONE || isActivity(b, r.landingBadSkill); }
void sitDownAfterBadLanding(R& r, B* b) { sitDown(b, r.landingBadSkill, r.landingBadSeatedSkill); }

void beginFlattened(R& r, B* b) { knockDown(r, b, r.flattenedSkill, "flattened"); }
void endFlattened(R& r, B* b) { endKnockDown(b, r.flattenedSkill, r.flattenedSeatedSkill); }
void sitDownAfterFlattened(R& r, B* b) {
    if (isActivity(b, r.flattenedSkill)) sitDown(b, r.flattenedSkill, r.flattenedSeatedSkill);
}

}  // namespace crew
