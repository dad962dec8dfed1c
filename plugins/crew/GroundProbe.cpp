/*
 * Answers the questions behind a crew member's next step: what lies under it, whether a contact
 * turns it back, and what kind of unit it has met. Scene questions climb the parent chain to the
 * nearest actor, and unit questions compare that actor's type code. A wall contact first passes
 * general tests of position and height, and then the rules of the touched unit. Apart from
 * setTextureFrame, which writes a frame, and pickBelow, which re-aims the caller's picker, the
 * functions only read what they are given.
 */
#include "GroundProbe.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "ni/NiNode.h"
#include "ni/NiProperty.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"

namespace crew {

namespace {
// Thresholds are compared in double precision, as the numbers are written.
double asDouble(float v) { return static_cast<double>(v); }

bool codeIs(const KxActor* a, const char* code) { return strcasecmp(a->GetTypeName(), code) == 0; }

bool isActor(const NiAVObject* o) { return o->IsKindOf(KxActor::m_RTTI); }

constexpr const char* kNonsolidPrefix = "nonsolid";
constexpr const char* kMindControlOrb = "mk0014";

// The actor a hit belongs to, or null when the hit is to be skipped.
KxActor* hitActor(NiAVObject* hit, bool skipNonsolid) {
    // The climb starts at the hit itself and ends at the nearest actor. Both skip tests come
    // before the actor test, so an actor that is itself hidden or named "nonsolid..." is skipped
    // too, while nothing above the actor counts.
    for (NiAVObject* o = hit; o; o = o->GetParent()) {
        if (skipNonsolid && std::strncmp(o->GetName(), kNonsolidPrefix, std::strlen(kNonsolidPrefix)) == 0)
            return nullptr;
        if (o->GetAppCulled()) return nullptr;
        if (isActor(o)) return static_cast<KxActor*>(o);
    }
    return nullptr;
}
}  // namespace

const NiPick::Record* pickBelow(KxActor* self, const NiPoint3& origin, const NiPoint3& direction, NiPick* picker,
                                NiNode* root, bool skipNonsolid) {
    if (!picker) return nullptr;
    NiAVObject* target = root;
    if (!target && self) target = self->space;
    if (!target) return nullptr;
    // The picker stays aimed here after the call, so a caller that passes its own root must set
    // the target again before picking elsewhere.
    picker->SetTarget(target);
    if (!picker->PickObjects(origin, direction, false)) return nullptr;
    NiPick::Results& results = picker->GetResults();
    // Records are taken in the picker's own order and no distances are compared here.
    for (unsigned i = 0; i < results.GetSize(); ++i) {
        const NiPick::Record* hit = results.GetAt(i);
        if (!hit || !hit->object) continue;
        KxActor* actor = hitActor(hit->object, skipNonsolid);
        if (!actor || actor == self || !*actor->GetTypeName() || codeIs(actor, kMindControlOrb)) continue;
        return hit;
    }
    return nullptr;
}

KxActor* owningActor(NiAVObject* node) {
    // Starting at the parent means that a node which is itself an actor yields the actor enclosing
    // it.
    for (NiAVObject* o = node ? node->GetParent() : nullptr; o; o = o->GetParent())
        if (isActor(o)) return static_cast<KxActor*>(o);
    return nullptr;
}

namespace {
// The unit-specific part of the wall test; h is the contact's height above the ground point
// along the crew member's up axis, f its back axis.
bool isWallOfUnit(const KxActor* self, const KxActor* unit, const NiPoint3& p, const NiPoint3& n, const NiPoint3& f,
                  float h) {
    const NiPoint3 r = p - unit->GetWorldTranslate();
    const NiPoint3 unitBack = unit->GetWorldRotate() * NiPoint3::UNIT_Y;
    if (codeIs(unit, "W7027") || codeIs(unit, "W7206")) {  // teeters: walls across the run, ends from high up
        // With the teeter more than about 18 degrees off the crew member's line, in either
        // direction, any contact is a wall.
        if (std::fabs(asDouble(unitBack * f)) <= 0.95) return true;
        if (asDouble(h) >= 45.0) return true;
        // Lower contacts are walls only within about 63 units of the teeter's origin (the square
        // root of 4000), which leaves its ends free to step on.
        return asDouble(r * r) <= 4000.0;
    }
    if (codeIs(unit, "W7164") || codeIs(unit, "W7163")) {
        const double limit = codeIs(unit, "W7164") ? 80.0 : 25.0;
        // A face tilted less than about 72 degrees from level is never a wall here; a steeper one
        // is, up to the limit above the unit's origin.
        if (asDouble(NiPoint3::UNIT_Z * n) > 0.3) return false;
        return asDouble(r * NiPoint3::UNIT_Z) <= limit;
    }
    if (codeIs(unit, "W7033")) {
        const float side = std::fabs(r * (self->GetWorldRotate() * NiPoint3::UNIT_X));
        // No absolute value here: a unit facing the opposite way gives -1 and is a wall. Passing
        // takes the same facing, a contact above 175 and less than 22 to the side.
        if (asDouble(f * unitBack) <= 0.98) return true;
        if (asDouble(r * NiPoint3::UNIT_Z) <= 175.0) return true;
        return asDouble(side) >= 22.0;
    }
    if (codeIs(unit, "W7184")) {  // the turbo tube: only its sides and its top are walls
        // The transpose of a rotation is its inverse, so this turns the world offset into the
        // tube's own axes.
        const NiPoint3 local = unit->GetWorldRotate().Transpose() * r;
        if (std::fabs(asDouble(local.x)) >= 30.0) return true;
        return asDouble(local.z) >= 50.0;
    }
    if (codeIs(unit, "W7179") || codeIs(unit, "W7177") || codeIs(unit, "W7202")) return false;
    return true;
}
}  // namespace

bool isWallContact(KxActor* self, NiAVObject* translation, KxActor* unit, const NiPoint3& p, const NiPoint3& n,
                   const NiPoint3& q) {
    if (!self || !translation) return false;
    const NiPoint3 f = self->GetWorldRotate() * NiPoint3::UNIT_Y;
    const NiPoint3 u = self->GetWorldRotate() * NiPoint3::UNIT_Z;
    const float h = u * (p - q);
    // f points backwards, so a contact 5 units behind the node gives 5 and is dropped, while one
    // in front gives a negative value.
    if (asDouble(f * (p - translation->GetWorldTranslate())) > 4.0) return false;  // behind it
    if (asDouble(h) < 10.0) return false;
    if (asDouble(NiPoint3::UNIT_Z * n) > 0.98 && asDouble(h) < 15.0) return false;  // a low step up
    if (!unit) return true;
    return isWallOfUnit(self, unit, p, n, f, h);
}

bool isNotConnection(const KxActor* actor) {
    return !actor || std::strncmp(actor->GetTypeName(), "CN69", 4) != 0;
}

bool isGentleSlope(const KxActor* actor, const NiCollisionVolume* sphere, const NiPoint3& d, const NiPoint3& n) {
    if (!actor || !sphere) return false;
    if (asDouble(NiPoint3::UNIT_Z * n) <= 0.9) return false;
    // With a radius of 20 the centre must lie more than 18.7 above the contact, so the sphere
    // rests almost on its lowest point.
    return asDouble(NiPoint3::UNIT_Z * d) > 0.935 * asDouble(sphere->radius);
}

NiPoint3 sphereCentreOffset(const NiCollisionVolume* sphere, const NiAVObject* node, const NiPoint3& p) {
    if (!sphere || !node) return NiPoint3::ZERO;
    return node->GetWorldRotate() * sphere->center + node->GetWorldTranslate() - p;
}

bool hasAncestorNamed(const NiAVObject* node, const char* name) {
    for (const NiAVObject* o = node; o; o = o->GetParent()) {
        // Tested before the name, so an actor's own name never matches and the search stays inside
        // one actor.
        if (isActor(o)) return false;
        if (name && strcasecmp(o->GetName(), name) == 0) return true;
    }
    return false;
}

bool isOperableUnit(const KxActor* actor) {
    if (!actor) return false;
    static constexpr const char* kOperable[] = {"W7004", "W7022", "W7186", "W7165",
                                                "W7027", "W7206", "W7057", "W7201"};
    // Case counts here, unlike in codeIs.
    for (const char* code : kOperable)
        if (std::strcmp(actor->GetTypeName(), code) == 0) return true;
    return false;
}

bool isRunOnUnit(const KxActor* unit, const KxActor* crew) {
    if (!unit) return false;
    if (codeIs(unit, "W7027") || codeIs(unit, "W7206")) {  // a teeter lying along the run
        if (!crew) return false;
        const NiPoint3 a = unit->GetWorldRotate() * NiPoint3::UNIT_Y;
        const NiPoint3 v = crew->GetWorldRotate() * NiPoint3::UNIT_Y;
        NiPoint3 h = v - NiPoint3::UNIT_Z * (v * NiPoint3::UNIT_Z);
        // An axis pointing straight up or down leaves no heading; the zero vector then makes the
        // product 0 and the answer false.
        if (h.SqrLength() == 0.0f) h = NiPoint3::ZERO;
        else h.Unitize();
        return std::fabs(asDouble(a * h)) > 0.95;
    }
    const char first = unit->GetTypeName()[0];
    if (first == 'P' || first == 'p') return true;
    return codeIs(unit, "W7179");
}

void setTextureFrame(NiAVObject* node, int frame) {
    if (!node || frame < 0) return;
    NiProperty* p = node->GetProperty(NiTextureProperty::ms_iType);
    if (!p) return;
    auto* texture = static_cast<NiTextureProperty*>(p);
    // With 4 frames, 3 is shown and 4 leaves the current frame as it was.
    if (static_cast<unsigned>(frame) < static_cast<unsigned>(texture->frameCount)) texture->currentFrame = frame;
}

}  // namespace crew
