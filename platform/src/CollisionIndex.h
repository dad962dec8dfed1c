#pragma once
// Platform-private: what sweeps, picks, contacts, trigger spheres and bodies share.
#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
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

// Columns by number in one flat table (open addressing), each with the slots standing in it:
// a lookup reads one entry, and an entry holds its first few slots itself. A column once made
// stays (empty) until Clear.
class ColumnTable {
public:
    void Clear();
    void Add(int x, int y, std::uint32_t slot);
    void Remove(int x, int y, std::uint32_t slot);
    template <class F>
    void ForEach(int x, int y, F&& f) const {
        if (entries_.empty()) return;
        const Entry& e = entries_[find(x, y)];
        if (e.x != x || e.y != y || e.n == 0) return;
        const std::uint32_t inline_ = e.n < kInline ? e.n : kInline;
        for (std::uint32_t i = 0; i < inline_; ++i) f(e.first[i]);
        if (e.n > kInline)
            for (std::uint32_t s : more_[e.more]) f(s);
    }

private:
    static constexpr int kEmpty = INT_MIN;  // no column has this number (see kMaxColumnNumber)
    static constexpr std::uint32_t kInline = 4;
    struct Entry {
        int x = kEmpty, y = 0;
        std::uint32_t n = 0;
        std::uint32_t first[kInline] = {0, 0, 0, 0};
        std::uint32_t more = 0;  // its further slots: more_[more] (0: none yet)
    };
    // The entry of the column, or the empty one where it would go.
    std::size_t find(int x, int y) const {
        std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
        h ^= h >> 15;
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask)
            if (entries_[i].x == kEmpty || (entries_[i].x == x && entries_[i].y == y)) return i;
    }
    void grow();

    std::vector<Entry> entries_;  // a power of two of them, at most half used
    std::size_t used_ = 0;
    std::vector<std::vector<std::uint32_t>> more_;
};

// The broad phase over the actors' own volumes (the level's sit in SpaceIndex's grid): per
// actor the box around the reach of each of its volumes (ReachOf about the node's world
// origin), in a hash grid of columns over x and y (levels spread out flat; a ray straight
// down meets one column). The space lists the actors whose volumes changed (a world
// transform recomputed, a volume set, a node attached or detached under them); those are
// read again before the next query, and every actor when the space's list of actors changed.
// Queries hand out every actor that may be concerned, in the space's order; the caller's
// own tests decide, so answers are those of a walk over every actor.
class ActorGrid {
public:
    // The actors whose box may meet box, the level's left out. False when the grid cannot
    // answer (a box that is not finite or spans too many columns): the caller walks every
    // actor then.
    bool Candidates(KxSpace& space, const kxgeom::Aabb& box, std::vector<KxActor*>& out);
    // The same for the actors whose box may meet the line through origin along dir, both ways.
    bool CandidatesOnLine(KxSpace& space, const NiPoint3& origin, const NiPoint3& dir, std::vector<KxActor*>& out);
    // The actor's own volume nodes as ForEachOwnVolume visits them, while the grid knows them
    // (no volume set and no node come or gone among them since it last read them); null
    // otherwise.
    const std::vector<NiAVObject*>* VolumesOf(const KxSpace& space, const KxActor* a) const;
    // Reads what the space listed as moved; true when a level actor was among it (or every
    // actor was read again) since the last TakeLevelMoved.
    void Sync(KxSpace& space) { sync(space); }
    bool TakeLevelMoved() {
        const bool moved = levelMoved_;
        levelMoved_ = false;
        return moved;
    }

private:
    enum class Where : unsigned char { None, Grid, Always };
    struct Slot {
        KxActor* actor = nullptr;  // the space holds it while its list stands
        Where where = Where::None;
        int lo[2] = {0, 0}, hi[2] = {0, 0};  // its columns
        kxgeom::Aabb box;
        // Its own volume nodes in the order ForEachOwnVolume visits them, when known.
        std::vector<NiAVObject*> volumes;
        bool known = false;
    };
    void sync(KxSpace& space);
    void rebuild(KxSpace& space);
    // Reads the actor's box again (walk: its volume nodes too) and moves its slot to the
    // columns it now meets.
    void refresh(KxSpace& space, std::uint32_t slot, bool walk);
    int slotOf(const KxActor* a) const;
    void unplace(std::uint32_t slot);
    void place(std::uint32_t slot);
    // Where the actor belongs now, its box and its columns (walk: its volume nodes first).
    Where read(KxSpace& space, KxActor* a, Slot& into, bool walk) const;
    // The column of a coordinate; false when it cannot be numbered (not finite, too far out).
    bool columnOf(double v, int& c) const;
    // Starts a query: the stamps move on, the found list holds the slots every query takes.
    void begin();
    // Takes every slot of the column.
    void take(int x, int y);
    void finish(std::vector<KxActor*>& out);

    std::vector<Slot> slots_;  // in the space's order
    std::unordered_map<const KxActor*, std::uint32_t> slotOf_;
    std::vector<std::uint32_t> always_;  // in slot order
    ColumnTable columns_;
    kxgeom::Aabb bounds_;  // around every box placed since the last rebuild
    bool anyPlaced_ = false;
    float cell_ = 1.0f;
    std::uint64_t version_ = 0;
    const KxActor* env_ = nullptr;
    bool built_ = false;
    bool levelMoved_ = true;
    std::vector<std::uint32_t> stamp_, found_;
    std::uint32_t query_ = 0;
};

// The volumes of one space. The level's (environment and ownerless ones) sit in a uniform grid
// over their world bounds, rebuilt at the first query of every update and when the space's
// actors change; the actors' volumes are read from the actors at each query, since actors move
// between updates. Every candidate's shape comes from its node at query time.
class SpaceIndex {
public:
    void Rebuild(KxSpace& space);
    bool Stale(const KxSpace& space) const;
    void MarkChanged() { changed_ = true; }
    // An update starts: the level's volumes are indexed again at the next query when they
    // may have changed since they were last (a level actor or a node of the space itself
    // moved, a volume was set, a node came or went); otherwise the index stands as it is.
    void UpdateStarts(KxSpace& space);
    // Candidates whose bounds overlap box (ignore only fills the lineage).
    void Gather(KxSpace& space, const kxgeom::Aabb& box, const KxActor* ignore, std::vector<Item>& out);
    // Candidates along a ray (unit direction).
    void GatherRay(KxSpace& space, const NiPoint3& origin, const NiPoint3& dir, std::vector<Item>& out);
    std::size_t LevelVolumes() const { return entries_.size(); }
    ActorGrid& Actors() { return actors_; }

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
    bool levelMoved_ = true;  // since the last Rebuild
    ActorGrid actors_;
    std::vector<KxActor*> candidates_;
};

// Visits the actor's own volume nodes as ForEachOwnVolume does, from the space's broad phase
// when it knows them.
template <class F>
void ForEachVolumeOf(KxSpace& space, KxActor* a, F&& f);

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

template <class F>
void ForEachVolumeOf(KxSpace& space, KxActor* a, F&& f) {
    // By place: f makes no volume come or go, but may ask the index (which reads the list
    // again only when one did).
    if (const std::vector<NiAVObject*>* volumes = UncheckedIndexOf(space).Actors().VolumesOf(space, a))
        for (std::size_t i = 0; i < volumes->size(); ++i) f((*volumes)[i]);
    else
        ForEachOwnVolume(a, a, f);
}

}  // namespace kxcoll
