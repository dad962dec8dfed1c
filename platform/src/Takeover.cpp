// The pieces a model makes (lever, slide, carrier) and the hit events a runner's touch raises.
#include "stagecore/KxTakeover.h"

#include <cstring>

#include "stagecore/KxActor.h"
#include "stagecore/KxModel.h"

namespace {
NiPoint3 level(NiPoint3 v) {
    v.z = 0.0f;
    return v.Unitize() > 1e-6f ? v : NiPoint3::ZERO;
}
}  // namespace

bool KxTakeoverOf(const KxActor* runner, KxActor* piece, KxTakeoverHit& out) {
    out = {};
    if (!runner || !piece || runner == piece || !piece->GetModel()) return false;
    // Only crew members are taken over; a unit rolling into a piece bumps it as anything.
    if (std::strncmp(runner->GetTypeName(), kTakeoverRunnerPrefix, 3) != 0) return false;
    const KxModelTakeover& t = piece->GetModel()->takeover;
    if (t.kind == KxModelTakeover::NONE) return false;
    // Already on it: what it rides on is no news.
    if (runner->attachedTo == piece) return false;
    NiAVObject* node = piece->GetObjectByName(t.node.c_str());
    if (!node || !node->IsKindOf(NiNode::m_RTTI)) return false;
    switch (t.kind) {
        case KxModelTakeover::LEVER:
            out = {40, node->GetWorldTranslate() - runner->GetWorldTranslate(), node};
            return true;
        case KxModelTakeover::SLIDE: {
            const NiPoint3 down = node->GetWorldRotate() * -NiPoint3::UNIT_Y;
            const NiPoint3 heading = level(runner->GetWorldRotate() * -NiPoint3::UNIT_Y);
            const NiPoint3 way = level(down);
            if (way != NiPoint3::ZERO && heading * way > kSlideAlongCos)
                out = {66, down, node};
            else
                out = {66, NiPoint3::ZERO, nullptr};  // across or up it: the runner only passes
            return true;
        }
        case KxModelTakeover::CARRIER:
            out = {86, NiPoint3(t.seconds, 0.0f, 0.0f), node};
            return true;
        case KxModelTakeover::NONE:
            break;
    }
    return false;
}
