// Cutters against ropes: a rope's course that comes to cross a cutter's edge is told 67.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "CollisionIndex.h"
#include "gadgetcore/KxConnLogic.h"
#include "gadgetcore/KxRopeLogic.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"

namespace {

struct Edge {
    KxActor* cutter;
    NiAVObject* blade;
    NiPoint3 from, along;  // the edge runs from `from` to `from + along`
};

// The actor's own node of that name (not one of an actor it carries), or null.
NiAVObject* ownNode(KxActor* a, const char* name) {
    NiAVObject* n = a->GetObjectByName(name);
    return n && kxcoll::TraceUp(n, a, nullptr).owner == a ? n : nullptr;
}

// The rope's own test (the edge's ends on opposite sides of the span's line, the two lines
// less than CUT_REACH apart), and the edge within reach of the span itself, so that a blade
// far along the line's extension cuts nothing.
bool crosses(const NiPoint3& e1, const NiPoint3& e2, const Edge& edge) {
    const NiPoint3 d = e1 - e2;
    NiPoint3 n = d.Cross(edge.along);
    const float length = n.Length();
    if (!(length > 0.0f)) return false;
    n = n / length;
    if (!(std::fabs((e2 - edge.from) * n) < KxRopeLogic::CUT_REACH)) return false;
    if (!((((edge.from + edge.along - e2).Cross(d)) * ((edge.from - e2).Cross(d))) < 0.0f)) return false;
    return kxcoll::ApproachOf(edge.from, edge.along, e1, e2).distance < KxRopeLogic::CUT_REACH;
}

bool crossesCourse(const KxConnGeom& geom, const Edge& edge) {
    for (std::size_t i = 1; i < geom.course.size(); ++i)
        if (crosses(geom.course[i - 1], geom.course[i], edge)) return true;
    return false;
}

}  // namespace

void KxTestCuts(KxSpace* space) {
    if (!space || space->GetNumCutters() == 0) return;
    std::vector<Edge> edges;
    struct Rope {
        NiPointer<KxActor> actor;
        NiPointer<KxConnGeom> geom;
    };
    std::vector<Rope> ropes;
    int it = 0;
    while (KxActor* a = space->GetNextActor(nullptr, it)) {
        if (a->IsRemoved() || a->space != space) continue;
        if (KxConnGeom* g = KxConnGeom::Of(a); g && g->rope && g->course.size() >= 2 && !a->GetAppCulled())
            ropes.push_back({a, g});
        NiAVObject* blade = ownNode(a, KxRopeLogic::BLADE_NAME);
        NiAVObject* tip = blade ? ownNode(a, KxRopeLogic::BLADE_TIP_NAME) : nullptr;
        if (!tip) continue;
        const NiPoint3 from = blade->GetWorldTranslate(), along = tip->GetWorldTranslate() - from;
        if (kxgeom::IsFinite(from) && kxgeom::IsFinite(along)) edges.push_back({a, blade, from, along});
    }
    for (const Rope& r : ropes) {
        KxActor* rope = r.actor;
        KxConnGeom* geom = r.geom;
        std::vector<std::uint64_t> crossing;
        for (const Edge& edge : edges) {
            if (edge.cutter == rope || !crossesCourse(*geom, edge)) continue;
            const std::uint64_t serial = edge.cutter->GetSerial();
            crossing.push_back(serial);
            if (std::find(geom->crossedBy.begin(), geom->crossedBy.end(), serial) != geom->crossedBy.end()) continue;
            if (KxEvent* e = new (std::nothrow) KxHitEvent(edge.cutter, edge.along, edge.blade, 67))
                KxEventManager::SendEvent(rope, e);
        }
        geom->crossedBy.swap(crossing);
    }
}
