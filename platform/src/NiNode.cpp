#include <cmath>
#include <cstring>

#include "ni/NiAVObject.h"
#include "ni/NiNode.h"
#include "ni/NiTriShape.h"

namespace {
// The smallest sphere enclosing both a and b.
NiBound mergeBounds(const NiBound& a, const NiBound& b) {
    const NiPoint3 d = b.center - a.center;
    const float dist = d.Length();
    if (dist + b.radius <= a.radius) return a;
    if (dist + a.radius <= b.radius) return b;
    NiBound out;
    out.radius = 0.5f * (dist + a.radius + b.radius);
    out.center = a.center + d * ((out.radius - a.radius) / dist);
    return out;
}

// How deep the running Update is in its subtree: only the object it started at tells the
// tree above; the objects below it are told by their own Update.
int g_updateDepth = 0;
// The objects marked since UpdateChanged last looked (a marked one that an Update reached
// since is unmarked and leaves the list at the next look).
std::vector<NiAVObject*> g_stale;
}  // namespace

// --- NiAVObject ---

NI_IMPLEMENT_RTTI(NiAVObject, NiObject)

NiAVObject::~NiAVObject() {
    if (staleAt_ >= 0) unlistStale();
}

NiAVObject* NiAVObject::GetObjectByName(const char* name) {
    return (name && std::strcmp(GetName(), name) == 0) ? this : nullptr;
}

void NiAVObject::NoteVolumeChange(bool structure) {
    for (NiAVObject* n = this; n; n = n->parent_)
        if (n->TakeVolumeChange(structure)) return;
}

void NiAVObject::markWorldStale() {
    worldStale_ = true;
    if (staleAt_ >= 0) return;
    staleAt_ = static_cast<int>(g_stale.size());
    g_stale.push_back(this);
}

void NiAVObject::unlistStale() {
    NiAVObject* last = g_stale.back();
    g_stale[staleAt_] = last;
    last->staleAt_ = staleAt_;
    g_stale.pop_back();
    staleAt_ = -1;
}

void NiAVObject::UpdateChanged() {
    // Each marked object under this one is recomputed with its subtree from the highest marked
    // object above it (this one included): the objects above that are as Update leaves them.
    // Updates unmark what they reach, and only unlisting moves the list.
    for (std::size_t i = 0; i < g_stale.size();) {
        NiAVObject* n = g_stale[i];
        if (!n->worldStale_) {
            n->unlistStale();
            continue;
        }
        NiAVObject* top = nullptr;
        bool under = false;
        for (NiAVObject* up = n; up; up = up->parent_) {
            if (up->worldStale_) top = up;
            if (up == this) {
                under = true;
                break;
            }
        }
        if (under) top->Update();
        else ++i;
    }
}

void NiAVObject::Update() {
    if (g_updateDepth == 0) NoteVolumeChange(false);
    worldStale_ = false;
    // Unlisted at once, while it is in the cache: a list of objects long since updated would
    // send the next look through all of them.
    if (staleAt_ >= 0) unlistStale();
    if (!parent_) {
        worldTranslate_ = localTranslate_;
        worldRotate_ = localRotate_;
        worldScale_ = localScale_;
        return;
    }
    const NiAVObject& p = *parent_;
    worldRotate_ = p.worldRotate_ * localRotate_;
    worldScale_ = p.worldScale_ * localScale_;
    worldTranslate_ = p.worldTranslate_ + p.worldRotate_ * (localTranslate_ * p.worldScale_);
}

NiPoint3 NiAVObject::LocalToWorld(const NiPoint3& p) const {
    return worldTranslate_ + worldRotate_ * (p * worldScale_);
}

NiPoint3 NiAVObject::WorldToLocal(const NiPoint3& p) const {
    if (worldScale_ == 0.0f) return NiPoint3::ZERO;
    return worldRotate_.Transpose() * (p - worldTranslate_) / worldScale_;
}

void NiAVObject::SetSubTreeBVsEnabled(bool enabled) { bvsEnabled_ = enabled; }

