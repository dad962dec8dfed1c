#pragma once
// The engine's scene graph.
#include <string>
#include <vector>

#include "ni/NiRefObject.h"

class NiNode;

class NiObject : public NiRefObject {};

class NiAVObject : public NiObject {
public:
    NiAVObject() = default;
    explicit NiAVObject(const char* name) { SetName(name); }

    const char* GetName() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }
    // The node this object hangs under; null for a root.
    NiNode* GetParent() const { return parent_; }

    // Depth first, self included; null when absent.
    virtual NiAVObject* GetObjectByName(const char* name);

private:
    friend class NiNode;
    std::string name_;
    NiNode* parent_ = nullptr;
};

class NiNode : public NiAVObject {
public:
    NiNode() = default;
    explicit NiNode(const char* name) : NiAVObject(name) {}
    ~NiNode() override;

    // Takes a counted reference; the child leaves its former parent first.
    void AttachChild(NiAVObject* child);
    // Leaves the child's slot empty; answers the child (still alive while the caller holds it).
    NiPointer<NiAVObject> DetachChild(NiAVObject* child);
    unsigned GetArrayCount() const { return static_cast<unsigned>(children_.size()); }
    // Null for an empty slot or out of range.
    NiAVObject* GetAt(unsigned i) const { return i < children_.size() ? children_[i].get() : nullptr; }

    NiAVObject* GetObjectByName(const char* name) override;

private:
    std::vector<NiPointer<NiAVObject>> children_;
};
