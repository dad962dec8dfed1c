// Sweeps, the level index behind them, trigger spheres and the actors' collision switches.
#include <algorithm>
#include <cmath>
#include <new>

#include "CollisionIndex.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"

namespace kxcoll {

// The index rides on its space as extra data, so it lives and dies with the space.
class KxCollisionIndexData : public NiExtraData {
    NI_DECLARE_RTTI;
    SpaceIndex index;
};
NI_IMPLEMENT_RTTI(KxCollisionIndexData, NiExtraData)

namespace {
// Cells per axis and cells per volume before the grid stops paying.
constexpr int kMaxCellsPerAxis = 256;
constexpr std::size_t kBigCellsFloor = 64;

void grow(kxgeom::Aabb& a, const kxgeom::Aabb& b) {
    a.min = {std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::min(a.min.z, b.min.z)};
    a.max = {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y), std::max(a.max.z, b.max.z)};
}

kxgeom::Aabb inflate(const kxgeom::Aabb& a, float by) {
    const NiPoint3 d(by, by, by);
    return {a.min - d, a.max + d};
}
}  // namespace

// Level actors, meaning the space's envActor or any KxEnv, have their volumes in the level index.
// Other actors go through the actor grid, and this test decides which of the two holds a volume.
bool IsLevelActor(const KxSpace& space, const KxActor* a) {
    return a && (a == space.envActor || a->IsKindOf(KxEnv::m_RTTI));
}

bool IsCollisionObject(const NiAVObject* node) { return node && node->NameIsCollisionObject(); }

// One climb from the node to the root gathers what the filters need. The owner is the nearest
// actor, since the first one met is kept, while the hidden and nonsolid marks count from any node
// on the way. If the root is not met, underRoot stays false: the node is not in that space.
Lineage TraceUp(const NiAVObject* node, const NiAVObject* root, const KxActor* ignore) {
    Lineage l;
    for (const NiAVObject* n = node; n; n = n->GetParent()) {
        if (n->GetAppCulled()) {
            l.culled = true;
            // Kept apart from culled so that callers can tell a hidden collision object from a
            // node hidden for any other reason.
            if (!IsCollisionObject(n)) l.hiddenPlain = true;
        }
        if (n->NameIsNonsolid()) l.nonsolid = true;
        if (ignore && n == ignore) l.underIgnore = true;
        if (!l.owner && n->IsKindOf(KxActor::m_RTTI)) l.owner = const_cast<KxActor*>(static_cast<const KxActor*>(n));
        if (n == root) {
            l.underRoot = true;
            break;
        }
    }
    return l;
}

// ---------------------------------------------------------------- the index
SpaceIndex::Print SpaceIndex::printOf(const KxSpace& space) {
    // A cheap fingerprint of what the space holds. A different print makes the index stale; a node
    // that merely moves does not show in it and is reported through changed_.
    Print p;
    p.actors = static_cast<std::size_t>(space.GetNumActors());
    p.serials = space.GetActorsPrint();
    p.env = space.envActor;
    p.slots = space.GetArrayCount();
    return p;
}

bool SpaceIndex::Stale(const KxSpace& space) const { return !built_ || changed_ || !(printOf(space) == print_); }

void SpaceIndex::collect(NiAVObject* node, const KxSpace& space) {
    if (!node) return;
    const bool isActor = node->IsKindOf(KxActor::m_RTTI);
    // The whole subtree of such an actor is skipped, including anything it carries, because its
    // nodes are read at query time.
    if (isActor && !IsLevelActor(space, static_cast<KxActor*>(node))) return;  // read live
    kxgeom::Shape s;
    if (node->GetCollisionVolume().type != NiCollisionVolume::NONE && kxgeom::WorldShape(*node, s))
        entries_.push_back({node, isActor ? nullptr : node, kxgeom::BoundsOf(s)});
    if (NiNode* n = NiDynamicCast<NiNode>(node))
        for (unsigned i = 0; i < n->GetArrayCount(); ++i) collect(n->GetAt(i), space);
}

// Collects the level's volumes again and rebuilds the grid only if something differs. The walk
// goes in tree order, so an unchanged level gives the same entries at the same indices and the
// numbers stored in the old grid still fit.
void SpaceIndex::Rebuild(KxSpace& space) {
    std::vector<Entry> previous;
    previous.swap(entries_);
    collect(&space, space);
    // Level geometry seldom moves: when every volume kept its place the grid stands.
    const bool same = std::equal(entries_.begin(), entries_.end(), previous.begin(), previous.end(),
                                 [](const Entry& a, const Entry& b) {
                                     return a.node == b.node && a.box.min == b.box.min && a.box.max == b.box.max;
                                 });
    if (!same || !built_) buildGrid();
    // Stamps record the query that last saw an entry. Zero stands for none, because nextQuery
    // raises query_ to 1 before the first use.
    stamp_.assign(entries_.size(), 0);
    query_ = 0;
    print_ = printOf(space);
    built_ = true;
    changed_ = false;
    levelMoved_ = false;
}

// The sync comes first because it is what finds level actors among the moved ones. levelMoved_
// stays set until a Rebuild, so repeated calls keep the index marked as changed.
void SpaceIndex::UpdateStarts(KxSpace& space) {
    actors_.Sync(space);
    if (actors_.TakeLevelMoved()) levelMoved_ = true;
    if (space.TakeLevelNodesChanged()) levelMoved_ = true;
    if (levelMoved_) changed_ = true;
}

// Clamped, so a position outside the grid falls into the edge cell. With origin 0, cell size 10
// and 5 cells, 37 gives cell 3, -4 gives 0 and 50 gives 4. Clamping before the cast also keeps the
// number within int.
int SpaceIndex::cellOf(int axis, float v) const {
    const double c = std::floor((double(v) - double(origin_[axis])) / double(cell_));
    return static_cast<int>(std::clamp(c, 0.0, double(count_[axis] - 1)));
}

