#include "ni/NiObject.h"
#include "ni/NiProperty.h"
#include "ni/NiRefObject.h"

namespace {
long g_liveRefObjects = 0;
}

NiRefObject::NiRefObject() { ++g_liveRefObjects; }
NiRefObject::~NiRefObject() { --g_liveRefObjects; }
long NiRefObject::LiveCount() { return g_liveRefObjects; }

// The root of every chain.
const NiRTTI NiObject::m_RTTI{"NiObject", nullptr};
const NiRTTI* NiObject::GetRTTI() const { return &m_RTTI; }

NiObject::~NiObject() = default;

bool NiObject::IsKindOf(const NiRTTI& r) const {
    for (const NiRTTI* t = GetRTTI(); t; t = t->GetBaseRTTI())
        if (t == &r) return true;
    return false;
}

void NiObject::SetExtraData(NiExtraData* data) {
    if (!data) return;
    for (const auto& held : extraData_)
        if (held.get() == data) return;
    extraData_.emplace_back(data);
}

NiExtraData* NiObject::GetExtraData() const { return extraData_.empty() ? nullptr : extraData_.front().get(); }

NiExtraData* NiObject::GetExtraData(const NiRTTI& r) const {
    for (const auto& held : extraData_)
        if (held->IsKindOf(r)) return held.get();
    return nullptr;
}

NiExtraData* NiObject::GetExtraDataAt(unsigned i) const {
    return i < extraData_.size() ? extraData_[i].get() : nullptr;
}

void NiObject::RemoveAllExtraData() {
    // Move out first: freeing a datum may run code that looks at this object's list.
    std::vector<NiPointer<NiExtraData>> gone;
    gone.swap(extraData_);
}

NI_IMPLEMENT_RTTI(NiExtraData, NiObject)
NiExtraData::~NiExtraData() = default;

NI_IMPLEMENT_RTTI(NiProperty, NiObject)
NI_IMPLEMENT_RTTI(NiAlphaProperty, NiProperty)
NI_IMPLEMENT_RTTI(NiDitherProperty, NiProperty)
NI_IMPLEMENT_RTTI(NiMaterialProperty, NiProperty)
NI_IMPLEMENT_RTTI(NiSpecularProperty, NiProperty)
NI_IMPLEMENT_RTTI(NiTextureProperty, NiProperty)
NI_IMPLEMENT_RTTI(NiTextureModeProperty, NiProperty)
NI_IMPLEMENT_RTTI(NiVertexColorProperty, NiProperty)
NI_IMPLEMENT_RTTI(NiWireframeProperty, NiProperty)

bool NiTextureProperty::SetImage(unsigned i, const char* fileName) {
    if (i >= images_.size()) return false;
    images_[i] = fileName ? fileName : "";
    return true;
}
