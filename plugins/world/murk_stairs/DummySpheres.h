#pragma once
// What the villain's stairs and ladder share: trigger spheres around named dummy nodes, one
// slot per node, and the slot an entered sphere belongs to. Nodes and spheres belong to the
// actor; the record only points at them.
#include <cstddef>

#include "frame/Frame.h"
#include "ni/NiAVObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"

namespace climb {

template <std::size_t N>
struct DummySpheres {
    NiAVObject* nodes[N] = {};
    KxCollSphere* spheres[N] = {};  // null where the node is missing
};

// Looks each dummy up on the actor and puts a sphere of the radius around each one found;
// a missing node gets no sphere and the others work as usual.
template <std::size_t N>
void placeDummySpheres(DummySpheres<N>& d, KxActor* self, const char* const (&names)[N], float radius) {
    if (!self) return;
    for (std::size_t i = 0; i < N; ++i) {
        d.nodes[i] = self->GetObjectByName(names[i]);
        d.spheres[i] = d.nodes[i] ? self->AddCollSphere(d.nodes[i], radius) : nullptr;
    }
}

// The node whose sphere the 39 being delivered names; null for another event, a sphere of
// none of the slots, or a slot without a node.
template <std::size_t N>
NiAVObject* enteredDummy(const DummySpheres<N>& d, const KxSphereHitEvent* e) {
    if (!e || !e->GetSphere()) return nullptr;
    for (std::size_t i = 0; i < N; ++i)
        if (d.spheres[i] == e->GetSphere()) return d.nodes[i];
    return nullptr;
}

// The two pieces' records: their dummy nodes, then their spheres, slot by slot.
struct MurkStairsRecord {
    DummySpheres<2> stairs;  // "stairs_dummy1", "stairs_dummy2"
};
struct MurkLadderRecord {
    DummySpheres<4> ladder;  // "ladder_dummy1" to "ladder_dummy4"
};

}  // namespace climb