// Picks a cell size, then packs the cells' contents into one array in two passes: count, then
// fill. A volume is listed in each cell its box touches.
void SpaceIndex::buildGrid() {
    big_.clear();
    cellStart_.clear();
    cellItems_.clear();
    count_[0] = count_[1] = count_[2] = 0;
    const std::size_t n = entries_.size();
    // Leaves cellStart_ empty, which the queries take as having no grid.
    if (n == 0) return;
    kxgeom::Aabb all = entries_[0].box;
    std::vector<float> sizes;
    sizes.reserve(n);
    for (const Entry& e : entries_) {
        grow(all, e.box);
        const NiPoint3 d = e.box.max - e.box.min;
        sizes.push_back(std::max({d.x, d.y, d.z}));
    }
    // About one cell per volume over the axes the level really spans, and no smaller than a
    // typical volume, so that most volumes sit in a few cells.
    double ext[3];
    bool flat[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) ext[i] = std::max(double(all.max[i]) - double(all.min[i]), 1e-3);
    double s = std::max({ext[0], ext[1], ext[2]});
    // Axes thinner than a cell are left out of the estimate. With 100 volumes in 100 x 100 x 1,
    // the first pass gives the cube root of 100, about 4.6; z is thinner and drops out, and the
    // second pass gives the square root of 100, so s is 10 and the grid 10 x 10 x 1.
    for (int pass = 0; pass < 3; ++pass) {
        double prod = 1.0;
        int k = 0;
        for (int i = 0; i < 3; ++i)
            if (!flat[i]) prod *= ext[i], ++k;
        if (k == 0) break;
        s = std::pow(prod / double(n), 1.0 / k);
        bool more = false;
        for (int i = 0; i < 3; ++i)
            if (!flat[i] && ext[i] < s) flat[i] = more = true;
        if (!more) break;
    }
    // Finds the median size without a full sort. It reorders sizes, which no longer match the
    // entries afterwards and are not used again.
    std::nth_element(sizes.begin(), sizes.begin() + n / 2, sizes.end());
    s = std::max({s, double(sizes[n / 2]), 1e-3});
    // Widens the cells until the grid is no larger than four cells per volume plus 64, which is
    // 464 for 100 volumes. It ends because the counts fall toward one cell per axis.
    for (;;) {
        std::size_t total = 1;
        for (int i = 0; i < 3; ++i) {
            count_[i] = static_cast<int>(std::clamp(std::ceil(ext[i] / s), 1.0, double(kMaxCellsPerAxis)));
            total *= std::size_t(count_[i]);
        }
        if (total <= 4 * n + 64) break;
        s *= 1.25;
    }
    cell_ = static_cast<float>(s);
    origin_ = all.min;
    const std::size_t total = std::size_t(count_[0]) * count_[1] * count_[2];
    // A volume over more than an eighth of the grid, and more than the floor, goes to big_ and is
    // tested in each query instead of filling all those cells. The floor matters for small grids:
    // an eighth of 100 cells would be only 12.
    const std::size_t bigLimit = std::max(kBigCellsFloor, total / 8);

    struct Range {
        int lo[3], hi[3];
    };
    std::vector<Range> ranges(n);
    std::vector<char> isBig(n, 0);
    std::vector<std::uint32_t> counts(total + 1, 0);
    for (std::size_t e = 0; e < n; ++e) {
        Range& r = ranges[e];
        std::size_t cells = 1;
        for (int i = 0; i < 3; ++i) {
            r.lo[i] = cellOf(i, entries_[e].box.min[i]);
            r.hi[i] = cellOf(i, entries_[e].box.max[i]);
            cells *= std::size_t(r.hi[i] - r.lo[i] + 1);
        }
        if (cells > bigLimit) {
            isBig[e] = 1;
            big_.push_back(static_cast<std::uint32_t>(e));
            continue;
        }
        for (int z = r.lo[2]; z <= r.hi[2]; ++z)
            for (int y = r.lo[1]; y <= r.hi[1]; ++y)
                for (int x = r.lo[0]; x <= r.hi[0]; ++x) ++counts[(std::size_t(z) * count_[1] + y) * count_[0] + x];
    }
    cellStart_.assign(total + 1, 0);
    // Running sums turn counts into start positions: counts 2, 0, 3 give starts 0, 2, 2, 5. The
    // items of cell c lie from cellStart_[c] up to but not including cellStart_[c + 1], and an
    // empty cell has equal ends.
    for (std::size_t c = 0; c < total; ++c) cellStart_[c + 1] = cellStart_[c] + counts[c];
    cellItems_.resize(cellStart_[total]);
    // The next free place in each cell, kept as a copy because cellStart_ itself must stay as it
    // is for the queries.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    // Visits the same cells as the counting pass, so each cell's stretch is filled exactly.
    for (std::size_t e = 0; e < n; ++e) {
        if (isBig[e]) continue;
        const Range& r = ranges[e];
        for (int z = r.lo[2]; z <= r.hi[2]; ++z)
            for (int y = r.lo[1]; y <= r.hi[1]; ++y)
                for (int x = r.lo[0]; x <= r.hi[0]; ++x)
                    cellItems_[fill[(std::size_t(z) * count_[1] + y) * count_[0] + x]++] = static_cast<std::uint32_t>(e);
    }
}

// Turns an index entry into a query item. The shape is computed afresh from the node, so the
// stored box serves to find the entry but not to judge it. A ray query passes no box and skips the
// overlap test.
void SpaceIndex::addEntry(KxSpace& space, std::uint32_t e, const kxgeom::Aabb* box, const KxActor* ignore,
                          std::vector<Item>& out) {
    NiAVObject* node = entries_[e].node;
    Item item{node, {}, {}};
    if (!kxgeom::WorldShape(*node, item.shape)) return;
    if (box && !kxgeom::BoundsOf(item.shape).Overlaps(*box)) return;
    item.lineage = TraceUp(node, &space, ignore);
    // Gone from the space, or carried off by an actor since the index was built.
    if (!item.lineage.underRoot || (item.lineage.owner && !IsLevelActor(space, item.lineage.owner))) return;
    out.push_back(item);
}

// Finds where the segment from o along d comes closest to the segment a to b; along is the
// fraction of d. For o at the origin, d = (10,0,0), a = (4,3,0), b = (4,5,0): s is 0.4 and t is
// -1.5, which is clamped to 0, so the point is a and the distance 3.
Approach ApproachOf(const NiPoint3& o, const NiPoint3& d, const NiPoint3& a, const NiPoint3& b) {
    const NiPoint3 e = b - a, w = o - a;
    const float dd = d * d, ee = e * e, de = d * e, dw = d * w, ew = e * w;
    float s = 0.0f, t = 0.0f;
    // The second segment is practically a point, so the origin of the move is projected straight
    // onto it.
    if (ee <= 1e-12f) {
        s = dd > 0.0f ? std::clamp(-dw / dd, 0.0f, 1.0f) : 0.0f;
    } else {
        const float denom = dd * ee - de * de;
        // For nearly parallel segments the division has no stable answer, so s starts at 0 and t
        // follows from it. The threshold grows with both lengths, so scale does not change what
        // counts as parallel.
        s = denom > 1e-12f * dd * ee ? std::clamp((de * ew - ee * dw) / denom, 0.0f, 1.0f) : 0.0f;
        t = (de * s + ew) / ee;
        // Clamping t moves the nearest point to an end of the segment, so s has to be found again
        // for that end.
        if (t < 0.0f || t > 1.0f) {
            t = std::clamp(t, 0.0f, 1.0f);
            s = dd > 0.0f ? std::clamp((de * t - dw) / dd, 0.0f, 1.0f) : 0.0f;
        }
    }
    Approach r;
    r.along = s;
    r.point = a + e * t;
    r.distance = ((o + d * s) - r.point).Length();
    return r;
}

