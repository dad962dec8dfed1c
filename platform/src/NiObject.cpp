/*
 * Gives objects their run-time type, name and extra data, and texture properties their images. A
 * type test climbs from the object's own NiRTTI through the base links to NiObject, whose base is
 * null. The extra-data list exists from the first datum on, so its readers check for a null list
 * first.
 */
#include "Internal.h"
#include "ni/NiObject.h"

#include <strings.h>

#include <new>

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

// Derives the name marks anew on each call, so marks from a former name don't linger. The prefix
// must match in case, the suffix needn't: "nonsolidWallcollobj" gets both marks, "NonsolidWall"
// neither.
void NiObject::SetName(const char* name) {
    name_ = name ? name : "";
    static constexpr char kNonsolidPrefix[] = "nonsolid", kCollisionSuffix[] = "CollObj";
    constexpr std::size_t suffix = sizeof kCollisionSuffix - 1;
    nameMarks_ = 0;
    if (name_.compare(0, sizeof kNonsolidPrefix - 1, kNonsolidPrefix) == 0) nameMarks_ |= kNonsolid;
    // The length test must come first: for a name shorter than the suffix the subtraction would
    // wrap.
    if (name_.size() >= suffix && strcasecmp(name_.c_str() + name_.size() - suffix, kCollisionSuffix) == 0)
        nameMarks_ |= kCollisionObject;
}

bool NiObject::IsKindOf(const NiRTTI& r) const {
    // Types are told apart by the address of their NiRTTI, not by its name.
    for (const NiRTTI* t = GetRTTI(); t; t = t->GetBaseRTTI())
        if (t == &r) return true;
    return false;
}

void NiObject::SetExtraData(NiExtraData* data) {
    if (!data) return;
    if (!extraData_) {
        // If there is no memory for the list, the call returns with nothing attached.
        extraData_.reset(new (std::nothrow) std::vector<NiPointer<NiExtraData>>());
        if (!extraData_) return;
    }
    for (const auto& held : *extraData_)
        if (held.get() == data) return;
    extraData_->emplace_back(data);
}

NiExtraData* NiObject::GetExtraData() const {
    return extraData_ && !extraData_->empty() ? extraData_->front().get() : nullptr;
}

// Finds the first datum, in the order of attachment, that is of type r or derived from it.
NiExtraData* NiObject::GetExtraData(const NiRTTI& r) const {
    if (extraData_)
        for (const auto& held : *extraData_)
            if (held->IsKindOf(r)) return held.get();
    return nullptr;
}

NiExtraData* NiObject::GetExtraDataAt(unsigned i) const {
    return extraData_ && i < extraData_->size() ? (*extraData_)[i].get() : nullptr;
}

void NiObject::RemoveAllExtraData() {
    // Move out first: freeing a datum may run code that looks at this object's list.
    std::unique_ptr<std::vector<NiPointer<NiExtraData>>> gone;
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

NI_IMPLEMENT_RTTI(NiImage, NiObject)
int NiImage::ms_iDegradationLevel = 0;

NiImage* NiImage::Create(const char* fileName) {
    if (!fileName) return nullptr;
    kxinternal::NoteDevice("image", fileName, "load", std::to_string(ms_iDegradationLevel));
    return new NiImage(fileName, ms_iDegradationLevel);
}

void NiTextureProperty::AttachImage(const char* fileName) {
    // A null name becomes an empty one, because Create returns null for a null name; the new entry
    // thus holds an image either way.
    images_.emplace_back(NiImage::Create(fileName ? fileName : ""));
}

bool NiTextureProperty::SetImage(unsigned i, const char* fileName) {
    if (i >= images_.size()) return false;
    images_[i] = NiImage::Create(fileName ? fileName : "");
    return true;
}

bool NiTextureProperty::SetImageAt(unsigned i, NiImage* image) {
    // A null image is refused, so a successful call leaves an image at that index.
    if (i >= images_.size() || !image) return false;
    images_[i] = image;
    return true;
}
