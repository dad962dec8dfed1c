/*
 * Keeps a light's list of the nodes it illuminates, free of nulls and duplicates, and passes a
 * switch on to NoteDevice when the state really changes.
 */
#include <algorithm>

#include "Internal.h"
#include "ni/NiLight.h"
#include "ni/NiNode.h"

NI_IMPLEMENT_RTTI(NiLight, NiAVObject)

NiLight::~NiLight() = default;

void NiLight::AttachIlluminatedNode(NiNode* node) {
    if (!node || Illuminates(node)) return;
    illuminated_.push_back(node);
}

void NiLight::DetachIlluminatedNode(NiNode* node) {
    // A node that isn't listed, null included, leaves the list as it was.
    illuminated_.erase(std::remove(illuminated_.begin(), illuminated_.end(), node), illuminated_.end());
}

bool NiLight::Illuminates(const NiNode* node) const {
    return node && std::find(illuminated_.begin(), illuminated_.end(), node) != illuminated_.end();
}

void NiLight::SetSwitch(bool on) {
    if (on_ == on) return;
    on_ = on;
    kxinternal::NoteDevice("light", GetName(), on ? "on" : "off", "");
}