// A radius around the node's world origin that holds the volume at any rotation. A sphere of
// radius 1 centred at (3,4,0) under scale 2 reaches (5 + 1) * 2 = 12.
float ReachOf(const NiAVObject& node) {
    const NiCollisionVolume& v = node.GetCollisionVolume();
    const float size = v.type == NiCollisionVolume::SPHERE ? std::fabs(v.radius) : v.halfExtents.Length();
    return (v.center.Length() + size) * std::fabs(node.GetWorldScale());
}

// Adds the volumes of actors outside the level, read live. Callers pass either a box or a ray, and
// the actor grid narrows the actors for whichever it is.
void SpaceIndex::addActors(KxSpace& space, const kxgeom::Aabb* box, const Ray* ray, const KxActor* ignore,
                           std::vector<Item>& out) {
    auto visit = [&](KxActor* a) {
        // The grid can hand out an actor that is listed here while its space pointer says
        // otherwise; it is dropped at this point.
        if (a->space != &space || IsLevelActor(space, a)) return;
        ForEachVolumeOf(space, a, [&](NiAVObject* node) {
            // Most actors' volumes are far from the query: leave them before any matrix work
            // (numbers that are not finite fail no test here and are refused below).
            const NiPoint3& c = node->GetWorldTranslate();
            const float reach = ReachOf(*node);
            if (box && (c.x + reach < box->min.x || c.x - reach > box->max.x || c.y + reach < box->min.y ||
                        c.y - reach > box->max.y || c.z + reach < box->min.z || c.z - reach > box->max.z))
                return;
            if (ray) {
                const NiPoint3 d = c - ray->origin;
                const float along = d * ray->dir;
                // Drops volumes wholly behind the origin or farther from the line than their
                // reach. The projection is a distance only while the ray's direction has unit
                // length.
                if (along < -reach || (d - ray->dir * along).SqrLength() > reach * reach) return;
            }
            Item item{node, {}, {}};
            if (!kxgeom::WorldShape(*node, item.shape)) return;
            if (box && !kxgeom::BoundsOf(item.shape).Overlaps(*box)) return;
            item.lineage = TraceUp(node, &space, ignore);
            if (item.lineage.underRoot) out.push_back(item);
        });
    };
    // The grid hands out every actor whose volumes may meet the box or the ray, in the
    // space's order.
    if (box ? actors_.Candidates(space, *box, candidates_)
            : ray && actors_.CandidatesOnLine(space, ray->origin, ray->dir, candidates_)) {
        for (KxActor* a : candidates_) visit(a);
        return;
    }
    // The grid declined, because the query covers too many columns or has numbers it cannot place,
    // so each actor of the space is visited.
    int it = 0;
    while (KxActor* a = space.GetNextActor(nullptr, it)) visit(a);
}

// ---------------------------------------------------------------- the actors' broad phase
namespace {
// An actor spanning more columns than this is handed to every query; a query spanning more
// walks every actor.
constexpr std::size_t kMaxActorColumns = 64;
constexpr std::size_t kMaxQueryColumns = 1024;
// Column numbers stay well inside int.
constexpr double kMaxColumnNumber = 1e8;

// The box around the reach of the volumes; false without one. Numbers that are not finite
// leave finite false.
bool reachBox(const std::vector<NiAVObject*>& volumes, kxgeom::Aabb& box, bool& finite) {
    bool any = false;
    finite = true;
    for (NiAVObject* node : volumes) {
        const NiPoint3& c = node->GetWorldTranslate();
        const float reach = ReachOf(*node);
        // The same sums as the queries' own tests, so that a volume they keep lies inside.
        const NiPoint3 lo(c.x - reach, c.y - reach, c.z - reach), hi(c.x + reach, c.y + reach, c.z + reach);
        if (!kxgeom::IsFinite(lo) || !kxgeom::IsFinite(hi)) finite = false;
        if (!any) box = {lo, hi};
        else grow(box, {lo, hi});
        any = true;
    }
    return any;
}

void ownVolumes(KxActor* a, std::vector<NiAVObject*>& out) {
    out.clear();
    ForEachOwnVolume(a, a, [&](NiAVObject* node) { out.push_back(node); });
}
}  // namespace

void ColumnTable::Clear() {
    entries_.assign(64, Entry{});
    used_ = 0;
    // Entry 0 is a dummy, which lets a more of 0 mean that a column has no overflow list yet.
    more_.assign(1, {});
}

// An entry's place depends on the size of the table, so each is looked up again in the larger one.
// Overflow lists stay where they are; the entries keep their numbers.
void ColumnTable::grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    for (const Entry& e : old)
        if (e.x != kEmpty) entries_[find(e.x, e.y)] = e;
}

void ColumnTable::Add(int x, int y, std::uint32_t slot) {
    if (entries_.empty()) Clear();
    std::size_t i = find(x, y);
    if (entries_[i].x == kEmpty) {
        // Keeps the table at most half full: with 64 entries, the 33rd column makes it grow.
        // Growing moves the entries, so the place found before is looked up again.
        if ((used_ + 1) * 2 > entries_.size()) {
            grow();
            i = find(x, y);
        }
        entries_[i].x = x;
        entries_[i].y = y;
        ++used_;
    }
    Entry& e = entries_[i];
    // The first kInline slots sit in the entry itself; further ones go to a list in more_ that is
    // made on first need.
    if (e.n < kInline) {
        e.first[e.n] = slot;
    } else {
        if (e.more == 0) {
            e.more = static_cast<std::uint32_t>(more_.size());
            more_.emplace_back();
        }
        more_[e.more].push_back(slot);
    }
    ++e.n;
}

void ColumnTable::Remove(int x, int y, std::uint32_t slot) {
    if (entries_.empty()) return;
    Entry& e = entries_[find(x, y)];
    if (e.x != x || e.y != y) return;
    // Presents the inline places and the overflow list as one sequence numbered from 0.
    auto at = [&](std::uint32_t k) -> std::uint32_t& { return k < kInline ? e.first[k] : more_[e.more][k - kInline]; };
    for (std::uint32_t k = 0; k < e.n; ++k)
        if (at(k) == slot) {
            at(k) = at(e.n - 1);  // the last one takes its place: a column's order does not count
            // The count drops last, since at() and this test both need the old one. An emptied
            // column keeps its coordinates and its entry, so used_ does not go down.
            if (e.n > kInline) more_[e.more].pop_back();
            --e.n;
            return;
        }
}

bool ActorGrid::columnOf(double v, int& c) const {
    // Floor, not a cast, so that columns have the same width on both sides of zero: with a cell of
    // 1, -0.5 belongs to column -1, not 0.
    const double f = std::floor(v / double(cell_));
    if (!(f >= -kMaxColumnNumber && f <= kMaxColumnNumber)) return false;  // NaN fails too
    c = static_cast<int>(f);
    return true;
}

