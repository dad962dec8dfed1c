#pragma once
// The engine's scene graph: nodes hold counted children in slots that may be empty.
#include <vector>

#include "ni/NiAVObject.h"
#include "ni/NiRefObject.h"

class NiNode : public NiAVObject {
    NI_DECLARE_RTTI;
    NiNode() = default;
    explicit NiNode(const char* name) : NiAVObject(name) {}
    ~NiNode() override;

    // As AttachChild(child, true).
    void AttachChild(NiAVObject* child) { AttachChild(child, true); }
    // Takes a counted reference; the child leaves its former parent first. firstFreeSlot:
    // into the first empty slot (appended when none); false: appended. Null, this node and
    // its ancestors are ignored.
    void AttachChild(NiAVObject* child, bool firstFreeSlot);
    // Leaves the child's slot empty; answers the child (still alive while the caller holds
    // it), or null when it is not a child of this node.
    NiPointer<NiAVObject> DetachChild(NiAVObject* child);
    // Slots, empty ones included.
    unsigned GetArrayCount() const { return static_cast<unsigned>(children_.size()); }
    // Null for an empty slot or out of range.
    NiAVObject* GetAt(unsigned i) const { return i < children_.size() ? children_[i].get() : nullptr; }

    NiAVObject* GetObjectByName(const char* name) override;
    // This node's world transform, then each child's, in slot order.
    void Update() override;
    void UpdateChanged() override;
    void SetSubTreeBVsEnabled(bool enabled) override;

private:
    void GrowBound(NiBound& bound, bool& any) const override;

    std::vector<NiPointer<NiAVObject>> children_;
    // How many slots are empty: with none, an attach appends without looking, so that a space
    // of many actors fills in linear time.
    unsigned emptySlots_ = 0;
};
