// Held by one of the villain's characters: a dead end, announced once on the way in. The
// captor's type chooses the held animation; the crew member hangs at the captor's node.
#include "CrewKit.h"

namespace crew {

namespace {
constexpr int kHeld = 0;
constexpr int kOnce = 20;

// The captors by type code (without regard to case), in the order they are tried.
struct Captor {
    const char* type;
    const char* branch;
};
constexpr Captor kCaptors[] = {
    {"H2002", "ToH2002"}, {"H2003", "ToH2003"}, {"H2004", "ToH2004"}, {"H2006", "ToH2006"},
    {"H2007", "ToH2007"}, {"MK0043", "ToMK0043"}, {"H2008", "ToH2008"},
};
constexpr const char* kAnyCaptor = "ToH2002";  // the guard's hold, for any other captor

// Upright in the node's frame, its origin keeping its offset from its "translation" node.
void holdAtCaptorNode(R& r, KxActor* self) {
    self->SetRotate(NiMatrix3(1, 0.0f));
    const NiPoint3 offset = self->GetWorldTranslate() - worldOf(r.translationNode, self);
    self->SetTranslate(intoFrameOf(r.captorNode->GetWorldRotate(), offset));
    self->Update();
}

void placeAtCaptor(R& r, B* b) {
    KxActor* self = b->getActor();
    NiNode* node = NiDynamicCast<NiNode>(r.captorNode);
    if (!self || !r.captor || !node) return;
    r.captor->AttachActor(self, node, true);
    holdAtCaptorNode(r, self);
}

void detachFromCarrier(B* b) {
    KxActor* self = b->getActor();
    if (self && self->attachedTo) self->attachedTo->DetachActor(self);
}

void beginHold(R& r, B* b, Skill& field, const char* skill, int flags = kHeld) {
    startSkill(b->getActor(), field, skill, flags);
    placeAtCaptor(r, b);
}
}  // namespace

void beginCapture(R& r, B* b) {
    r.captor = nullptr;
    r.captorNode = nullptr;
    announceLost(r, b);
}

const char* chooseCaptor(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    r.captorNode = e ? e->GetObject() : nullptr;
    r.captor = e ? e->GetActor() : nullptr;
    if (!r.captor || !r.captorNode) return kAnyCaptor;
    for (const Captor& c : kCaptors)
        if (sameCodeAnyCase(r.captor->GetTypeName(), c.type)) return c.branch;
    return kAnyCaptor;
}

void beginCapturedByGuard(R& r, B* b) { beginHold(r, b, r.guardSkill, "guard"); }
void endCapturedByGuard(R& r, B* b) {
    stopSkill(b->getActor(), r.guardSkill);
    detachFromCarrier(b);
}
void beginCapturedBySentry(R& r, B* b) { beginHold(r, b, r.sentrySkill, "sentry"); }
void endCapturedBySentry(R& r, B* b) {
    stopSkill(b->getActor(), r.sentrySkill);
    detachFromCarrier(b);
}
void beginCapturedByRadiationWorker(R& r, B* b) { beginHold(r, b, r.radiationWorkerSkill, "radiation Worker"); }
void endCapturedByRadiationWorker(R& r, B* b) {
    stopSkill(b->getActor(), r.radiationWorkerSkill);
    detachFromCarrier(b);
}
void beginCapturedByOverallWorker(R& r, B* b) { beginHold(r, b, r.overallWorkerSkill, "overall Worker"); }
void endCapturedByOverallWorker(R& r, B* b) {
    stopSkill(b->getActor(), r.overallWorkerSkill);
    detachFromCarrier(b);
}
// The handcart worker grabs it (played once), then it rides the handcart; it stays on it.
void beginCapturedByHandcartWorker(R& r, B* b) { beginHold(r, b, r.handcartWorkerSkill, "Handcart Worker", kOnce); }
void endCapturedByHandcartWorker(R& r, B* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    releaseSkill(r.handcartWorkerSkill);
    releaseSkill(r.onHandcartSkill);
}
void handcartStep(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self || !finished(b, r.handcartWorkerSkill)) return;
    if (r.captorNode) holdAtCaptorNode(r, self);
    stopSkill(self, r.handcartWorkerSkill);
    startSkill(self, r.onHandcartSkill, "on handcart", kHeld);
}
void beginCapturedByFollower(R& r, B* b) { beginHold(r, b, r.followerSkill, "Follower"); }
void endCapturedByFollower(R& r, B* b) { stopSkill(b->getActor(), r.followerSkill); }
void beginCapturedByShark(R& r, B* b) { beginHold(r, b, r.sharkSkill, "shark"); }
void endCapturedByShark(R& r, B* b) { stopSkill(b->getActor(), r.sharkSkill); }

}  // namespace crew