// Works out the actor's box and columns and says where it belongs, without touching the table.
// With walk false the volumes listed before are reused and only their positions are read again.
ActorGrid::Where ActorGrid::read(KxSpace& space, KxActor* a, Slot& into, bool walk) const {
    // Stays false on the two early returns below, where the volume list has not been read, so
    // VolumesOf does not offer it.
    into.known = false;
    if (IsLevelActor(space, a)) return Where::None;  // in the level's grid
    if (a->space != &space) return Where::Always;     // every query skips it while so
    if (walk) ownVolumes(a, into.volumes);
    into.known = true;
    bool finite = true;
    // An actor without volumes is kept out of both lists, since no query could hit it.
    if (!reachBox(into.volumes, into.box, finite)) return Where::None;
    // Without a finite box or usable column numbers the actor cannot be placed, so it is handed to
    // each query.
    if (!finite || !columnOf(into.box.min.x, into.lo[0]) || !columnOf(into.box.min.y, into.lo[1]) ||
        !columnOf(into.box.max.x, into.hi[0]) || !columnOf(into.box.max.y, into.hi[1]))
        return Where::Always;
    // Columns divide x and y only; height is left to the box tests. A box from column (0,0) to
    // (7,7) covers 64 and fits, while one to (8,8) covers 81 and goes to the always list.
    const std::size_t columns = std::size_t(into.hi[0] - into.lo[0] + 1) * std::size_t(into.hi[1] - into.lo[1] + 1);
    return columns > kMaxActorColumns ? Where::Always : Where::Grid;
}

// Relies on the slot still holding the place and columns it was entered with; with newer ones it
// would leave stale entries behind in the table.
void ActorGrid::unplace(std::uint32_t s) {
    Slot& slot = slots_[s];
    if (slot.where == Where::Always) {
        const auto at = std::lower_bound(always_.begin(), always_.end(), s);
        if (at != always_.end() && *at == s) always_.erase(at);
    } else if (slot.where == Where::Grid) {
        for (int y = slot.lo[1]; y <= slot.hi[1]; ++y)
            for (int x = slot.lo[0]; x <= slot.hi[0]; ++x) columns_.Remove(x, y, s);
    }
    slot.where = Where::None;
}

void ActorGrid::place(std::uint32_t s) {
    const Slot& slot = slots_[s];
    if (slot.where == Where::Always) {
        // The list stays sorted, which unplace needs for its binary search.
        always_.insert(std::lower_bound(always_.begin(), always_.end(), s), s);
    } else if (slot.where == Where::Grid) {
        for (int y = slot.lo[1]; y <= slot.hi[1]; ++y)
            for (int x = slot.lo[0]; x <= slot.hi[0]; ++x) columns_.Add(x, y, s);
        // The bounds only grow until the next rebuild. Being too large costs a ray query some time
        // but loses no actor.
        if (anyPlaced_) grow(bounds_, slot.box);
        else bounds_ = slot.box;
        anyPlaced_ = true;
    }
}

// Reads the actor again and moves it in the table only when its place or its columns changed, so
// small moves within the same columns cost no table work.
void ActorGrid::refresh(KxSpace& space, std::uint32_t s, bool walk) {
    Slot& slot = slots_[s];
    const Where was = slot.where;
    const int lo[2] = {slot.lo[0], slot.lo[1]}, hi[2] = {slot.hi[0], slot.hi[1]};
    // Unplacing reads only the columns and the place, which stay as they were until then.
    const Where now = read(space, slot.actor, slot, walk || !slot.known);
    const bool sameColumns = std::equal(lo, lo + 2, slot.lo) && std::equal(hi, hi + 2, slot.hi);
    if (now == was && (now != Where::Grid || sameColumns)) {
        // The box may have shifted inside the same columns, so the common bounds must still take
        // it in.
        if (now == Where::Grid) grow(bounds_, slot.box);
        return;
    }
    const int newLo[2] = {slot.lo[0], slot.lo[1]}, newHi[2] = {slot.hi[0], slot.hi[1]};
    // read has already overwritten the slot, so the old columns and place go back in for unplace,
    // and the new ones follow for place.
    std::copy(lo, lo + 2, slot.lo);
    std::copy(hi, hi + 2, slot.hi);
    slot.where = was;
    unplace(s);
    std::copy(newLo, newLo + 2, slot.lo);
    std::copy(newHi, newHi + 2, slot.hi);
    slot.where = now;
    place(s);
}

void ActorGrid::rebuild(KxSpace& space) {
    // The listed actors are alive (one that leaves the space empties the list); those the
    // list lost are read below with the rest.
    for (KxActor* a : space.MovedActors()) a->collisionMoved = false;
    // The rebuild reads each actor anyway, so what was waiting in the list is covered.
    space.MovedActors().clear();
    slots_.clear();
    slotOf_.clear();
    always_.clear();
    columns_.Clear();
    anyPlaced_ = false;
    // Columns about as wide as a typical actor's box, so that most actors stand in a few.
    std::vector<float> sizes;
    int it = 0;
    while (KxActor* a = space.GetNextActor(nullptr, it)) {
        a->collisionMoved = false;
        a->collisionStructure = false;
        // Slots are numbered in the space's own order, which is why sorting slot numbers in finish
        // gives that order back.
        a->collisionSlot = static_cast<int>(slots_.size());
        slotOf_.emplace(a, static_cast<std::uint32_t>(slots_.size()));
        slots_.emplace_back();
        Slot& slot = slots_.back();
        slot.actor = a;
        // The actor keeps its slot, so the numbering has no gaps, but it has no part in the choice
        // of column width.
        if (a->space != &space || IsLevelActor(space, a)) continue;
        ownVolumes(a, slot.volumes);
        slot.known = true;
        bool finite = true;
        if (reachBox(slot.volumes, slot.box, finite) && finite)
            sizes.push_back(std::max(slot.box.max.x - slot.box.min.x, slot.box.max.y - slot.box.min.y));
    }
    // The median width, but at least 1. For widths 1, 2 and 40 the columns are 2 wide, so one huge
    // actor does not stretch them.
    cell_ = 1.0f;
    if (!sizes.empty()) {
        std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
        cell_ = std::max(sizes[sizes.size() / 2], 1.0f);
    }
    // A second pass, because no column can be worked out before cell_ is set. The volumes were
    // listed above, so read does not walk the nodes again.
    for (std::uint32_t s = 0; s < slots_.size(); ++s) {
        slots_[s].where = read(space, slots_[s].actor, slots_[s], false);
        place(s);
    }
    stamp_.assign(slots_.size(), 0);
    query_ = 0;
    version_ = space.GetActorsVersion();
    env_ = space.envActor;
    built_ = true;
    levelMoved_ = true;  // what moved before is not known
}

