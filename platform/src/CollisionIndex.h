#pragma once
// Platform-private: what sweeps, picks, contacts, trigger spheres and bodies share.
#include <cstdint>
#include <memory>
#include <vector>

#include "ni/NiNode.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxGeometry.h"

class KxSpace;

// What an actor carries for collision (KxActor::GetCollision).
struct KxActorCollision {
    std::vector<std::unique_ptr<KxCollSphere>> spheres;
    std::unique_ptr<KxDynBody> body;
    std::vector<std::uint64_t> ignored;  // serials: never reused, so a gone actor matches nothing
};

namespace kxcoll {

// Level geometry: the space's environment actor, or any actor of the environment class.
bool IsLevelActor(const KxSpace& space, const KxActor* a);

// What the walk from a node up to the top of its tree finds.
struct Lineage {
    KxActor* owner = nullptr;  // the first actor up the tree, the node itself included
    bool culled = false;       // the node or one above it is hidden
    bool hiddenPlain = false;  // ... by a node that is no collision object
    bool nonsolid = false;     // the node or one above it is named "nonsolid..."
    bool underIgnore = false;  // the ignored actor is the node or one above it
    bool underRoot = false;    // the walk met the root
};
Lineage TraceUp(const NiAVObject* node, const NiAVObject* root, const KxActor* ignore);
// A collision object (a name ending in "CollObj", any case) is hidden from display on purpose:
// beams still strike it.
bool IsCollisionObject(const NiAVObject* node);

// A volume a query may test: its node, its shape now and its lineage.
struct Item {
    NiAVObject* node;
    kxgeom::Shape shape;
    Lineage lineage;
};
// Solid for sweeps, contacts and bodies.
inline bool IsSolid(const Item& i) {
    return i.node->GetBVsEnabled() && i.lineage.underRoot && !i.lineage.culled && !i.lineage.nonsolid &&
           !i.lineage.underIgnore;
}

// Struck by beams: as solid, except that hiding a collision object does not count.
inline bool IsStruckByBeam(const Item& i) {
    return i.node->GetBVsEnabled() && i.lineage.underRoot && !i.lineage.hiddenPlain && !i.lineage.nonsolid &&
           !i.lineage.underIgnore;
}

// Where two segments come nearest: along the first, from o by d (0..1), the point on the
// second, from a to b, and how near.
struct Approach {
    float along = 0.0f;
    NiPoint3 point;
    float distance = 0.0f;
};
Approach ApproachOf(const NiPoint3& o, const NiPoint3& d, const NiPoint3& a, const NiPoint3& b);

// How far a node's volume may reach from the node's world origin, whatever its rotation: a
// cheap first test before the matrix work (not finite numbers pass it and fail later).
float ReachOf(const NiAVObject& node);

// Visits every node with a volume in the actor's subtree, other actors' subtrees left out.
template <class F>
void ForEachOwnVolume(NiAVObject* node, const KxActor* actor, F&& f) {
    if (!node || (node != actor && node->IsKindOf(KxActor::m_RTTI))) return;
    if (node->GetCollisionVolume().type != NiCollisionVolume::NONE) f(node);
    if (NiNode* n = NiDynamicCast<NiNode>(node))
        for (unsigned i = 0; i < n->GetArrayCount(); ++i) ForEachOwnVolume(n->GetAt(i), actor, f);
}

// The volumes of one space. The level's (environment and ownerless ones) sit in a uniform grid
// over their world bounds, rebuilt at the first query of every update and when the space's
// actors change; the actors' volumes are read from the actors at each query, since actors move
// between updates. Every candidate's shape comes from its node at query time.
class SpaceIndex {
public:
    void Rebuild(KxSpace& space);
    bool Stale(const KxSpace& space) const;
    void MarkChanged() { changed_ = true; }
    // Candidates whose bounds overlap box (ignore only fills the lineage).
    void Gather(KxSpace& space, const kxgeom::Aabb& box, const KxActor* ignore, std::vector<Item>& out);
    // Candidates along a ray (unit direction).
    void GatherRay(KxSpace& space, const NiPoint3& origin, const NiPoint3& dir, std::vector<Item>& out);
    std::size_t LevelVolumes() const { return entries_.size(); }

private:
    struct Entry {
        NiAVObject* node;
        NiPointer<NiAVObject> keep;  // null for an actor's own node: the space holds actors
        kxgeom::Aabb box;
    };
    struct Print {
        std::size_t actors = 0;
        std::uint64_t serials = 0;
        const KxActor* env = nullptr;
        unsigned slots = 0;
        bool operator==(const Print&) const = default;
    };
    static Print printOf(const KxSpace& space);
    void collect(NiAVObject* node, const KxSpace& space);
    void buildGrid();
    void addEntry(KxSpace& space, std::uint32_t e, const kxgeom::Aabb* box, const KxActor* ignore,
                  std::vector<Item>& out);
    void nextQuery();
    struct Ray {
        NiPoint3 origin, dir;
    };
    void addActors(KxSpace& space, const kxgeom::Aabb* box, const Ray* ray, const KxActor* ignore,
                   std::vector<Item>& out);
    int cellOf(int axis, float v) const;

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> big_;  // entries spanning too many cells: tested every time
    std::vector<std::uint32_t> cellStart_, cellItems_;
    NiPoint3 origin_;
    float cell_ = 1.0f;
    int count_[3] = {0, 0, 0};
    std::vector<std::uint32_t> stamp_;
    std::uint32_t query_ = 0;
    Print print_;
    bool built_ = false;
    bool changed_ = false;
};

// The index of a space, made on first use and rebuilt when stale.
SpaceIndex& IndexOf(KxSpace& space);
// The same, as it stands (made when missing, not rebuilt).
SpaceIndex& UncheckedIndexOf(KxSpace& space);

// The sweep that CollideSegment and the bodies share.
struct SweepQuery {
    NiPoint3 start, delta;
    float radius = 0.0f;
    const KxActor* ignore = nullptr;   // its subtree is skipped
    const KxActor* pairsOf = nullptr;  // actors that ignore it are skipped (bodies)
    bool approachOnly = false;         // a touch at the start counts only when moving into it
    bool beam = false;                 // IsStruckByBeam rather than IsSolid
};
struct SweepResult {
    float fraction = 1.0f;
    NiPoint3 point, normal;
    NiAVObject* node = nullptr;
    KxActor* owner = nullptr;
};
bool Sweep(KxSpace& space, const SweepQuery& q, SweepResult& out);

}  // namespace kxcoll
