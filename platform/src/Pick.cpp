// The picker: the space's index finds the volumes along the ray; any other target is walked.
#include <algorithm>
#include <vector>

#include "CollisionIndex.h"
#include "ni/NiPick.h"
#include "stagecore/KxSpace.h"

namespace {
// Collects shapes parent first. A node without a volume, or whose world shape can't be made, adds
// no item, but its children are still visited.
void walk(NiAVObject* node, std::vector<kxcoll::Item>& out) {
    if (!node) return;
    kxcoll::Item item{node, {}, {}};
    if (node->GetCollisionVolume().type != NiCollisionVolume::NONE && kxgeom::WorldShape(*node, item.shape))
        out.push_back(item);
    if (NiNode* n = NiDynamicCast<NiNode>(node))
        for (unsigned i = 0; i < n->GetArrayCount(); ++i) walk(n->GetAt(i), out);
}
}  // namespace

void NiPick::ClearResultsArray() {
    results_.records_.clear();
    results_.held_.clear();
}

bool NiPick::PickObjects(const NiPoint3& origin, const NiPoint3& dir, bool append) {
    if (!append) ClearResultsArray();
    NiAVObject* root = target_.get();
    NiPoint3 u = dir;
    // Unitize changes u in place, so the tests after it see the normalised direction; those before
    // it see the caller's values.
    if (!root || !kxgeom::IsFinite(origin) || !kxgeom::IsFinite(dir) || u.Unitize() <= 0.0f || !kxgeom::IsFinite(u) ||
        u == NiPoint3::ZERO)
        return false;

    // Static to keep its capacity from pick to pick; it must be cleared before each use.
    static std::vector<kxcoll::Item> items;
    items.clear();
    if (root->IsKindOf(KxSpace::m_RTTI)) {
        KxSpace& space = *static_cast<KxSpace*>(root);
        kxcoll::IndexOf(space).GatherRay(space, origin, u, items);
    } else {
        walk(root, items);
    }

    std::vector<Record> found;
    for (const kxcoll::Item& item : items) {
        float d;
        NiPoint3 n;
        // One shape can give two records: with a front at 10 and a back at 12, both are kept
        // unless frontOnly is set.
        if (kxgeom::RayEntry(origin, u, item.shape, d, n)) found.push_back({item.node, origin + u * d, n, d, nullptr});
        if (!frontOnly && kxgeom::RayExit(origin, u, item.shape, d, n))
            found.push_back({item.node, origin + u * d, -n, d, nullptr});  // the inside faces the origin
    }
    // The result tells of this call's hits alone, even when appended results from earlier calls
    // remain.
    if (found.empty()) return false;
    auto nearer = [](const Record& a, const Record& b) { return a.distance < b.distance; };
    if (pickType == FIND_FIRST) {
        // Copied out first, since assign overwrites the element it came from.
        const Record first = *std::min_element(found.begin(), found.end(), nearer);
        found.assign(1, first);
    } else if (sortType == SORT) {
        std::stable_sort(found.begin(), found.end(), nearer);
    }
    for (Record& r : found) {
        if (!returnNormal) r.normal = NiPoint3::ZERO;
        results_.records_.push_back(r);
        results_.held_.emplace_back(r.object);
    }
    return true;
}