// Brings the grid up to date before a query. A changed actor list or another envActor calls for a
// full rebuild, since slot numbers and the level test depend on them; otherwise only the actors
// reported as moved are read again.
void ActorGrid::sync(KxSpace& space) {
    if (!built_ || version_ != space.GetActorsVersion() || env_ != space.envActor) {
        rebuild(space);
        return;
    }
    std::vector<KxActor*>& moved = space.MovedActors();
    for (KxActor* a : moved) {
        // Cleared so that the next move of this actor lists it again; TakeVolumeChange adds it
        // only while the flag is off.
        a->collisionMoved = false;
        const bool structure = a->collisionStructure;
        a->collisionStructure = false;
        // A level actor's volumes are not in this grid, so the move is noted for UpdateStarts to
        // pick up.
        if (IsLevelActor(space, a)) levelMoved_ = true;
        if (const int s = slotOf(a); s >= 0) refresh(space, static_cast<std::uint32_t>(s), structure);
    }
    moved.clear();
}

// collisionSlot is a shortcut that another space's grid may have overwritten, so it counts only if
// the slot names this very actor. Otherwise the map decides, and -1 means the actor is not in this
// grid.
int ActorGrid::slotOf(const KxActor* a) const {
    const int s = a->collisionSlot;
    if (s >= 0 && std::size_t(s) < slots_.size() && slots_[s].actor == a) return s;
    const auto at = slotOf_.find(a);
    return at == slotOf_.end() ? -1 : static_cast<int>(at->second);
}

// Gives the stored volume list only while it still matches the actor. Null covers an unbuilt grid,
// another space, a reported change of structure and a changed actor list.
const std::vector<NiAVObject*>* ActorGrid::VolumesOf(const KxSpace& space, const KxActor* a) const {
    if (!built_ || a->space != &space || a->collisionStructure || version_ != space.GetActorsVersion()) return nullptr;
    const int s = slotOf(a);
    return s >= 0 && slots_[s].known ? &slots_[s].volumes : nullptr;
}

void ActorGrid::begin() {
    // A stamp equal to query_ marks a slot as found already, so the stamps need no clearing
    // between queries. When the counter wraps to 0 they are cleared once, or old stamps could
    // match again.
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
    found_.clear();
    for (std::uint32_t s : always_) {
        stamp_[s] = query_;
        found_.push_back(s);
    }
}

void ActorGrid::take(int x, int y) {
    columns_.ForEach(x, y, [&](std::uint32_t s) {
        if (stamp_[s] != query_) {
            stamp_[s] = query_;
            found_.push_back(s);
        }
    });
}

// Sorting by slot makes the result follow the space's order instead of the order in which the
// columns were visited.
void ActorGrid::finish(std::vector<KxActor*>& out) {
    std::sort(found_.begin(), found_.end());
    for (std::uint32_t s : found_) out.push_back(slots_[s].actor);
}

// Collects actors whose box may meet the query box, with those on the always list. False means the
// grid cannot answer; out is then empty and the caller has to walk the actors itself.
bool ActorGrid::Candidates(KxSpace& space, const kxgeom::Aabb& box, std::vector<KxActor*>& out) {
    out.clear();
    sync(space);
    int lo[2], hi[2];
    // The order of the tests matters: lo must be known not to exceed hi before the differences are
    // turned into unsigned counts.
    if (!columnOf(box.min.x, lo[0]) || !columnOf(box.min.y, lo[1]) || !columnOf(box.max.x, hi[0]) ||
        !columnOf(box.max.y, hi[1]) || lo[0] > hi[0] || lo[1] > hi[1] ||
        std::size_t(hi[0] - lo[0] + 1) * std::size_t(hi[1] - lo[1] + 1) > kMaxQueryColumns)
        return false;
    begin();
    for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) take(x, y);
    // A box that misses an actor's box misses each of its volumes' reach: the actor's nodes
    // are left unread.
    found_.erase(std::remove_if(found_.begin(), found_.end(),
                                [&](std::uint32_t s) {
                                    const Slot& slot = slots_[s];
                                    return slot.where == Where::Grid && !slot.box.Overlaps(box);
                                }),
                 found_.end());
    finish(out);
    return true;
}

