// RunningState: the walk through a running puzzle. The "running" skill carries the crew
// member forward; this state keeps it on the ground and upright, tells the ground it is
// stepped on, and decides where the walk goes next.
#include <cmath>
#include <new>

#include "CrewKit.h"
#include "GroundProbe.h"
#include "ni/NiPick.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"

namespace crew {

namespace {
constexpr int kRunFlags = 18;
// On entry the ground is looked for this far above and below the feet.
constexpr float kEntryReach = 20.0f, kEntryRadius = 5.0f;
// The step on every poll: straight down along the crew member's own axis.
constexpr float kStepReach = 20.0f, kStepRadius = 1.0f;
// On the way out the crew member is set down on ground this close below (main space only).
constexpr float kExitLift = 30.0f;
constexpr double kExitReach = 20.0;

// The probe on every timer.
constexpr float kProbeLift = 5.0f;       // the ground pick starts this far above the hips
constexpr double kWalkableFace = 0.81;   // a face this level is stood on upright
constexpr float kFarAhead = 25.0f, kFarLift = 35.0f, kFarDrop = 120.0f, kFarRadius = 7.0f;
constexpr double kDropBelowGround = 15.0, kDropBelowHips = 40.0;
constexpr float kNearBehind = 5.0f, kNearAhead = 20.0f, kNearDrop = 8.0f, kNearRadius = 2.0f;
constexpr double kGroundReach = 20.0;    // ground further below is not stepped down onto
// The hop off a free edge: this fast, mostly up.
constexpr float kHopSpeed = 220.0f, kHopUp = 0.7f, kHopForward = 0.3f;

// The contacts.
constexpr double kFloorFace = 0.98;
constexpr double kLowContact = 10.0;
constexpr float kKnockAway = 150.0f, kKnockUp = 50.0f;
constexpr float kAboveTheSphere = -8.0f;
constexpr double kFacingLadder = -0.707;

NiPoint3 unitOrZero(const NiPoint3& v, float limit) {
    return v.Length() <= limit ? NiPoint3::ZERO : v.UnitVector();
}

void sendStepOn(KxActor* to, KxActor* self, const NiPoint3& point, NiAVObject* object, void* instance) {
    if (!to) return;  // nothing underfoot: no one is told (never every actor)
    if (KxEvent* e = new (std::nothrow) KxHitEvent(self, point, object, kx::EV_STEP_ON, instance))
        KxEventManager::SendEvent(to, e);
}

bool isHeavy(const char* type) {
    return sameCodeAnyCase(type, "MK0036") || sameCodeAnyCase(type, "W7199") || sameCodeAnyCase(type, "W7075");
}

// The wall test of a contact by another actor: a wall turns the crew member, and a wall met
// again stops the camera following it.
bool wallAhead(R& r, KxActor* self, KxActor* other, const NiPoint3& p, const NiPoint3& n) {
    if (!isWallContact(self, r.translationNode, other, p, n, r.groundPoint)) return false;
    noteRepeat(r, self, r.bumpedActors, other);
    r.wantedBranch = "ToTurn";
    return true;
}
}  // namespace

void beginRunning(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (self->attachedTo) self->attachedTo->DetachActor(self);
    r.onFeet = true;
    r.slideSeen = false;
    r.stairsSeen = false;
    if (r.translationNode) r.groundPoint = r.translationNode->GetWorldTranslate();
    r.runPrickSphere = nullptr;
    if (r.prickNode) {
        r.prickNode->SetSubTreeBVsEnabled(false);  // it runs on its body; the prick is for landing
        if (r.prickNode->GetCollisionVolume().type == NiCollisionVolume::SPHERE)
            r.runPrickSphere = &r.prickNode->GetCollisionVolume();
    }
    startSkill(self, r.runningSkill, "running", kRunFlags);
    r.wantedBranch = "ToRestChoice";
    SegmentHit ground;
    if (r.translationNode) {
        const NiPoint3 feet = r.translationNode->GetWorldTranslate();
        const NiPoint3 up = NiPoint3::UNIT_Z * kEntryReach;
        if (segmentTest(self, feet + up, feet - up, kEntryRadius, ground)) {
            r.groundPoint = ground.point;
            if (NiNode* parent = self->GetParent()) {
                self->SetTranslate(intoFrameOf(parent->GetWorldRotate(), ground.point - parent->GetWorldTranslate()));
                self->Update();
            }
        }
    }
    if (r.cameraFollow) cameraFollow(self);
}

void endRunning(R& r, B* b) {
    KxActor* self = b->getActor();
    if (r.prickNode) r.prickNode->SetSubTreeBVsEnabled(true);
    if (self) self->RemoveAllActivities();
    releaseSkill(r.runningSkill);
    if (!self || !r.inMainSpace) return;
    const NiPoint3 feet = worldOf(r.translationNode, self);
    const NiPick::Record* hit = pickBelow(self, feet + NiPoint3::UNIT_Z * kExitLift, downAxis(self), r.groundPick.get(),
                                          nullptr, true);
    if (!hit) return;
    const NiPoint3 at = self->GetWorldTranslate();
    if (static_cast<double>((hit->point - at) * NiPoint3::UNIT_Z) < kExitReach && self->GetParent())
        moveByWorld(self, at - feet);
}

bool runsInSpace(R&, B* b, int code) { return code != kx::EV_TICK || (b->getActor() && b->getActor()->space); }

void stepOnPoll(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self || !r.translationNode) return;
    const NiPoint3 feet = r.translationNode->GetWorldTranslate();
    SegmentHit under;
    if (segmentTest(self, feet, feet - self->GetWorldRotate() * (NiPoint3::UNIT_Z * kStepReach), kStepRadius, under))
        sendStepOn(under.actor, self, under.point, nullptr, nullptr);
}

