#pragma once
// A placed scene object: local transform, the world transform Update derives from it,
// visibility and collision switches, an optional collision volume and render properties.
#include <vector>

#include "ni/NiMatrix3.h"
#include "ni/NiObject.h"
#include "ni/NiPoint3.h"
#include "ni/NiProperty.h"

class NiNode;

// A bounding sphere in world coordinates.
struct NiBound {
    NiPoint3 center;
    float radius = 0.0f;
};

// A solid volume in the object's own coordinates (its world scale, rotation and
// translation carry it into the world). The sphere is type 0, as the engine reports it.
struct NiCollisionVolume {
    enum Type { NONE = -1, SPHERE = 0, BOX = 1 } type = NONE;
    NiPoint3 center;
    float radius = 0.0f;     // SPHERE
    NiPoint3 halfExtents;    // BOX, along the object's own axes
};

class NiAVObject : public NiObject {
    NI_DECLARE_RTTI;
    NiAVObject() = default;
    explicit NiAVObject(const char* name) { SetName(name); }
    ~NiAVObject() override;

    // The node this object hangs under; null for a root.
    NiNode* GetParent() const { return parent_; }

    // Depth first, self included, exact case-sensitive name; null when absent.
    virtual NiAVObject* GetObjectByName(const char* name);

    // --- local transform: takes effect in the world at the next Update ---
    void SetTranslate(const NiPoint3& t) {
        localTranslate_ = t;
        noteLocalChange();
    }
    const NiPoint3& GetTranslate() const { return localTranslate_; }
    void SetRotate(const NiMatrix3& r) {
        localRotate_ = r;
        noteLocalChange();
    }
    const NiMatrix3& GetRotate() const { return localRotate_; }
    void SetScale(float s) {
        localScale_ = s;
        noteLocalChange();
    }
    float GetScale() const { return localScale_; }

    // Recomputes the world transform of this object and its subtree from the parent's
    // current world transform (world = local for a root); the parent itself is not updated.
    virtual void Update();
    // Leaves every world transform of this subtree as Update would, recomputing only the
    // objects whose local transform or parent changed since their last Update, with what
    // hangs under them: the rest would come out the same.
    void UpdateChanged();
    // As of the last Update (identity and unit scale before the first).
    const NiPoint3& GetWorldTranslate() const { return worldTranslate_; }
    // Carries the identity mark when the parent's world and the local rotation both do.
    const NiMatrix3& GetWorldRotate() const { return worldRotate_; }
    float GetWorldScale() const { return worldScale_; }
    // A point in this object's coordinates, in the world (last Update's transform).
    NiPoint3 LocalToWorld(const NiPoint3& p) const;
    // A world point in this object's coordinates; the origin when the world scale is 0.
    NiPoint3 WorldToLocal(const NiPoint3& p) const;

    // Hidden objects stay in the tree; picks and sweeps decide what to do with them.
    void SetAppCulled(bool culled) { appCulled_ = culled; }
    bool GetAppCulled() const { return appCulled_; }

    // Switches the collision volumes of this object and its whole subtree (on by default).
    virtual void SetSubTreeBVsEnabled(bool enabled);
    bool GetBVsEnabled() const { return bvsEnabled_; }

    // No volume (type NONE) by default.
    void SetCollisionVolume(const NiCollisionVolume& v) {
        volume_ = v;
        NoteVolumeChange(true);
    }
    const NiCollisionVolume& GetCollisionVolume() const { return volume_; }
    // The volume's centre in the world (last Update's transform); the world translate
    // when there is no volume.
    NiPoint3 GetCollisionWorldCenter() const;
    // The sphere's radius times the world scale; 0 for no volume or a box.
    float GetCollisionWorldRadius() const;
    // The box's half extents times the world scale (axes: the world rotation's columns);
    // zero for no volume or a sphere.
    NiPoint3 GetCollisionWorldHalfExtents() const;

    // Encloses this object's volume and the volumes in its subtree, with the last Update's
    // transforms. Without any volume in the subtree: the world translate and radius 0.
    NiBound GetWorldBound() const;

    // Holds a counted reference and lets go of a held property of the same type; null is
    // ignored.
    void AttachProperty(NiProperty* p);
    // Lets go of the property of that type, when held.
    void RemoveProperty(int type);
    // The held property of that type, or null.
    NiProperty* GetProperty(int type) const;

protected:
    // Something this object holds changed its world place (structure false), or its volume or
    // children (true). The nearest object up the tree that keeps track of its volumes (this
    // one included) hears of it through TakeVolumeChange, which answers true to end the walk
    // there; nothing else is told. The collision index keeps its broad phase current so.
    void NoteVolumeChange(bool structure);
    virtual bool TakeVolumeChange(bool /*structure*/) { return false; }

private:
    friend class NiNode;
    // Grows bound to enclose the volumes of this subtree; any tells whether bound holds one.
    virtual void GrowBound(NiBound& bound, bool& any) const;

    void noteLocalChange() {
        if (!worldStale_) markWorldStale();
    }
    // This object's world transform may differ from what Update would make of it now: it is
    // marked, and listed (once) among the objects UpdateChanged looks at.
    void markWorldStale();
    void unlistStale();

    // A walk up the tree reads each object's first two cache lines (its parent, then its
    // switches), an Update its first three (the transforms follow the switches).
    NiNode* parent_ = nullptr;
    bool appCulled_ = false;
    bool bvsEnabled_ = true;
    bool worldStale_ = false;
    int staleAt_ = -1;  // its place in the list of marked objects (-1: not listed)

    NiPoint3 localTranslate_;
    NiMatrix3 localRotate_;
    float localScale_ = 1.0f;
    NiPoint3 worldTranslate_;
    NiMatrix3 worldRotate_;
    float worldScale_ = 1.0f;

    NiCollisionVolume volume_;
    std::vector<NiPointer<NiProperty>> properties_;

public:
    // The velocity of the object in the world, for movers without a dynamic body. Last, so
    // that it sits beside what a node and an actor keep that the update reads most.
    NiPoint3 worldVelocity;
};