// Works on the whole line, backward as well as forward, so candidates behind the origin can come
// back; addActors drops those. False means the same as for Candidates.
bool ActorGrid::CandidatesOnLine(KxSpace& space, const NiPoint3& origin, const NiPoint3& dir,
                                 std::vector<KxActor*>& out) {
    out.clear();
    sync(space);
    begin();
    // bounds_ holds nothing yet, so only the actors on the always list can matter.
    if (!anyPlaced_) {
        finish(out);
        return true;
    }
    // The line clipped to the box around every placed actor, a little wider for rounding.
    const double o[3] = {origin.x, origin.y, origin.z}, u[3] = {dir.x, dir.y, dir.z};
    double margin = 1e-3;
    for (int i = 0; i < 3; ++i)
        margin += 1e-5 * (std::fabs(o[i]) + std::fabs(double(bounds_.min[i])) + std::fabs(double(bounds_.max[i])));
    if (!std::isfinite(margin)) return false;
    // Each axis narrows the stretch of the line that lies inside the bounds: t0 is the latest
    // entry, t1 the earliest exit. If they cross, the line misses.
    double t0 = -1e300, t1 = 1e300;
    for (int i = 0; i < 3; ++i) {
        const double lo = double(bounds_.min[i]) - margin, hi = double(bounds_.max[i]) + margin;
        if (std::fabs(u[i]) < 1e-12) {
            if (o[i] < lo || o[i] > hi) t0 = 1.0, t1 = 0.0;  // beside the box: no actor near
            continue;
        }
        double a = (lo - o[i]) / u[i], b = (hi - o[i]) / u[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (t0 > t1) {
        finish(out);
        return true;
    }
    // Every column the clipped segment passes, each widened by the margin: along the axis it
    // runs most, column by column, the span of the other coordinate there.
    const double p0[2] = {o[0] + u[0] * t0, o[1] + u[1] * t0}, p1[2] = {o[0] + u[0] * t1, o[1] + u[1] * t1};
    // Stepping along the axis with the longer run keeps the span of the other coordinate within
    // one step small.
    const int major = std::fabs(p1[0] - p0[0]) >= std::fabs(p1[1] - p0[1]) ? 0 : 1, minor = 1 - major;
    const double first = std::min(p0[major], p1[major]), last = std::max(p0[major], p1[major]);
    int from, to;
    if (!columnOf(first - margin, from) || !columnOf(last + margin, to)) return false;
    const double run = p1[major] - p0[major];
    std::size_t columns = 0;
    for (int c = from; c <= to; ++c) {
        double lo = std::min(p0[minor], p1[minor]), hi = std::max(p0[minor], p1[minor]);
        // A line along z hardly runs in x or y. The division below would blow up, so the full
        // span, then about a point, is used. Otherwise, from (0,0) to (10,5) with a cell of 2,
        // column 1 runs from x = 2 to 4 and so from y = 1 to 2, margins aside.
        if (std::fabs(run) > 1e-9) {
            // The other coordinate where the segment is inside this column.
            const double a = std::max(double(c) * cell_ - margin, first);
            const double b = std::min(double(c + 1) * cell_ + margin, last);
            const double va = p0[minor] + (p1[minor] - p0[minor]) * ((a - p0[major]) / run);
            const double vb = p0[minor] + (p1[minor] - p0[minor]) * ((b - p0[major]) / run);
            lo = std::min(va, vb);
            hi = std::max(va, vb);
        }
        int mlo, mhi;
        if (!columnOf(lo - margin, mlo) || !columnOf(hi + margin, mhi)) return false;
        // Counted before the columns are read, so a line over too many of them gives up early. out
        // has not been filled at that point.
        columns += std::size_t(mhi - mlo + 1);
        if (columns > kMaxQueryColumns) return false;
        for (int m = mlo; m <= mhi; ++m) major == 0 ? take(c, m) : take(m, c);
    }
    // A line that misses an actor's box (a little wider) misses each of its volumes' reach.
    found_.erase(std::remove_if(found_.begin(), found_.end(),
                                [&](std::uint32_t s) {
                                    const Slot& slot = slots_[s];
                                    // An actor on the always list may have no usable box, so it is
                                    // kept untested.
                                    if (slot.where != Where::Grid) return false;
                                    double a0 = -1e300, a1 = 1e300;
                                    for (int i = 0; i < 3; ++i) {
                                        const double lo = double(slot.box.min[i]) - margin;
                                        const double hi = double(slot.box.max[i]) + margin;
                                        if (std::fabs(u[i]) < 1e-12) {
                                            if (o[i] < lo || o[i] > hi) return true;
                                            continue;
                                        }
                                        double a = (lo - o[i]) / u[i], b = (hi - o[i]) / u[i];
                                        if (a > b) std::swap(a, b);
                                        a0 = std::max(a0, a);
                                        a1 = std::min(a1, b);
                                    }
                                    return a0 > a1;
                                }),
                 found_.end());
    finish(out);
    return true;
}

void SpaceIndex::nextQuery() {
    if (++query_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        query_ = 1;
    }
}

// Collects the level volumes and actor volumes whose bounds meet the box. They are candidates
// only: solidity and the exact shapes are left to the caller.
void SpaceIndex::Gather(KxSpace& space, const kxgeom::Aabb& box, const KxActor* ignore, std::vector<Item>& out) {
    nextQuery();
    if (!cellStart_.empty()) {
        int lo[3], hi[3];
        bool outside = false;
        for (int i = 0; i < 3; ++i) {
            const float gridMax = origin_[i] + cell_ * count_[i];
            // cellOf clamps, so a box beyond the grid would be given the edge cells; this flag
            // spares reading them.
            if (box.max[i] < origin_[i] || box.min[i] > gridMax) outside = true;
            lo[i] = cellOf(i, box.min[i]);
            hi[i] = cellOf(i, box.max[i]);
        }
        if (!outside)
            for (int z = lo[2]; z <= hi[2]; ++z)
                for (int y = lo[1]; y <= hi[1]; ++y)
                    for (int x = lo[0]; x <= hi[0]; ++x) {
                        const std::size_t c = (std::size_t(z) * count_[1] + y) * count_[0] + x;
                        for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                            const std::uint32_t e = cellItems_[k];
                            // A volume stands in each cell it touches and would otherwise be added
                            // once per cell.
                            if (stamp_[e] == query_) continue;
                            stamp_[e] = query_;
                            addEntry(space, e, &box, ignore, out);
                        }
                    }
    }
    // Big volumes are in no cell, so they are offered separately and need no stamp.
    for (std::uint32_t e : big_) addEntry(space, e, &box, ignore, out);
    addActors(space, &box, nullptr, ignore, out);
}

void SpaceIndex::GatherRay(KxSpace& space, const NiPoint3& origin, const NiPoint3& dir, std::vector<Item>& out) {
    nextQuery();
    if (!cellStart_.empty()) {
        // Walk the cells the ray crosses, in order (a 3D digital differential analyser).
        double o[3] = {origin.x, origin.y, origin.z}, u[3] = {dir.x, dir.y, dir.z};
        // Starting at 0 leaves out the part of the grid behind the origin. The ray has no far end,
        // so only the grid's border stops the walk.
        double t0 = 0.0, t1 = 1e300;
        bool miss = false;
        for (int i = 0; i < 3 && !miss; ++i) {
            const double lo = origin_[i], hi = lo + double(cell_) * count_[i];
            if (std::fabs(u[i]) < 1e-12) {
                miss = o[i] < lo || o[i] > hi;
                continue;
            }
            double a = (lo - o[i]) / u[i], b = (hi - o[i]) / u[i];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            miss = t0 > t1;
        }
        if (!miss) {
            int cell[3], step[3];
            double tMax[3], tDelta[3];
            for (int i = 0; i < 3; ++i) {
                const double p = o[i] + u[i] * t0;
                // Rounding can put the entry point just outside the grid, so the cell is clamped
                // to it.
                cell[i] = static_cast<int>(
                    std::clamp(std::floor((p - origin_[i]) / cell_), 0.0, double(count_[i] - 1)));
                if (std::fabs(u[i]) < 1e-12) {
                    step[i] = 0;
                    tMax[i] = tDelta[i] = 1e300;
                } else {
                    step[i] = u[i] > 0.0 ? 1 : -1;
                    // The border the ray reaches next on this axis. With origin 0, cell 10 and a
                    // start at x = 3, a direction of +1 gives border 10 and tMax 7; -1 gives
                    // border 0 and tMax 3. Each further cell adds 10.
                    const double boundary = origin_[i] + double(cell_) * (cell[i] + (step[i] > 0 ? 1 : 0));
                    tMax[i] = (boundary - o[i]) / u[i];
                    tDelta[i] = double(cell_) / std::fabs(u[i]);
                }
            }
            for (;;) {
                const std::size_t c = (std::size_t(cell[2]) * count_[1] + cell[1]) * count_[0] + cell[0];
                for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                    const std::uint32_t e = cellItems_[k];
                    if (stamp_[e] == query_) continue;
                    stamp_[e] = query_;
                    addEntry(space, e, nullptr, nullptr, out);
                }
                // The axis whose border comes first decides the next cell, so no crossed cell is
                // passed over.
                int axis = 0;
                if (tMax[1] < tMax[axis]) axis = 1;
                if (tMax[2] < tMax[axis]) axis = 2;
                if (tMax[axis] > t1 || step[axis] == 0) break;
                cell[axis] += step[axis];
                if (cell[axis] < 0 || cell[axis] >= count_[axis]) break;
                tMax[axis] += tDelta[axis];
            }
        }
    }
    for (std::uint32_t e : big_) addEntry(space, e, nullptr, nullptr, out);
    const Ray ray{origin, dir};
    addActors(space, nullptr, &ray, nullptr, out);
}