void stepBack(R&, B* b) {
    if (KxActor* self = b->getActor()) {
        self->SetTranslate(self->previousTranslation);
        self->Update();
    }
}

bool runContactGuard(R& r, B* b, int code) {
    if (code != kx::EV_COLLISION && code != kx::EV_CONTACT) return true;
    KxActor* self = b->getActor();
    const auto* e = eventAs<KxContactEvent>(b);
    if (!self || !e) return false;
    const NiPoint3& p = e->GetPoint();
    const NiPoint3& n = e->GetNormal();
    if (code == kx::EV_COLLISION) {
        const NiPoint3 back = backAxis(self);
        if (static_cast<double>(n * NiPoint3::UNIT_Z) > kFloorFace) return false;
        if ((p - worldOf(r.translationNode, self)) * back > 0.0f) return false;  // behind it
        const NiPoint3 up = self->GetWorldRotate() * NiPoint3::UNIT_Z;
        if (static_cast<double>((p - r.groundPoint) * up) < kLowContact) return false;
        r.wantedBranch = "ToTurn";
        return true;
    }
    KxActor* other = e->GetActor();
    const char* type = typeOf(other);
    if (!*type) return wallAhead(r, self, other, p, n);
    if (sameCode(type, "W7196")) {  // knocked away from the crew member and up; it runs on
        if (KxDynBody* body = other->GetDynBody(false)) {
            const NiPoint3 across = unitOrZero(NiPoint3(n.x, n.y, 0.0f), 0.0f);
            body->SetVelocity(body->moveVector - across * kKnockAway + NiPoint3::UNIT_Z * kKnockUp);
        }
        return false;
    }
    if (sameCode(type, "W7177") || sameCode(type, "W7179")) {  // only a touch high above the prick turns it
        if (!r.runPrickSphere) return false;
        if (!(sphereCentreOffset(r.runPrickSphere, r.prickNode, p) * NiPoint3::UNIT_Z < kAboveTheSphere)) return false;
        r.wantedBranch = "ToTurn";
        return true;
    }
    if (isHeavy(type)) {
        if (other->GetDynBody(false)) {
            r.wantedBranch = "ToFlattened";
            return true;
        }
        return wallAhead(r, self, other, p, n);
    }
    if (sameCodeAnyCase(type, "W7123")) {
        r.wantedBranch = "ToLandingBad";
        return true;
    }
    return wallAhead(r, self, other, p, n);
}

