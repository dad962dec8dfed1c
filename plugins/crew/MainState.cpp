// MainState: what may reach a crew member in any state (boarding, propelling, dismount,
// capture, push, Go, the goal, reset, removal, load and placement), and the main choice.
#include <algorithm>

#include "CrewKit.h"
#include "GroundProbe.h"
#include "gadgetcore/KxRopeLogic.h"
#include "ni/NiPick.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace crew {

namespace {
constexpr const char* kTurboTube = "W7184";
constexpr const char* kLevitator = "W7177";
constexpr const char* kTeeter = "W7027";
constexpr const char* kRopeTeeter = "W7206";
// The teeter propels what landed on its rising end with its launch taken this many times.
constexpr float kTeeterPropelFactor = 360.0f;
constexpr const char* kRopeCrew = "R4416";  // the crew member that carries a rope end
constexpr const char* kRopeEndNode = "RopeConn1";
constexpr const char* kMainSpace = "MainSpace";

bool hasBody(KxActor* self) { return self->GetDynBody(false) != nullptr; }
}  // namespace

// A levitator's propel also sets the crew member level with it along its forward axis; one
// that comes during a fall is only remembered for the landing.
bool propelGuard(R& r, B* b, int code) {
    if (code != kx::EV_PROPEL) return true;
    KxActor* self = b->getActor();
    const auto* e = eventAs<KxHitEvent>(b);
    if (!self || !e || !r.goActive || r.crewLost) return false;
    KxActor* sender = e->GetActor();
    if (!sender || !sameCodeAnyCase(sender->GetTypeName(), kLevitator)) return true;
    r.levitator = sender;
    const NiPoint3 forward = forwardAxis(self);
    const float k = forward * (self->GetWorldTranslate() - sender->GetWorldTranslate());
    r.launchVector = e->GetPoint();
    r.launchStyle = "flip";
    if (hasBody(self)) return false;
    r.levitator = nullptr;
    NiNode* parent = self->GetParent();
    if (!parent) return true;
    self->SetTranslate(self->GetTranslate() - intoFrameOf(parent->GetWorldRotate(), forward * k));
    self->Update();
    return true;
}

// A teeter's propel is its launch taken 360 times over; the crew member takes it as the
// teeter's throw of a rider (on a velocity's scale), not as a velocity of its own.
void propelAction(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    if (!e) return;
    KxActor* sender = e->GetActor();
    if (sender && sameCodeAnyCase(sender->GetTypeName(), kTurboTube)) r.launchStyle = "turbo";
    const bool teeter = sender && (sameCodeAnyCase(sender->GetTypeName(), kTeeter) ||
                                   sameCodeAnyCase(sender->GetTypeName(), kRopeTeeter));
    r.launchVector = teeter ? teeterThrow(e->GetPoint() * (1.0f / kTeeterPropelFactor)) : e->GetPoint();
    r.wantedBranch = "ToFallingChoice";
}

// A dismount is refused during a run.
bool noRunOn(R& r, B*, int code) { return code != kx::EV_DISMOUNT || !r.goActive; }

void wantRest(R& r, B*) { r.wantedBranch = "ToRestChoice"; }

// A capture counts only during a run and never in the air.
bool capturable(R& r, B* b, int code) {
    if (code != kx::EV_CAPTURE) return true;
    return r.goActive && b->getActor() && !hasBody(b->getActor());
}

void wantBaddie(R& r, B*) { r.wantedBranch = "ToBaddie"; }

bool pushGuard(R& r, B* b, int code) {
    if (code != kx::EV_PUSH) return true;
    KxActor* self = b->getActor();
    return (r.onFeet || r.atRestPose) && r.goActive && self && !hasBody(self) && !r.crewLost && !r.puzzleSolved;
}

// A push turns the crew member round and sends it running.
void pushAction(R& r, B* b) {
    if (KxActor* self = b->getActor()) {
        self->SetRotate(NiMatrix3(5, NI_PI) * self->GetRotate());
        self->Update();
    }
    r.wantedBranch = "ToRun";
}