// Creates the index on first use but does not bring it up to date, which is enough for a caller
// that only wants to mark it as changed.
SpaceIndex& UncheckedIndexOf(KxSpace& space) {
    auto* data = static_cast<KxCollisionIndexData*>(space.GetExtraData(KxCollisionIndexData::m_RTTI));
    if (!data) {
        data = new KxCollisionIndexData();
        space.SetExtraData(data);
    }
    return data->index;
}

// The usual way in for queries: a stale index is rebuilt before it is returned.
SpaceIndex& IndexOf(KxSpace& space) {
    SpaceIndex& index = UncheckedIndexOf(space);
    if (index.Stale(space)) index.Rebuild(space);
    return index;
}

// ---------------------------------------------------------------- the sweep
bool Sweep(KxSpace& space, const SweepQuery& q, SweepResult& out) {
    // Static to keep its memory between sweeps, so a sweep must not be started from within
    // another.
    static std::vector<Item> items;
    items.clear();
    const NiPoint3 end = q.start + q.delta;
    kxgeom::Aabb box{q.start, q.start};
    grow(box, {end, end});
    // The box around both ends is widened by the radius and the touch tolerance, so surfaces the
    // sphere would merely touch are gathered as well.
    IndexOf(space).Gather(space, inflate(box, q.radius + kxgeom::kTouchTolerance), q.ignore, items);

    const float length = q.delta.Length();
    const kxgeom::Sphere moving{q.start, q.radius};
    bool any = false;
    float bestFacing = 0.0f, bestDepth = 0.0f;
    for (const Item& item : items) {
        if (q.beam ? !IsStruckByBeam(item) : !IsSolid(item)) continue;
        KxActor* owner = item.lineage.owner;
        // An ignored pair lets the sweep pass through; volumes without an owner, or of pairsOf
        // itself, are not subject to this.
        if (q.pairsOf && owner && owner != q.pairsOf && q.pairsOf->IsIgnoringCollWith(owner)) continue;
        kxgeom::SweepHit h;
        if (!kxgeom::SweepSphere(moving, q.delta, item.shape, h)) continue;
        // How squarely it meets the surface, and how deep it starts in it: ties of fraction go
        // to the surface most against the move, then the deepest.
        const float facing = length > 0.0f ? (h.normal * q.delta) / length : 0.0f;
        // Facing is -1 for a head-on meeting, 0 for sliding along and positive for leaving.
        // Dropping the last two lets something already in contact move off again.
        if (h.atStart && q.approachOnly && facing >= -1e-5f) continue;  // sliding along or leaving
        // Negative when the sphere starts inside: a centre 0.3 in front of the surface with radius
        // 0.5 gives -0.2. The smaller number is the deeper one.
        const float depth = (q.start - h.point) * h.normal - q.radius;
        const float tie = 1e-6f;
        // any is tested first because out holds nothing to compare with before the first hit. Two
        // hits at fraction 0.25 with facings -1 and -0.2 are settled for -1.
        const bool better = !any || h.fraction < out.fraction - tie ||
                            (h.fraction <= out.fraction + tie &&
                             (facing < bestFacing - tie || (facing <= bestFacing + tie && depth < bestDepth)));
        if (!better) continue;
        any = true;
        out = {h.fraction, h.point, h.normal, item.node, owner};
        bestFacing = facing;
        bestDepth = depth;
    }
    return any;
}

}  // namespace kxcoll

// ---------------------------------------------------------------- KxSpace
bool KxSpace::CollideSegment(const NiPoint3& start, const NiPoint3& end, float radius, float& fraction,
                             NiPoint3& normal, NiPoint3& point, KxActor*& actorHit, KxActor* ignore) {
    // These two are set even when nothing is hit, so the caller can use fraction as the share of
    // the way that is free. normal and point are written only on a hit.
    fraction = 1.0f;
    actorHit = nullptr;
    if (!kxgeom::IsFinite(start) || !kxgeom::IsFinite(end) || !std::isfinite(radius)) return false;
    const NiPoint3 delta = end - start;
    if (!kxgeom::IsFinite(delta)) return false;  // finite ends whose difference overflows
    kxcoll::SweepQuery q;
    q.start = start;
    q.delta = delta;
    // A negative radius counts as zero, which sweeps a point.
    q.radius = std::max(radius, 0.0f);
    q.ignore = ignore;
    kxcoll::SweepResult r;
    if (!kxcoll::Sweep(*this, q, r)) return false;
    fraction = r.fraction;
    normal = r.normal;
    point = r.point;
    actorHit = r.owner;
    return true;
}

void KxCollisionChanged(KxSpace* space) {
    // Only marks the index; the work waits for the next IndexOf, so a run of changes costs one
    // rebuild.
    if (space) kxcoll::UncheckedIndexOf(*space).MarkChanged();
}

// ---------------------------------------------------------------- spheres and switches
KxCollSphere::KxCollSphere(KxActor* owner, NiAVObject* node, float r)
    : radius(r), owner_(owner), node_(node), keep_(node && node != owner ? node : nullptr) {}

// Adds a trigger sphere to this actor or to one of the nodes below it; a null node means the actor
// itself. Null comes back for a radius that is not finite or not positive.
KxCollSphere* KxActor::AddCollSphere(NiAVObject* node, float radius) {
    if (!std::isfinite(radius) || radius <= 0.0f) return nullptr;
    if (node) {
        const NiAVObject* up = node;
        while (up && up != this) up = up->GetParent();
        if (!up) return nullptr;  // someone else's node
    }
    if (!collision_) {
        collision_ = new KxActorCollision();
        if (space) space->NoteCollidable(this);
    }
    // Each sphere is allocated on its own, so the pointer returned stays good when the vector
    // grows.
    collision_->spheres.push_back(std::make_unique<KxCollSphere>(this, node, radius));
    if (space) space->NoteSphereOwner(this);
    return collision_->spheres.back().get();
}

