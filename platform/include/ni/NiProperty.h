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

// An image read from a file at the texture detail in force when it was made. Nothing is
// read: the stand-in keeps the file name and the level.
class NiImage : public NiObject {
    NI_DECLARE_RTTI;
    // The detail new images are made at: 0 full, 1 half, 2 quarter size.
    static int ms_iDegradationLevel;
    // A new image of the file at ms_iDegradationLevel (recorded: "image load <file> <level>");
    // null for a null name.
    static NiImage* Create(const char* fileName);

    const char* GetFileName() const { return fileName_.c_str(); }
    int GetDegradationLevel() const { return level_; }

private:
    NiImage(const char* fileName, int level) : fileName_(fileName), level_(level) {}
    std::string fileName_;
    int level_;
};

// A texture with frames: currentFrame selects the image shown.
class NiTextureProperty : public NiProperty {
    NI_DECLARE_RTTI;
    static constexpr int ms_iType = TEXTURE;
    int Type() const override { return ms_iType; }

    // Appends an image of the file (null counts as an empty name) at the current detail.
    void AttachImage(const char* fileName);
    unsigned GetImageCount() const { return static_cast<unsigned>(images_.size()); }
    // The file name of image i, or null out of range.
    const char* GetImage(unsigned i) const { return i < images_.size() ? images_[i]->GetFileName() : nullptr; }
    // Replaces image i by a new image of that file; false out of range.
    bool SetImage(unsigned i, const char* fileName);
    // Image i itself (several properties may share one), or null out of range.
    NiImage* GetImageAt(unsigned i) const { return i < images_.size() ? images_[i].get() : nullptr; }
    // Replaces image i by that image; false out of range or for a null image.
    bool SetImageAt(unsigned i, NiImage* image);

    int frameCount = 1;
    int currentFrame = 0;

private:
    std::vector<NiPointer<NiImage>> images_;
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
