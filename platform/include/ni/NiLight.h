#pragma once
// The engine's lights, as recorders: a light is a scene object with a type, three colours,
// a direction, an on switch and the nodes it lights. Nothing is lit; switching a light is
// recorded in the trace ("light" records).
#include <vector>

#include "ni/NiAVObject.h"
#include "ni/NiColor.h"
#include "ni/NiPoint3.h"

class NiNode;

class NiLight : public NiAVObject {
    NI_DECLARE_RTTI;
    enum Type { AMBIENT = 0, DIRECTIONAL = 1 };

    NiLight() = default;
    explicit NiLight(const char* name) : NiAVObject(name) {}
    ~NiLight() override;

    // Any number is kept; 0 ambient and 1 directional are the ones the game uses.
    void SetLightType(int type) { type_ = type; }
    int GetLightType() const { return type_; }

    // The colours are kept as given; all black on a new light.
    void SetAmbientColor(const NiColor& c) { ambient_ = c; }
    void SetDiffuseColor(const NiColor& c) { diffuse_ = c; }
    void SetSpecularColor(const NiColor& c) { specular_ = c; }
    const NiColor& GetAmbientColor() const { return ambient_; }
    const NiColor& GetDiffuseColor() const { return diffuse_; }
    const NiColor& GetSpecularColor() const { return specular_; }

    // Taken as given (callers normalise it); zero for an ambient light.
    void SetDirection(const NiPoint3& d) { direction_ = d; }
    const NiPoint3& GetDirection() const { return direction_; }

    // The light lights these subtrees. It does not hold them: the caller keeps a node alive
    // while the light names it, and a node named twice is kept once; null is ignored.
    void AttachIlluminatedNode(NiNode* node);
    // A node the light does not name is ignored.
    void DetachIlluminatedNode(NiNode* node);
    bool Illuminates(const NiNode* node) const;
    int GetIlluminatedCount() const { return static_cast<int>(illuminated_.size()); }

    // A new light is off. Each change is recorded ("light on NAME", "light off NAME").
    void SetSwitch(bool on);
    bool GetSwitch() const { return on_; }

private:
    int type_ = AMBIENT;
    NiColor ambient_, diffuse_, specular_;
    NiPoint3 direction_;
    std::vector<NiNode*> illuminated_;
    bool on_ = false;
};