// The look below and ahead on every timer: the ground is told it is stepped on, the crew
// member is stood on it, and a drop-off ahead turns it back or makes it hop. True leaves
// through the main choice.
bool probeAhead(R& r, B* b, int code) {
    if (code != kx::EV_TIMER) return true;
    KxActor* self = b->getActor();
    if (!self || !r.hipsNode) return true;
    const NiMatrix3& rotation = self->GetWorldRotate();
    const NiPoint3 back = backAxis(self);
    const NiPoint3 down = downAxis(self);
    const NiPoint3 hips = r.hipsNode->GetWorldTranslate();
    const NiPoint3 feet = worldOf(r.translationNode, self);
    const NiPoint3 origin = hips - down * kProbeLift;
    const float hipsHeight = (hips - feet) * NiPoint3::UNIT_Z;

    NiMatrix3 frame = rotation;
    NiPoint3 along = NiPoint3::UNIT_Y;  // the hop's horizontal axis when no ground is found
    NiPoint3 normal = NiPoint3::UNIT_Z;
    bool walkable = false;
    const NiPick::Record* ground = pickBelow(self, origin, down, r.groundPick.get(), nullptr, true);
    NiPoint3 groundAt;
    if (ground) {
        groundAt = ground->point;
        KxActor* owner = owningActor(ground->object);
        sendStepOn(owner, self, ground->point - origin, ground->object, ground->instance);
        r.groundPoint = ground->point;
        normal = unitOrZero(ground->normal, 1e-6f);
        walkable = isNotConnection(owner) && static_cast<double>(normal * NiPoint3::UNIT_Z) > kWalkableFace &&
                   (!owner || owner->IsKindOf(KxEnv::m_RTTI) || isRunOnUnit(owner, self));
        if (walkable && !uprightOn(back, normal, frame)) frame = rotation;
        along = frame * NiPoint3::UNIT_Y;  // the back axis along the ground it stands on
    }

    if (self->space) {
        const NiPoint3 ahead = frame * NiPoint3::UNIT_Y;  // the frame's back axis
        const NiPoint3 top = hips - ahead * kFarAhead + NiPoint3::UNIT_Z * kFarLift;
        SegmentHit far;
        bool dropsOff = true;
        if (segmentTest(self, top, top - NiPoint3::UNIT_Z * kFarDrop, kFarRadius, far)) {
            // A slope allows for a lower point ahead.
            const double c = normal * NiPoint3::UNIT_Z;
            const double across = 1.0 - c * c;
            const double allowance = 25.0 * std::sqrt(across) + (c > 0.0 ? hipsHeight * across / c : 0.0);
            dropsOff = static_cast<double>((far.point - r.groundPoint) * NiPoint3::UNIT_Z) < -(allowance + kDropBelowGround) ||
                       static_cast<double>((far.point - hips) * NiPoint3::UNIT_Z) < -(allowance + kDropBelowHips);
        }
        if (dropsOff) {
            SegmentHit near;
            const bool blocked = segmentTest(self, hips + ahead * kNearBehind,
                                             hips - ahead * kNearAhead - NiPoint3::UNIT_Z * kNearDrop, kNearRadius, near);
            const bool carried = r.slideSeen || r.stairsSeen;  // a slide or stairs take it over the edge
            if (blocked && !carried) {
                r.wantedBranch = "ToTurn";
                return true;
            }
            if (!blocked) {
                r.wantedBranch = "ToHop";
                r.launchVector = (NiPoint3::UNIT_Z * kHopUp - along * kHopForward) * kHopSpeed;
                if (carried) return false;
                return true;
            }
        }
    }

    if (ground) {
        NiNode* parent = self->GetParent();
        if (parent && walkable) self->SetRotate(NiMatrix3::TransposeTimes(parent->GetWorldRotate(), frame));
        const NiPoint3 up = frame * NiPoint3::UNIT_Z;
        const float above = (hips - groundAt) * up;
        if (parent && static_cast<double>(above - hipsHeight) < kGroundReach)
            self->SetTranslate(self->GetTranslate() + intoFrameOf(parent->GetWorldRotate(), up * (hipsHeight - above)));
        self->Update();
    }
    if (r.puzzleSolved) {
        r.wantedBranch = "ToSolved";
        return true;
    }
    return false;
}

bool runLadderGuard(R&, B* b, int code) {
    if (code != kx::EV_CLIMB_LADDER) return true;
    const auto* e = eventAs<KxHitEvent>(b);
    KxActor* self = b->getActor();
    if (!self || !e || !e->GetObject()) return false;
    const NiPoint3 ladderBack = e->GetObject()->GetWorldRotate() * NiPoint3::UNIT_Y;
    return static_cast<double>(ladderBack * backAxis(self)) < kFacingLadder;
}

// The lever takes the crew member at its handle.
void grabLever(R&, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    KxActor* self = b->getActor();
    KxActor* lever = e ? e->GetActor() : nullptr;
    NiNode* handle = e ? NiDynamicCast<NiNode>(e->GetObject()) : nullptr;
    if (!self || !lever || !handle) return;
    lever->AttachActor(self, handle, true);
    self->SetTranslate(NiPoint3::ZERO);
    self->Update();
}

// A slide without a vector only lets the crew member run through its sender.
bool slideGuard(R& r, B* b, int code) {
    if (code != kx::EV_SLIDE) return true;
    const auto* e = eventAs<KxHitEvent>(b);
    if (!e) return false;
    if (e->GetPoint() != NiPoint3::ZERO) return true;
    r.slideSeen = true;
    if (KxActor* self = b->getActor(); self && e->GetActor()) self->IgnoreCollWith(e->GetActor(), true);
    return false;
}

bool stairsGuard(R& r, B* b, int code) {
    if (code != kx::EV_CLIMB_STAIRS) return true;
    r.stairsSeen = true;
    const auto* e = eventAs<KxHitEvent>(b);
    return e && e->GetPoint() * NiPoint3::UNIT_X != 0.0f;
}

void takeTileTurn(R& r, KxActor* self, const KxHitEvent& e) {
    noteRepeat(r, self, r.turnSenders, e.GetActor());
    if (NiNode* parent = self->GetParent()) {
        self->SetTranslate(self->GetTranslate() - intoFrameOf(parent->GetWorldRotate(), e.GetPoint()));
        if (e.GetActor()) self->SetRotate(NiMatrix3::TransposeTimes(parent->GetWorldRotate(), e.GetActor()->GetWorldRotate()));
    }
    self->Update();
}

void obeyTurn(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    KxActor* self = b->getActor();
    if (!self || !e) return;
    takeTileTurn(r, self, *e);
    r.stairsSeen = false;
    r.slideSeen = false;
}

}  // namespace crew