void goAction(R& r, B*) {
    r.goActive = true;
    r.cameraFollow = true;
}

void goalAction(R& r, B*) { r.puzzleSolved = true; }

void resetAction(R& r, B* b) {
    KxActor* self = b->getActor();
    // Leaving the lever keeps it at the grip; Stop lets it go, so that it is put back where
    // it stood before Go.
    if (self && r.lever && self->attachedTo == r.lever) r.lever->DetachActor(self);
    r.lever = nullptr;
    r.launchStyle.clear();
    r.goActive = r.crewLost = r.onFeet = r.atRestPose = r.puzzleSolved = false;
    if (self && sameCode(self->GetTypeName(), kRopeCrew)) self->SetAttribute(KxRopeLogic::END_NAME, kRopeEndNode, true);
    r.bumpedActors.clear();
    r.turnSenders.clear();
    r.wantedBranch = "ToRestChoice";
    cameraLetGo(self);
    setTextureFrame(r.headLod1, kNormalFace);
    setTextureFrame(r.headLod2, kNormalFace);
}

bool ownRemoval(R&, B* b, int code) {
    if (code != kx::EV_ACTOR_REMOVED) return true;
    const auto* e = eventAs<KxActorNoticeEvent>(b);
    return e && e->GetActor() && e->GetActor() == b->getActor();
}

void removalAction(R& r, B* b) {
    cameraLetGo(b->getActor());
    r.bumpedActors.clear();
    r.turnSenders.clear();
    r.groundPick.reset();
}

// The record's pointers to other actors are not counted: an actor that goes is forgotten
// wherever the record names it, so that nothing is sent to it or read from it. The nodes an
// event named are counted, since a node can leave its actor while the actor stays; a node of
// the actor that goes, and one that has left the scene, is let go of then.
void forgetRemoved(R& r, B* b) {
    const auto* e = eventAs<KxActorNoticeEvent>(b);
    KxActor* gone = e ? e->GetActor() : nullptr;
    if (!gone || gone == b->getActor()) return;
    for (KxActor** a : {&r.levitator, &r.fallFromActor, &r.captor, &r.ridden, &r.lever, &r.ladderActor, &r.slider,
                        &r.stairsActor})
        if (*a == gone) *a = nullptr;
    for (NiPointer<NiAVObject>* n : {&r.captorNode, &r.ladderNode, &r.stairsNode, &r.carrierNode})
        if (*n && (!(*n)->GetParent() || isWithin(*n, gone))) *n = nullptr;
    for (ActorList* list : {&r.bumpedActors, &r.turnSenders}) std::erase(*list, gone);
}

void spaceLoadedAction(R& r, B*) { r.spaceLoaded = true; }

// The crew member's own placement: the picker aims at its space, and whether that space
// lies under the main space is noted.
void placedAction(R& r, B* b) {
    const auto* e = eventAs<KxActorNoticeEvent>(b);
    KxActor* self = b->getActor();
    if (!e || !self || e->GetActor() != self) return;
    r.inMainSpace = false;
    if (!r.groundPick) r.groundPick.reset(units::makeDownPick());
    if (r.groundPick) r.groundPick->SetTarget(self->space);
    for (NiAVObject* o = self->GetParent(); o; o = o->GetParent())
        if (o->IsKindOf(KxSpace::m_RTTI) && sameCode(o->GetName(), kMainSpace)) {
            r.inMainSpace = true;
            break;
        }
}

const char* mainBranchFor(const std::string& wanted) {
    static constexpr const char* kBranches[] = {"ToFallingChoice", "ToHop",  "ToRun",    "ToLandingGood", "ToLandingBad",
                                                "ToTrapped",       "ToBaddie", "ToFlattened", "ToSolved",  "ToTurn"};
    for (const char* name : kBranches)
        if (wanted == name) return name;
    return "ToRestChoice";
}

const char* chooseWantedBranch(R& r, B*) { return mainBranchFor(r.wantedBranch); }

}  // namespace crew
