#pragma once
// Class identity for engine objects, checked without dynamic_cast so that it works the
// same on both sides of the plug-in boundary.
//
// A class takes part with two lines:
//
//     class KxActor : public NiNode {
//         NI_DECLARE_RTTI;          // in the class body (leaves the access public)
//         ...
//     };
//
//     NI_IMPLEMENT_RTTI(KxActor, NiNode)   // in exactly one .cpp, at namespace scope
//
// Identities are compared by address: m_RTTI must be defined once (never inline in a
// header), or a plug-in would see a copy that matches nothing.
//
// Then `obj->IsKindOf(KxActor::m_RTTI)` walks obj's chain of bases, and
// `NiDynamicCast<KxActor>(obj)` answers obj as a KxActor or null.

class NiRTTI {
public:
    constexpr NiRTTI(const char* name, const NiRTTI* base) : name_(name), base_(base) {}
    NiRTTI(const NiRTTI&) = delete;
    NiRTTI& operator=(const NiRTTI&) = delete;

    // The class name as written in NI_IMPLEMENT_RTTI; never null.
    const char* GetName() const { return name_; }
    // The direct base's identity; null for NiObject.
    const NiRTTI* GetBaseRTTI() const { return base_; }

private:
    const char* name_;
    const NiRTTI* base_;
};

#define NI_DECLARE_RTTI            \
public:                            \
    static const NiRTTI m_RTTI;    \
    const NiRTTI* GetRTTI() const override

#define NI_IMPLEMENT_RTTI(classname, basename)                     \
    const NiRTTI classname::m_RTTI{#classname, &basename::m_RTTI}; \
    const NiRTTI* classname::GetRTTI() const { return &classname::m_RTTI; }