// Entered on both sides, so IsIgnoringCollWith gives the same answer whichever actor is asked. The
// lists hold serials, not pointers, so an entry left over from a destroyed actor is never
// followed.
void KxActor::IgnoreCollWith(KxActor* other, bool ignore) {
    if (!other || other == this) return;
    auto set = [ignore](KxActor* a, std::uint64_t serial) {
        if (!a->collision_) {
            // Nothing can be ignored without collision data, so there is no need to create it just
            // to take an entry out.
            if (!ignore) return;
            a->collision_ = new KxActorCollision();
            if (a->space) a->space->NoteCollidable(a);
        }
        auto& list = a->collision_->ignored;
        const auto at = std::find(list.begin(), list.end(), serial);
        if (ignore && at == list.end()) list.push_back(serial);
        if (!ignore && at != list.end()) list.erase(at);
    };
    set(this, other->GetSerial());
    set(other, GetSerial());
}

bool KxActor::IsIgnoringCollWith(const KxActor* other) const {
    if (!other || !collision_) return false;
    const auto& list = collision_->ignored;
    return std::find(list.begin(), list.end(), other->GetSerial()) != list.end();
}

void KxActor::ReleaseCollision() {
    delete collision_;
    collision_ = nullptr;
    body_ = nullptr;
    // Its space must not read it once it is gone.
    if (collisionMoved && space) {
        std::vector<KxActor*>& moved = space->MovedActors();
        moved.erase(std::remove(moved.begin(), moved.end(), this), moved.end());
        collisionMoved = false;
    }
}

void KxActor::Update() {
    NiNode::Update();
    // After the base Update, because the grid reads world positions. The false says that the
    // volumes are the same ones and have only moved.
    TakeVolumeChange(false);
}

bool KxActor::TakeVolumeChange(bool structure) {
    if (!space) return false;  // in no space: the node above hears of it
    // Set even when the actor is already listed: a plain move may have come first, and the next
    // sync must still walk the nodes again.
    if (structure) collisionStructure = true;
    // Keeps the actor in the list once, however often it moves between two syncs.
    if (!collisionMoved) {
        collisionMoved = true;
        space->NoteActorMoved(this);
    }
    return true;
}

// ---------------------------------------------------------------- events
KxSphereHitEvent::KxSphereHitEvent(KxActor* actor, KxCollSphere* sphere, NiAVObject* node)
    : KxEvent(39, kClass), actor_(actor), sphere_(sphere), node_(node) {
    // The event may wait in a queue, so it holds references on the actor and the node until it is
    // destroyed. The sphere is kept as a plain pointer.
    if (actor_) actor_->IncRefCount();
    if (node_) node_->IncRefCount();
}
KxSphereHitEvent::~KxSphereHitEvent() {
    if (node_) node_->DecRefCount();
    if (actor_) actor_->DecRefCount();
}

KxContactEvent::KxContactEvent(EventEnum code, KxActor* other, NiAVObject* node, const NiPoint3& point,
                               const NiPoint3& normal)
    : KxEvent(code, kClass), other_(other), node_(node), point_(point), normal_(normal) {
    if (other_) other_->IncRefCount();
    if (node_) node_->IncRefCount();
}
KxContactEvent::~KxContactEvent() {
    if (node_) node_->DecRefCount();
    if (other_) other_->DecRefCount();
}

// ---------------------------------------------------------------- trigger spheres
void KxTestCollSpheres(KxSpace* space) {
    if (!space) return;
    // Events are only queued here: nothing moves, and the list stands while it is walked.
    const std::vector<KxActor*>& owners = space->GetSphereOwners();
    // Leaves before IndexOf, which might otherwise rebuild the index for nothing.
    if (owners.empty()) return;
    kxcoll::ActorGrid& grid = kxcoll::IndexOf(*space).Actors();
    static std::vector<KxActor*> near, all;
    for (KxActor* owner : owners) {
        if (owner->space != space || owner->IsRemoved() || !owner->GetCollision()) continue;
        // The list may grow while events are made; index, not iterators.
        auto& spheres = owner->GetCollision()->spheres;
        for (std::size_t s = 0; s < spheres.size(); ++s) {
            KxCollSphere* sphere = spheres[s].get();
            NiAVObject* node = sphere->GetNode() ? sphere->GetNode() : owner;
            const kxcoll::Lineage where = kxcoll::TraceUp(node, space, nullptr);
            // The last test drops a sphere whose node now sits under another actor, since a hit
            // there would be reported to the wrong one.
            if (!node->GetBVsEnabled() || where.culled || !where.underRoot || where.owner != owner) continue;
            kxgeom::Shape trigger;
            // The absolute value keeps the radius positive under a mirroring scale.
            trigger.sphere = {node->GetWorldTranslate(), sphere->radius * std::fabs(node->GetWorldScale())};
            if (!kxgeom::IsFinite(trigger.sphere.center) || !std::isfinite(trigger.sphere.radius)) continue;
            auto test = [&](KxActor* other) {
                if (other == owner || other->space != space || other->IsRemoved() ||
                    kxcoll::IsLevelActor(*space, other) || owner->IsIgnoringCollWith(other))
                    return;
                bool inside = false;
                kxcoll::ForEachVolumeOf(*space, other, [&](NiAVObject* v) {
                    // The walk over the volumes goes on after a hit, so this test skips the
                    // remaining ones cheaply.
                    if (inside || !v->GetBVsEnabled()) return;
                    // Compares squared distances between two enclosing spheres first, which leaves
                    // out the climb and the exact shapes for volumes far away.
                    const float apart = trigger.sphere.radius + kxcoll::ReachOf(*v);
                    if ((v->GetWorldTranslate() - trigger.sphere.center).SqrLength() > apart * apart) return;
                    const kxcoll::Lineage l = kxcoll::TraceUp(v, space, nullptr);
                    kxgeom::Shape body;
                    inside = l.underRoot && !l.culled && !l.nonsolid && kxgeom::WorldShape(*v, body) &&
                             kxgeom::Overlap(trigger, body);
                });
                // One event for each sphere and actor in each call, for as long as the actor is
                // inside, not just on entering.
                if (inside)
                    if (KxEvent* e = new (std::nothrow) KxSphereHitEvent(other, sphere, sphere->GetNode()))
                        KxEventManager::SendEvent(owner, e);
            };
            // Only actors whose volumes reach the sphere's box can be inside it; the box is a
            // little larger than the sphere, so that rounding in the test above loses none.
            const NiPoint3& c = trigger.sphere.center;
            const float r = trigger.sphere.radius;
            // With radius 1 and a largest coordinate of 100 the slop is 0.001 + 0.00001 * 101,
            // about 0.002. It grows with the coordinates because float rounding does.
            const float slop = 1e-3f + 1e-5f * (r + std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)}));
            const NiPoint3 half(r + slop, r + slop, r + slop);
            if (grid.Candidates(*space, {c - half, c + half}, near)) {
                for (KxActor* other : near) test(other);
            } else {
                // The grid declined this box, so the space's actors are listed first and then
                // tested one by one.
                all.clear();
                int it = 0;
                while (KxActor* a = space->GetNextActor(nullptr, it)) all.push_back(a);
                for (KxActor* other : all) test(other);
            }
        }
    }
}