NiPoint3 NiAVObject::GetCollisionWorldCenter() const {
    return volume_.type == NiCollisionVolume::NONE ? worldTranslate_ : LocalToWorld(volume_.center);
}

float NiAVObject::GetCollisionWorldRadius() const {
    return volume_.type == NiCollisionVolume::SPHERE ? volume_.radius * std::fabs(worldScale_) : 0.0f;
}

NiPoint3 NiAVObject::GetCollisionWorldHalfExtents() const {
    return volume_.type == NiCollisionVolume::BOX ? volume_.halfExtents * std::fabs(worldScale_)
                                                  : NiPoint3::ZERO;
}

void NiAVObject::GrowBound(NiBound& bound, bool& any) const {
    NiBound own;
    switch (volume_.type) {
        case NiCollisionVolume::NONE:
            return;
        case NiCollisionVolume::SPHERE:
            own.radius = GetCollisionWorldRadius();
            break;
        case NiCollisionVolume::BOX:
            // The sphere through the corners, whatever the rotation.
            own.radius = GetCollisionWorldHalfExtents().Length();
            break;
    }
    own.center = GetCollisionWorldCenter();
    bound = any ? mergeBounds(bound, own) : own;
    any = true;
}

NiBound NiAVObject::GetWorldBound() const {
    NiBound bound;
    bool any = false;
    GrowBound(bound, any);
    if (!any) bound = NiBound{worldTranslate_, 0.0f};
    return bound;
}

void NiAVObject::AttachProperty(NiProperty* p) {
    if (!p) return;
    for (auto& held : properties_)
        if (held->Type() == p->Type()) {
            held = p;
            return;
        }
    properties_.emplace_back(p);
}

void NiAVObject::RemoveProperty(int type) {
    for (auto it = properties_.begin(); it != properties_.end(); ++it)
        if ((*it)->Type() == type) {
            properties_.erase(it);
            return;
        }
}

NiProperty* NiAVObject::GetProperty(int type) const {
    for (const auto& held : properties_)
        if (held->Type() == type) return held.get();
    return nullptr;
}

// --- NiNode ---

NI_IMPLEMENT_RTTI(NiNode, NiAVObject)
NI_IMPLEMENT_RTTI(NiTriShape, NiAVObject)

NiNode::~NiNode() {
    for (auto& c : children_)
        if (c) c->parent_ = nullptr;
}

void NiNode::AttachChild(NiAVObject* child, bool firstFreeSlot) {
    if (!child) return;
    // A node among its own descendants would never be freed and would loop every walk.
    for (const NiAVObject* up = this; up; up = up->parent_)
        if (up == child) return;
    NiPointer<NiAVObject> keep(child);
    if (child->parent_) child->parent_->DetachChild(child);
    child->parent_ = this;
    // Its world transform came from its former place.
    child->markWorldStale();
    NoteVolumeChange(true);
    if (firstFreeSlot && emptySlots_ > 0)
        for (auto& slot : children_)
            if (!slot) {
                slot = child;
                --emptySlots_;
                return;
            }
    children_.emplace_back(child);
}

NiPointer<NiAVObject> NiNode::DetachChild(NiAVObject* child) {
    if (!child) return nullptr;
    for (auto& slot : children_)
        if (slot.get() == child) {
            NiPointer<NiAVObject> out = slot;
            slot = nullptr;
            ++emptySlots_;
            child->parent_ = nullptr;
            child->markWorldStale();  // a root's world is its local transform
            NoteVolumeChange(true);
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

void NiNode::Update() {
    NiAVObject::Update();
    ++g_updateDepth;
    for (auto& c : children_)
        if (c) c->Update();
    --g_updateDepth;
}

void NiNode::SetSubTreeBVsEnabled(bool enabled) {
    NiAVObject::SetSubTreeBVsEnabled(enabled);
    for (auto& c : children_)
        if (c) c->SetSubTreeBVsEnabled(enabled);
}

void NiNode::GrowBound(NiBound& bound, bool& any) const {
    NiAVObject::GrowBound(bound, any);
    for (const auto& c : children_)
        if (c) c->GrowBound(bound, any);
}
