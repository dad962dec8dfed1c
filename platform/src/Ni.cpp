/*
 * Keeps the two directions of a scene tree in step: a node's child slots and each child's parent
 * pointer change together. Attaching first detaches the child from its former parent, and
 * detaching leaves an empty slot that a later attach fills, so walks of the children skip null
 * slots. A search by name tries the node itself, then its children depth first.
 */
#include <cstring>

#include "ni/NiNode.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"

namespace {
long g_liveRefObjects = 0;
}

const NiPoint3 NiPoint3::ZERO{0.0f, 0.0f, 0.0f};
const NiPoint3 NiPoint3::UNIT_X{1.0f, 0.0f, 0.0f};
const NiPoint3 NiPoint3::UNIT_Y{0.0f, 1.0f, 0.0f};
const NiPoint3 NiPoint3::UNIT_Z{0.0f, 0.0f, 1.0f};

NiRefObject::NiRefObject() { ++g_liveRefObjects; }
NiRefObject::~NiRefObject() { --g_liveRefObjects; }
long NiRefObject::LiveCount() { return g_liveRefObjects; }

NiAVObject* NiAVObject::GetObjectByName(const char* name) {
    return (name && name_ == name) ? this : nullptr;
}

NiNode::~NiNode() {
    for (auto& c : children_)
        if (c) c->parent_ = nullptr;
}

void NiNode::AttachChild(NiAVObject* child) {
    if (!child || child == this) return;
    // Detaching may drop the last reference to the child; this one keeps it alive until its new
    // slot holds it.
    NiPointer<NiAVObject> keep(child);
    if (child->parent_) child->parent_->DetachChild(child);
    child->parent_ = this;
    for (auto& slot : children_)
        if (!slot) {
            slot = child;
            return;
        }
    children_.push_back(child);
}

NiPointer<NiAVObject> NiNode::DetachChild(NiAVObject* child) {
    for (auto& slot : children_)
        if (slot && slot.get() == child) {
            NiPointer<NiAVObject> out = slot;
            slot = nullptr;
            child->parent_ = nullptr;
            return out;
        }
    return nullptr;
}

NiAVObject* NiNode::GetObjectByName(const char* name) {
    if (NiAVObject* self = NiAVObject::GetObjectByName(name)) return self;
    for (auto& c : children_)
        if (c)
            if (NiAVObject* found = c->GetObjectByName(name)) return found;
    return nullptr;
}
