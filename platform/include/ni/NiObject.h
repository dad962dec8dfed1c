#pragma once
// The base of every named engine object: a counted object with a name, a class identity
// and a list of extra data.
#include <memory>
#include <string>
#include <vector>

#include "ni/NiRTTI.h"
#include "ni/NiRefObject.h"

class NiExtraData;

class NiObject : public NiRefObject {
public:
    static const NiRTTI m_RTTI;

    NiObject() = default;
    ~NiObject() override;

    // Never null; empty for a nameless object.
    const char* GetName() const { return name_.c_str(); }
    // A null name makes the object nameless.
    void SetName(const char* name);
    // What the collision walks ask of every node above a volume, answered when the name is
    // set rather than by reading it each time: the name begins "nonsolid" (exactly), or ends
    // "CollObj" (in any case).
    bool NameIsNonsolid() const { return nameMarks_ & kNonsolid; }
    bool NameIsCollisionObject() const { return nameMarks_ & kCollisionObject; }

    // The most derived class's identity; never null.
    virtual const NiRTTI* GetRTTI() const;
    // True when r is this object's class or one of its bases.
    bool IsKindOf(const NiRTTI& r) const;

    // Adds a counted reference, after any data already held; null or data already held is
    // ignored. The data lives at least as long as this object holds it.
    void SetExtraData(NiExtraData* data);
    // The first data added and still held, or null.
    NiExtraData* GetExtraData() const;
    // The first held data whose class is r or derives from it, or null.
    NiExtraData* GetExtraData(const NiRTTI& r) const;
    unsigned GetExtraDataCount() const { return extraData_ ? static_cast<unsigned>(extraData_->size()) : 0u; }
    // In the order added; null out of range.
    NiExtraData* GetExtraDataAt(unsigned i) const;
    // Lets go of every data; each is freed unless someone else still holds it.
    void RemoveAllExtraData();

private:
    enum : unsigned char { kNonsolid = 1, kCollisionObject = 2 };
    unsigned char nameMarks_ = 0;  // before the name: it fills the counted base's padding
    std::string name_;
    // Made with the first datum: most objects hold none, and a scene node's transforms then
    // begin within its first cache line.
    std::unique_ptr<std::vector<NiPointer<NiExtraData>>> extraData_;
};

// Data a plug-in hangs on an object (derive, add NI_DECLARE_RTTI, attach with SetExtraData).
class NiExtraData : public NiObject {
    NI_DECLARE_RTTI;
    NiExtraData() = default;
    ~NiExtraData() override;
};

// obj as a T when its class is T or derives from T; null otherwise (and for null).
template <class T>
T* NiDynamicCast(NiObject* obj) {
    return obj && obj->IsKindOf(T::m_RTTI) ? static_cast<T*>(obj) : nullptr;
}
template <class T>
const T* NiDynamicCast(const NiObject* obj) {
    return obj && obj->IsKindOf(T::m_RTTI) ? static_cast<const T*>(obj) : nullptr;
}
