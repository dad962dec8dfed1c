#pragma once
// The engine's picker: a ray from an origin along a direction against the collision volumes
// under a target object. It reports where the ray enters a volume (nearest first), with the
// world point, the world normal facing the origin and the distance. Hidden, "nonsolid..." and
// switched-off nodes are reported too: callers decide what to skip. The caller owns a picker.
#include <vector>

#include "ni/NiAVObject.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"

class NiPick {
public:
    enum PickType { FIND_ALL = 0, FIND_FIRST = 1 };
    enum SortType { SORT = 0, NO_SORT = 1 };
    // Volumes are all the picker sees: both modes test them.
    enum IntersectType { BOUND_INTERSECT = 0, TRIANGLE_INTERSECT = 1 };

    // One hit. instance is always null here (no instanced geometry).
    struct Record {
        NiAVObject* object = nullptr;
        NiPoint3 point;   // world
        NiPoint3 normal;  // world, unit, facing the origin; zero when normals are not wanted
        float distance = 0.0f;
        void* instance = nullptr;
    };

    // The hits of the picks since the last clear; never an empty slot. Valid until the next
    // pick or clear.
    class Results {
    public:
        unsigned GetSize() const { return static_cast<unsigned>(records_.size()); }
        bool IsEmpty() const { return records_.empty(); }
        // Null past the end.
        Record* GetAt(unsigned i) { return i < records_.size() ? &records_[i] : nullptr; }
        const Record* GetAt(unsigned i) const { return i < records_.size() ? &records_[i] : nullptr; }

    private:
        friend class NiPick;
        std::vector<Record> records_;
        std::vector<NiPointer<NiAVObject>> held_;  // the hit objects live while listed
    };

    NiPick() = default;
    NiPick(const NiPick&) = delete;
    NiPick& operator=(const NiPick&) = delete;

    // --- settings, plain members in the engine's order ---
    PickType pickType = FIND_ALL;    // FIND_FIRST keeps only the nearest hit of a pick
    SortType sortType = SORT;        // SORT: nearest first; NO_SORT: in the order found
    IntersectType intersectType = TRIANGLE_INTERSECT;
    bool frontOnly = true;  // false also reports where the ray leaves a volume it starts in

    // Holds a counted reference to root (null: nothing to pick), letting go of the previous.
    void SetTarget(NiAVObject* root) { target_ = root; }
    NiAVObject* GetTarget() const { return target_.get(); }

    // Casts the ray (dir need not be unit length); true when this pick hit anything. append
    // keeps the earlier results and adds this pick's behind them. A zero or non-finite ray, or
    // no target, hits nothing.
    bool PickObjects(const NiPoint3& origin, const NiPoint3& dir, bool append = false);
    Results& GetResults() { return results_; }
    const Results& GetResults() const { return results_; }
    void ClearResultsArray();

private:
    Results results_;

public:
    bool returnTexture = false;  // no textures on volumes: no effect
    bool returnNormal = true;
    bool returnColor = false;  // no colours on volumes: no effect

private:
    NiPointer<NiAVObject> target_;
};
