// FallingState: the crew member in the air as a dynamic body, until a contact counts as a
// landing or a deadly surface below the floor height catches it. Also the dead-end
// announcement that every mishap state shares.
#include "CrewKit.h"
#include "GroundProbe.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"

namespace crew {

namespace {
constexpr float kBodyMass = 95.0f;
constexpr float kBodyParam = 0.12f;
constexpr float kW7004FlipFactor = 1.5f;
constexpr float kHipsProbeLift = 30.0f;    // the surface probe starts this far above the hips
constexpr double kBehindLimit = -5.0;      // contacts further behind the sphere centre never count
constexpr double kMovingAway = 0.7;        // the body leaves a contact when it moves this much away
// The trampoline's net: a face this level, this far above the trampoline's origin. The band
// is the trampoline's own (it bounces contacts within 0.98 of straight down): a steeper touch
// of the net is an ordinary landing, not a wait for a bounce that never comes.
constexpr double kNetFace = 0.98, kNetHeight = 35.0;
// A teeter is landed on with a face this level, this deep on the sphere (of its radius).
constexpr double kTeeterFace = 0.7, kTeeterDepth = 0.6;
// A levitator or tile this far below the sphere centre (of its radius) is landed on.
constexpr double kUnitDepth = 0.7;

// What lies under the floor height, tried in this order: the first name found decides.
struct DeadlySurface {
    const char* node;
    double depth;      // the hit must lie less than this below the probe's start
    const char* trap;  // the trap kind; null: fog, which only announces the loss
};
constexpr DeadlySurface kDeadlySurfaces[] = {
    {"nonsolid_water", 22.0, "water"},
    {"nonsolid_foliage", 22.0, "foliage"},
    {"nonsolid_fog", 22.0, nullptr},
    {"nonsolid_goo", 55.0, "goo"},
    {"lava", 50.0, "magma"},
};

NiPoint3 contactOffset(const R& r, const NiPoint3& p) { return sphereCentreOffset(r.prickSphere, r.prickNode, p); }

void startFallAnimation(R& r, KxActor* self) {
    if (r.launchStyle.empty()) {
        startSkill(self, r.fallingSkill, "falling", 0);
    } else if (r.launchStyle == "turbo") {
        startSkill(self, r.fallingSkill, "turbo", 0);
    } else if (r.launchStyle == "falling_flailing") {
        startSkill(self, r.flailingSkill, "falling_flailing", 0);
    } else if (!r.launchSkill) {
        startSkill(self, r.launchSkill, r.launchStyle.c_str(), 4);
        if (r.launchSkill && r.launchStyle == "w7004_flip") r.launchSkill->skillFactor = kW7004FlipFactor;
    }
}

// Lands on a gentle face when no launch animation plays; otherwise flails, unless the
// contact lies well behind it or the body is moving away from it.
bool generalLandingTest(R& r, KxActor* self, int code, const NiPoint3& offset, const NiPoint3& normal, B* b) {
    if (r.fallFromActor) self->IgnoreCollWith(r.fallFromActor, false);
    if (isGentleSlope(self, r.prickSphere, offset, normal) && !r.launchSkill) return true;
    if (code == kx::EV_CONTACT && r.dynBody) {
        const NiPoint3 moving = r.dynBody->moveVector.UnitVector();
        if (static_cast<double>(offset * backAxis(self)) < kBehindLimit) return false;
        if (static_cast<double>(moving * offset.UnitVector()) > kMovingAway) return false;
    }
    startFlailing(r, b);
    return false;
}
}  // namespace

void startFalling(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    r.fallTicks = 0;
    // Upright, heading kept. A crew member whose back points straight up or down has no
    // heading to keep: it keeps its rotation rather than take one with empty columns.
    const NiPoint3 f = unitAcross(backAxis(self), NiPoint3::UNIT_Z);
    NiNode* parent = self->GetParent();
    if (parent && f != NiPoint3::ZERO) {
        const NiMatrix3 upright = rotationFromColumns(f.Cross(NiPoint3::UNIT_Z), f, NiPoint3::UNIT_Z);
        self->SetRotate(NiMatrix3::TransposeTimes(parent->GetWorldRotate(), upright));
        self->Update();
    }
    r.prickSphere = nullptr;
    if (r.prickNode && r.prickNode->GetCollisionVolume().type == NiCollisionVolume::SPHERE)
        r.prickSphere = &r.prickNode->GetCollisionVolume();
    startFallAnimation(r, self);
    r.launchStyle.clear();
    r.wantedBranch.clear();
    r.fallFromActor = self->attachedTo;
    if (r.fallFromActor && isOperableUnit(r.fallFromActor)) {
        r.fallFromActor->DetachActor(self);
        self->IgnoreCollWith(r.fallFromActor, true);
    }
    r.dynBody = self->GetDynBody(true);
    if (r.dynBody) {
        r.dynBody->SetMass(kBodyMass);
        r.dynBody->SetVelocity(r.launchVector);
        r.dynBody->bodyParam = kBodyParam;
        r.dynBody->bodyFlag = false;
    }
    if (r.cameraFollow) cameraFollow(self);
}

void endFalling(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (r.dynBody) self->RemoveDynBody();
    r.dynBody = nullptr;
    self->RemoveAllActivities();
    releaseSkill(r.fallingSkill);
    releaseSkill(r.launchSkill);
    releaseSkill(r.flailingSkill);
    if (r.fallFromActor) self->IgnoreCollWith(r.fallFromActor, false);
    r.fallFromActor = nullptr;  // only meaningful during the fall
}

bool decideLanding(R& r, B* b, int code) {
    if (code != kx::EV_COLLISION && code != kx::EV_CONTACT) return true;
    if (r.fallTicks < 1) return false;  // nothing counts before the first poll of the fall
    r.wantedBranch = r.flailingSkill ? "ToLandingBad" : "ToLandingGood";
    KxActor* self = b->getActor();
    const auto* e = eventAs<KxContactEvent>(b);
    if (!self || !e) return false;
    const NiPoint3& p = e->GetPoint();
    const NiPoint3& n = e->GetNormal();
    const NiPoint3 offset = contactOffset(r, p);
    if (code == kx::EV_COLLISION) return generalLandingTest(r, self, code, offset, n, b);

    if (r.dynBody) self->SetAttribute("Momentum", (r.dynBody->velocity * r.dynBody->mass).Length(), true);
    KxActor* other = e->GetActor();
    const char* type = typeOf(other);
    const double up = n * NiPoint3::UNIT_Z;
    const double radius = r.prickSphere ? r.prickSphere->radius : 0.0;
    if (sameCode(type, "W7023")) {  // the trampoline's net bounces the crew member itself
        if (up > kNetFace && static_cast<double>((p - other->GetWorldTranslate()) * NiPoint3::UNIT_Z) > kNetHeight)
            return false;
    } else if (sameCode(type, "W7027") || sameCode(type, "W7206")) {  // teeters take steeper landings
        if (up > kTeeterFace && r.prickSphere && static_cast<double>(offset * NiPoint3::UNIT_Z) > kTeeterDepth * radius)
            return true;
    } else if (strncasecmp(type, "H20", 3) == 0) {  // never lands on a baddie
        startFlailing(r, b);
        return false;
    } else if (sameCode(type, "W7177") || sameCode(type, "W7179")) {
        if (!r.prickSphere) return true;
        const NiPoint3 unitOffset = contactOffset(r, other->GetWorldTranslate());
        if (static_cast<double>(unitOffset * NiPoint3::UNIT_Z) > kUnitDepth * radius) return true;
    }
    return generalLandingTest(r, self, code, offset, n, b);
}

void restoreCarrierCollision(R&, B* b) {
    KxActor* self = b->getActor();
    if (self && self->attachedTo) self->IgnoreCollWith(self->attachedTo, false);
}

bool checkTrappedSurface(R& r, B* b, int code) {
    if (code != kx::EV_TICK) return true;
    ++r.fallTicks;
    KxActor* self = b->getActor();
    if (!self || !self->space || !r.hipsNode) return true;
    if (!(self->GetWorldTranslate().z < KxDirector::instance()->floorHeight)) return false;
    const NiPoint3 down = downAxis(self);
    const NiPoint3 start = r.hipsNode->GetWorldTranslate() - down * kHipsProbeLift;
    const NiPick::Record* hit = pickBelow(self, start, down, r.groundPick.get(), self->space, false);
    if (!hit) return false;
    const double depth = (start - hit->point) * NiPoint3::UNIT_Z;
    for (const DeadlySurface& s : kDeadlySurfaces) {
        if (!hasAncestorNamed(hit->object, s.node)) continue;
        if (!(depth < s.depth)) return false;
        if (!s.trap) {  // fog: the crew member is lost but keeps falling
            startFlailing(r, b);
            announceLost(r, b);
            return false;
        }
        r.wantedBranch = "ToTrapped";
        r.trapSurface = s.trap;
        return true;
    }
    return false;
}

void startFlailing(R& r, B* b) {
    KxActor* self = b->getActor();
    if (!self || r.flailingSkill) return;
    self->RemoveAllActivities();
    releaseSkill(r.launchSkill);
    releaseSkill(r.fallingSkill);
    startSkill(self, r.flailingSkill, "falling_flailing", 0);
}

bool launchAnimationDone(R& r, B* b, int code) {
    if (code != kx::EV_ACTIVITY_DONE) return true;
    const auto* e = eventAs<KxActivityEvent>(b);
    return e && r.launchSkill && e->GetActivity() == r.launchSkill.get();
}

void endLaunchAnimation(R& r, B* b) {
    KxActor* self = b->getActor();
    stopSkill(self, r.launchSkill);
    startSkill(self, r.fallingSkill, "falling", 0);
}

void announceLost(R& r, B* b) {
    if (KxEvent* e = new (std::nothrow) KxEvent(kx::EV_CREW_LOST)) KxActorManager::SendEvent(e);
    cameraZoomOn(b->getActor());
    r.crewLost = true;
}

}  // namespace crew
