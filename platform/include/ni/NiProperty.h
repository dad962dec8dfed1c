#pragma once
// Render properties hung on scene objects. The headless platform draws nothing: they are
// plain data that the plug-ins set and read back. A scene object holds at most one
// property of each type (NiAVObject::AttachProperty).
#include <string>
#include <vector>

#include "ni/NiColor.h"
#include "ni/NiObject.h"

class NiProperty : public NiObject {
    NI_DECLARE_RTTI;
    // The type tags: each class's ms_iType is one of these.
    enum PropertyType {
        ALPHA,
        DITHER,
        MATERIAL,
        SPECULAR,
        TEXTURE,
        TEXTURE_MODE,
        VERTEX_COLOR,
        WIREFRAME,
    };
    // The class's ms_iType.
    virtual int Type() const = 0;
};

class NiAlphaProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = ALPHA;
    int Type() const override { return ms_iType; }

    bool blending = false;
    int srcFactor = 0;  // the engine's blend enumeration: 6 source alpha
    int dstFactor = 0;  // 7 inverse source alpha
    int testRef = 0;
};

class NiDitherProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = DITHER;
    int Type() const override { return ms_iType; }

    bool on = false;
};

class NiMaterialProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = MATERIAL;
    int Type() const override { return ms_iType; }

    // Counts the changes announced after writing the members; a renderer would reload then.
    void MarkChanged() { ++changes_; }
    unsigned GetChangeCount() const { return changes_; }

    NiColor ambient{1.0f, 1.0f, 1.0f};
    NiColor diffuse{1.0f, 1.0f, 1.0f};
    NiColor emissive;
    float alpha = 1.0f;

private:
    unsigned changes_ = 0;
};

// The switch and the flags word are separate: a caller may turn the switch off and still
// set the lowest flag bit.
class NiSpecularProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = SPECULAR;
    int Type() const override { return ms_iType; }

    // The lowest bit of flags.
    bool IsFlagOn() const { return (flags & 1u) != 0; }
    void SetFlagOn(bool set) { flags = set ? (flags | 1u) : (flags & ~1u); }

    bool on = false;
    unsigned flags = 0;
};

// A texture with frames: currentFrame selects the image shown.
class NiTextureProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = TEXTURE;
    int Type() const override { return ms_iType; }

    // Appends an image (by file name; null counts as an empty name).
    void AttachImage(const char* fileName) { images_.emplace_back(fileName ? fileName : ""); }
    unsigned GetImageCount() const { return static_cast<unsigned>(images_.size()); }
    // The file name of image i, or null out of range.
    const char* GetImage(unsigned i) const { return i < images_.size() ? images_[i].c_str() : nullptr; }
    // Replaces image i's file name; false out of range.
    bool SetImage(unsigned i, const char* fileName);

    int frameCount = 1;
    int currentFrame = 0;

private:
    std::vector<std::string> images_;
};

class NiTextureModeProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = TEXTURE_MODE;
    int Type() const override { return ms_iType; }

    int modes[3] = {0, 0, 0};
};

class NiVertexColorProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = VERTEX_COLOR;
    int Type() const override { return ms_iType; }

    int sourceMode = 0;
    int lightingMode = 0;
};

class NiWireframeProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = WIREFRAME;
    int Type() const override { return ms_iType; }

    bool on = false;
};
