// The placement test of the selection: a moved unit may stand where it is when it overlaps
// no other actor. Solids here are the collision volumes of the actors' scene trees.
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxGeometry.h"
#include "stagecore/KxSpace.h"

namespace {

using kxgeom::Box;
using kxgeom::Shape;

bool isDebug(const NiAVObject* o) { return std::strncmp(o->GetName(), "*DEBUG*", 7) == 0; }
bool isNonsolid(const NiAVObject* o) { return strncasecmp(o->GetName(), "nonsolid", 8) == 0; }

// Units that overlap as soon as their boxes meet, whatever their solids.
bool boxOnlyType(const KxActor* a) {
    return std::strcmp(a->GetTypeName(), "W7027") == 0 || std::strcmp(a->GetTypeName(), "W7206") == 0;
}

// The actor's recorded local bounds shrunk by half a unit per side, placed in the world.
bool testBox(const KxActor* a, Box& out) {
    const gameflow::ActorSnapshotData* d = gameflow::snapshotOf(a);
    if (!d) return false;
    const NiPoint3 lo = d->stats.boundMin, hi = d->stats.boundMax;
    const NiMatrix3& r = a->GetWorldRotate();
    const float s = a->GetWorldScale();
    out.center = a->GetWorldTranslate() + r * (((lo + hi) * 0.5f) * s);
    for (int i = 0; i < 3; ++i) out.axis[i] = r.GetCol(i);
    NiPoint3 half = (hi - lo) * (0.5f * s) - NiPoint3(0.5f, 0.5f, 0.5f);
    half.x = half.x < 0.0f ? 0.0f : half.x;
    half.y = half.y < 0.0f ? 0.0f : half.y;
    half.z = half.z < 0.0f ? 0.0f : half.z;
    out.halfExtents = half;
    return kxgeom::IsFinite(out.center) && kxgeom::IsFinite(out.halfExtents);
}

bool hasTikiChild(const NiAVObject* o) {
    const NiNode* n = NiDynamicCast<NiNode>(o);
    if (!n) return false;
    for (unsigned i = 0; i < n->GetArrayCount(); ++i)
        if (NiAVObject* c = n->GetAt(i); c && strncasecmp(c->GetName(), "Tiki", 4) == 0) return true;
    return false;
}

// The solid volumes of the object's tree, without the trees of other actors. With the
// nonsolid rule a "nonsolid" part counts only as "nonsolid_rocks" or through a "Tiki"
// child, and then its whole tree counts; without it "nonsolid" parts never count.
void solids(const NiAVObject* o, bool rule, bool firstSide, std::vector<Shape>& out) {
    if (!o || o->GetAppCulled() || isDebug(o)) return;
    if (isNonsolid(o)) {
        if (firstSide || !rule) return;
        if (std::strcmp(o->GetName(), "nonsolid_rocks") != 0 && !hasTikiChild(o)) return;
        rule = false;
    }
    Shape s;
    if (o->GetCollisionVolume().type != NiCollisionVolume::NONE && kxgeom::WorldShape(*o, s)) out.push_back(s);
    if (const NiNode* n = NiDynamicCast<NiNode>(o))
        for (unsigned i = 0; i < n->GetArrayCount(); ++i) {
            NiAVObject* c = n->GetAt(i);
            if (c && !c->IsKindOf(KxActor::m_RTTI)) solids(c, rule, firstSide, out);
        }
}

bool anyMeetsBox(const std::vector<Shape>& shapes, const Box& b) {
    Shape box;
    box.kind = Shape::BOX;
    box.box = b;
    for (const Shape& s : shapes)
        if (kxgeom::Overlap(s, box)) return true;
    return false;
}

bool anyMeet(const std::vector<Shape>& a, const std::vector<Shape>& b) {
    for (const Shape& x : a)
        for (const Shape& y : b)
            if (kxgeom::Overlap(x, y)) return true;
    return false;
}

bool overlaps(const KxActor* tested, const Box& box, const KxActor* candidate) {
    if (boxOnlyType(candidate)) {
        Box other;
        if (!testBox(candidate, other) || !kxgeom::BoxBox(box, other)) return false;
        if (boxOnlyType(tested)) return true;
        std::vector<Shape> mine;
        solids(tested, true, false, mine);
        return anyMeetsBox(mine, other);
    }
    std::vector<Shape> theirs;
    solids(candidate, true, false, theirs);
    if (!anyMeetsBox(theirs, box)) return false;
    if (boxOnlyType(tested)) return true;
    std::vector<Shape> mine;
    solids(tested, true, true, mine);
    return anyMeet(mine, theirs);
}

bool onChain(const KxActor* from, const KxActor* wanted) {
    for (const KxActor* a = from ? from->attachedTo : nullptr; a; a = a->attachedTo)
        if (a == wanted) return true;
    return false;
}

// A connection names the actor when one of its texts holds the actor's name ended by ',',
// '-' or the end of the text.
bool connectionNames(const KxActor* connection, const KxActor* actor) {
    if (std::strncmp(connection->GetTypeName(), "CN", 2) != 0) return false;
    const std::string name = actor->GetInstanceName();
    if (name.empty()) return false;
    for (int i = 0; i < connection->GetNumAttributes(); ++i) {
        std::string text;
        if (!connection->GetAttribute(connection->GetAttributeName(i), text)) continue;
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if (end == text.size() || text[end] == ',' || text[end] == '-') return true;
        }
    }
    return false;
}

bool holdsAttached(const KxActor* holder, const KxActor* actor) {
    int it = 0;
    while (KxActor* sub = holder->GetNextSubActor(it))
        if (sub == actor) return true;
    return false;
}

KxActor* findBlocker(KxSpace* space, KxActor* actor) {
    Box box;
    if (!actor || !space || !testBox(actor, box)) return nullptr;
    KxActor* env = space->envActor;
    if (env && env != actor && overlaps(actor, box, env)) return env;
    int it = 0;
    while (KxActor* other = space->GetNextActor(nullptr, it)) {
        if (other == actor || other->IsKindOf(KxEnv::m_RTTI) || connectionNames(other, actor) || onChain(other, actor) ||
            onChain(actor, other) || holdsAttached(other, actor))
            continue;
        if (overlaps(actor, box, other)) return other;
    }
    int sub = 0;
    while (KxActor* s = actor->GetNextSubActor(sub))
        if (KxActor* b = findBlocker(space, s)) return b;
    return nullptr;
}

}  // namespace

bool SelectionManager::isPlacementFree(KxActor** blocker) const {
    if (blocker) *blocker = nullptr;
    for (const NiPointer<KxActor>& a : selected_) {
        const gameflow::ActorSnapshotData* d = gameflow::snapshotOf(a);
        if (!d || d->nestedSelected) continue;
        if (KxActor* b = findBlocker(space_, a)) {
            if (blocker) *blocker = b;
            return false;
        }
    }
    for (const NiPointer<KxActor>& unit : dependents_)
        if (!isSupported(unit, nullptr, nullptr)) return false;
    return true;
}
