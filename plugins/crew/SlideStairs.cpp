// Two ways another actor carries the running crew member along: a slide, and the villain's
// stairs (six alternating steps down or up).
#include <algorithm>

#include "CrewKit.h"
#include "stagecore/KxSpace.h"

namespace crew {

namespace {
constexpr int kSlideFlags = 22;
constexpr int kOffSlideFlags = 20;
constexpr int kStepFlags = 22;
constexpr int kStairSteps = 6;
// The slide looks this far ahead and down for a steep actor to tumble over.
constexpr float kSlideAhead = 30.0f, kSlideDrop = 30.0f, kSlideRadius = 9.0f;
constexpr double kFlatFace = 0.95;
// Tumbling off: along the face, up and sideways.
constexpr float kTumbleAlong = 80.0f, kTumbleUp = 30.0f, kTumbleSide = 75.0f;
// At the end of the slide: ground this close below the feet is flat ground to step off on.
constexpr float kSlideEndDrop = 8.0f, kSlideEndRadius = 10.0f;
constexpr float kSlideEndPush = 30.0f;
// A stair node this high is walked down from.
constexpr double kStairsTop = 25.0;

// Takes the crew member onto node of carrier, upright in the node's frame.
void hangAt(KxActor* self, KxActor* carrier, NiAVObject* node) {
    NiNode* at = NiDynamicCast<NiNode>(node);
    if (!self || !carrier || !at) return;
    carrier->AttachActor(self, at, true);
    self->SetTranslate(NiPoint3::ZERO);
    self->SetRotate(NiMatrix3(1, 0.0f));
    self->Update();
}
}  // namespace

// ---------------------------------------------------------------- slide
void beginSlide(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    KxActor* self = b->getActor();
    r.slider = e ? e->GetActor() : nullptr;
    if (self && self->GetParent() && e) hangAt(self, r.slider, e->GetObject());
    if (self && r.slider) self->IgnoreCollWith(r.slider, true);
    startSkill(self, r.slidingSkill, "sliding", kSlideFlags);
}

void endSlide(R& r, B* b) {
    KxActor* self = b->getActor();
    if (self && r.slider) {
        self->IgnoreCollWith(r.slider, false);
        r.slider->DetachActor(self);
    }
    if (self) self->RemoveAllActivities();
    releaseSkill(r.slidingSkill);
    releaseSkill(r.offSlideSkill);
}

// Running into a steep actor ahead makes it tumble off.
bool slidePoll(R& r, B* b, int code) {
    if (code != kx::EV_TICK) return true;
    KxActor* self = b->getActor();
    if (!r.hipsNode || !r.translationNode || !self || !self->space) return false;
    const NiPoint3 hips = r.hipsNode->GetWorldTranslate();
    SegmentHit hit;
    if (!segmentTest(self, hips, hips - NiPoint3::UNIT_Z * kSlideDrop + forwardAxis(self) * kSlideAhead, kSlideRadius,
                     hit))
        return false;
    if (!hit.actor || hit.actor == r.slider || !(static_cast<double>(hit.normal * NiPoint3::UNIT_Z) < kFlatFace))
        return false;
    const char* type = hit.actor->GetTypeName();
    if (*type && (sameCodeAnyCase(type, "W7177") || sameCodeAnyCase(type, "W7179"))) return false;
    r.wantedBranch = "ToFallingChoice";
    r.launchStyle = "falling_flailing";
    r.launchVector = hit.normal * kTumbleAlong + NiPoint3::UNIT_Z * kTumbleUp +
                     self->GetWorldRotate() * (NiPoint3::UNIT_X * kTumbleSide);
    return true;
}

// At the slide's end it drops off an open or steep end, or steps off onto flat ground and
// runs on when that step ends.
bool slideDone(R& r, B* b, int code) {
    if (code != kx::EV_ACTIVITY_DONE) return true;
    KxActor* self = b->getActor();
    if (!finished(b, r.slidingSkill)) {
        r.wantedBranch = "ToRun";
        return true;
    }
    stopSkill(self, r.slidingSkill);
    if (self && self->space && r.hipsNode) {
        // The probe runs from the hips down until its sphere reaches kSlideEndDrop below the
        // feet, wherever the model's hips stand.
        const NiPoint3 hips = r.hipsNode->GetWorldTranslate();
        const float hipsHeight = (hips - self->GetWorldTranslate()) * NiPoint3::UNIT_Z;
        const float reach = std::max(hipsHeight + kSlideEndDrop - kSlideEndRadius, kSlideEndDrop);
        SegmentHit ground;
        const bool found = segmentTest(self, hips, hips - NiPoint3::UNIT_Z * reach, kSlideEndRadius, ground);
        if (!found || static_cast<double>(ground.normal * NiPoint3::UNIT_Z) < kFlatFace) {
            r.wantedBranch = "ToFallingChoice";
            r.launchStyle = "off slide fall";
            r.launchVector = forwardAxis(self) * kSlideEndPush;
            return true;
        }
    }
    startSkill(self, r.offSlideSkill, "off slide", kOffSlideFlags);
    return false;
}

// ---------------------------------------------------------------- stairs
void enterStairs(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    KxActor* self = b->getActor();
    r.stairsActor = e ? e->GetActor() : nullptr;
    r.stairsNode = e ? e->GetObject() : nullptr;
    r.stairsSteps = kStairSteps;
    if (self && r.stairsActor) self->IgnoreCollWith(r.stairsActor, true);
    r.stairsStepCount = 0;
}

void leaveStairs(R& r, B* b) {
    if (KxActor* self = b->getActor(); self && r.stairsActor) self->IgnoreCollWith(r.stairsActor, false);
}

// Other stairs that would take it take it over; the same stairs never do.
bool nextStairsGuard(R& r, B* b, int code) {
    if (code != kx::EV_CLIMB_STAIRS) return true;
    const auto* e = eventAs<KxHitEvent>(b);
    if (!e || e->GetActor() == r.stairsActor) return false;
    return e->GetPoint() * NiPoint3::UNIT_X != 0.0f;
}

const char* chooseStairs(R&, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    if (!e || !e->GetObject()) return "ToStairsDown";
    return static_cast<double>(e->GetObject()->GetTranslate().z) >= kStairsTop ? "ToStairsDown" : "ToStairsUp";
}

namespace {
struct StepKind {
    Skill R::*field;
    const char* first;  // the first step and every even one
    const char* odd;
};
constexpr StepKind kDown{&R::stairsDownSkill, "stepdownr2l", "stepdownl2r"};
constexpr StepKind kUp{&R::stairsUpSkill, "stepupr2l", "stepupl2r"};

void beginStep(R& r, B* b, const StepKind& kind) {
    KxActor* self = b->getActor();
    startSkill(self, r.*kind.field, kind.first, kStepFlags);
    if (r.stairsActor && r.stairsNode) hangAt(self, r.stairsActor, r.stairsNode);
}

void endStep(R& r, B* b, const StepKind& kind) {
    KxActor* self = b->getActor();
    stopSkill(self, r.*kind.field);
    if (self && r.stairsActor) r.stairsActor->DetachActor(self);
}

// Every end of a step starts the next, the feet alternating, until the sixth ends.
bool stepDone(R& r, B* b, int code, const StepKind& kind) {
    if (code != kx::EV_ACTIVITY_DONE) return true;
    KxActor* self = b->getActor();
    ++r.stairsStepCount;
    if (r.stairsStepCount < r.stairsSteps) {
        stopSkill(self, r.*kind.field);
        startSkill(self, r.*kind.field, r.stairsStepCount % 2 == 1 ? kind.odd : kind.first, kStepFlags);
    }
    return r.stairsStepCount == r.stairsSteps;
}
}  // namespace

void beginStepDown(R& r, B* b) { beginStep(r, b, kDown); }
void endStepDown(R& r, B* b) { endStep(r, b, kDown); }
bool stepDownDone(R& r, B* b, int code) { return stepDone(r, b, code, kDown); }
void beginStepUp(R& r, B* b) { beginStep(r, b, kUp); }
void endStepUp(R& r, B* b) { endStep(r, b, kUp); }
bool stepUpDone(R& r, B* b, int code) { return stepDone(r, b, code, kUp); }

}  // namespace crew
