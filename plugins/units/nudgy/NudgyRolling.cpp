// The nudgy's rolling: each poll it settles on the plane its tyres stand on and looks for
// ground ahead; a frontal collision or contact ends the roll, and a few units that touch it
// are bounced off instead.
#include <cstring>
#include <iterator>

#include "NudgyRecord.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace nudgy {

namespace {
using namespace kx;

constexpr float kTireRadius = 9.0f;
// A tyre's ground pick starts this high above the tyre's lowest point; ground further below
// the start than this does not count.
constexpr float kTirePickHeight = 7.5f;
constexpr float kTireGroundDepth = -20.0f;
// The ahead probe: a sphere swept straight down from above and in front of the cart.
constexpr float kProbeHeight = 5.0f;
constexpr float kProbeAhead = 50.0f;
constexpr float kProbeLength = 100.0f;
constexpr float kProbeRadius = 7.0f;
constexpr float kLeastDrop = 16.0f;
// Bounced bodies lose this much speed toward the cart, along the level part of the normal.
constexpr float kBounceSpeed = 145.0f;
constexpr float kBounceFlatten = 1.05f;
// Contacts: below this they are under the cart; a floor-like normal and a low point are the
// ground; a placeable actor ends the roll only when met from the side, not from above.
constexpr float kUnderCart = -12.0f;
constexpr float kFloorNormalZ = 0.9f, kFloorHeight = 8.0f;
constexpr float kLandedOnTopZ = 0.5f;
constexpr float kGroundNormalZ = 0.8f, kGroundHeight = 10.0f;

// Besides the crew (whole codes).
constexpr const char* kPlaceableTypes[] = {"W7124", "W7123", "W7199", "W7196", "W7148"};
constexpr const char* kBouncedTypes[] = {"W7196", "W7177", "W7179"};

bool startsWith(const char* s, const char* prefix) { return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

bool isMarkerName(const char* name) { return startsWith(name, "*D") || startsWith(name, "nonsolid"); }

bool oneOf(const char* type, const char* const* list, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (std::strcmp(type, list[i]) == 0) return true;
    return false;
}

bool isBouncedType(const KxActor* a) {
    return a && oneOf(a->GetTypeName(), kBouncedTypes, std::size(kBouncedTypes));
}

NiPoint3 forwardOf(const KxActor* self) { return worldAxis(self, NiPoint3(0.0f, -1.0f, 0.0f)); }

// The contact of a touching actor (53).
bool contactEndsRoll(KxActor* self, const KxContactEvent& e) {
    KxActor* a = e.GetActor();
    const NiPoint3& n = e.GetNormal();
    if (isBouncedType(a)) {
        if (KxDynBody* body = a->GetDynBody(false)) {
            const NiPoint3 level = n - NiPoint3::UNIT_Z * (kBounceFlatten * (n * NiPoint3::UNIT_Z));
            body->SetVelocity(body->bodyVelocity - unitOf(level) * kBounceSpeed);
        }
        return false;
    }
    const NiPoint3 forward = forwardOf(self);
    if (!(forward * n < 0.0f)) return false;
    const NiPoint3 d = e.GetPoint() - self->GetWorldTranslate();
    const float height = d * NiPoint3::UNIT_Z;
    if (height < kUnderCart) return false;
    if (n.z > kFloorNormalZ && height < kFloorHeight) return false;
    if (a && isPlaceableType(a)) return unitOf(d).z < kLandedOnTopZ;
    return unitOf(d) * forward > 0.0f;
}

// The collision of its own move with level geometry (52).
bool collisionEndsRoll(KxActor* self, const KxContactEvent& e) {
    const NiPoint3 forward = forwardOf(self);
    const NiPoint3& n = e.GetNormal();
    if (!(forward * n < 0.0f)) return false;
    const NiPoint3 d = e.GetPoint() - self->GetWorldTranslate();
    if (d.z < kGroundHeight && n.z > kGroundNormalZ) return false;
    return unitOf(d) * forward > 0.0f;
}
}  // namespace

// ---------------------------------------------------------------- picks
const NiPick::Record* pickIgnoringMarkers(NiPick* pick, KxActor* actor, const NiPoint3& origin,
                                          const NiPoint3& direction) {
    if (!pick) return nullptr;
    if (actor && actor->space) pick->SetTarget(actor->space);
    if (!pick->PickObjects(origin, direction, false) || pick->GetResults().IsEmpty()) return nullptr;
    NiPick::Results& results = pick->GetResults();
    for (unsigned i = 0; i < results.GetSize(); ++i) {
        const NiPick::Record* hit = results.GetAt(i);
        // (No shared geometry here: each object has one instance, already current.)
        NiAVObject* object = hit ? hit->object : nullptr;
        if (!object || object->GetAppCulled() || isMarkerName(object->GetName())) continue;
        for (NiAVObject* n = object->GetParent(); n; n = n->GetParent()) {
            if (isMarkerName(n->GetName()) || n->GetAppCulled()) break;
            if (n != actor && n->IsKindOf(KxActor::m_RTTI)) return hit;
        }
    }
    return nullptr;
}

void settleOnGround(NiPick* pick, KxActor* actor, const TireNodes* tires, float radius34, float radius12) {
    if (!pick || !actor || !tires) return;
    const NiPoint3 down(0.0f, 0.0f, -1.0f);
    const NiPoint3 zw = worldAxis(actor, NiPoint3::UNIT_Z);
    const NiPoint3 yw = worldAxis(actor, NiPoint3::UNIT_Y);
    struct Probe {
        int index;
        float radius;
        NiPoint3 ground;
    } probes[3] = {{0, radius12, {}}, {2, radius34, {}}, {3, radius34, {}}};
    for (Probe& p : probes) {
        NiAVObject* tire = (*tires)[p.index];
        if (!tire) return;  // a model without the tyre: never settled
        const NiPoint3 start = tire->GetWorldTranslate() - zw * p.radius + NiPoint3::UNIT_Z * kTirePickHeight;
        const NiPick::Record* hit = pickIgnoringMarkers(pick, actor, start, down);
        if (!hit || (hit->point - start) * NiPoint3::UNIT_Z < kTireGroundDepth) return;
        p.ground = hit->point;
    }
    const NiPoint3& g1 = probes[0].ground;
    const NiPoint3& g3 = probes[1].ground;
    const NiPoint3& g4 = probes[2].ground;
    const NiPoint3 n = unitOf((g4 - g3).Cross(g4 - g1));
    const NiPoint3 f = unitOf(yw - n * (yw * n));
    // Ground points in a line, or a cart standing on its nose, give no plane to turn onto.
    if (n == NiPoint3::ZERO || f == NiPoint3::ZERO) return;
    const NiPoint3 s = f.Cross(n);
    actor->SetRotate(NiMatrix3(s.x, f.x, n.x, s.y, f.y, n.y, s.z, f.z, n.z));
    actor->Update();
    const NiPoint3 t1 = (*tires)[0]->GetWorldTranslate();
    const float h = (t1 - n * radius12 - g1) * n;
    actor->SetTranslate(actor->GetTranslate() - n * h);
    actor->Update();
}

bool isPlaceableType(const KxActor* actor) {
    if (!actor) return false;
    const char* type = actor->GetTypeName();
    return units::isCrewType(type) || oneOf(type, kPlaceableTypes, std::size(kPlaceableTypes));
}

// ---------------------------------------------------------------- guards of the roll
bool groundProbe(Record& r, B* b, int code) {
    if (code != EV_TICK) return true;
    KxActor* self = b->getActor();
    if (!self) return false;
    settleOnGround(r.groundPick.get(), self, r.tireNodes.get(), kTireRadius, kTireRadius);
    const NiPoint3 yw = worldAxis(self, NiPoint3::UNIT_Y);
    const NiPoint3 zw = worldAxis(self, NiPoint3::UNIT_Z);
    const NiAVObject* translation = r.translationNode ? r.translationNode : self;
    const NiPoint3 start = translation->GetWorldTranslate() + zw * kProbeHeight - yw * kProbeAhead;
    const NiPoint3 end = start - NiPoint3::UNIT_Z * kProbeLength;
    float fraction = 1.0f;
    NiPoint3 normal, point;
    KxActor* hitActor = nullptr;
    // Outside any space there is no ground to find.
    if (!self->space || !self->space->CollideSegment(start, end, kProbeRadius, fraction, normal, point, hitActor, self))
        return true;
    return self->GetWorldTranslate().z - point.z > kLeastDrop;
}

bool collisionTest(Record&, B* b, int code) {
    if (code != EV_COLLISION && code != EV_CONTACT) return true;
    KxActor* self = b->getActor();
    const auto* e = KxEventCast<KxContactEvent>(b->getEvent());
    if (!self || !e) return false;
    return code == EV_CONTACT ? contactEndsRoll(self, *e) : collisionEndsRoll(self, *e);
}

}  // namespace nudgy
