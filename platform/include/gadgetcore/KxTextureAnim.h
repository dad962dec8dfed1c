#pragma once
// Texture animations of level surfaces, and the tree walk that drives the linear ones.
//
// Nothing is drawn: an animated object carries a KxScrollData (extra data) with the texture
// offset and surface rise it would show, so that a level's animation can be read back.
#include "ni/NiNode.h"
#include "ni/NiObject.h"
#include "ni/NiRefObject.h"

class KxSpace;

// What a texture animation last did to an object.
class KxScrollData : public NiExtraData {
    NI_DECLARE_RTTI;
    ~KxScrollData() override;
    // The object's data; with create, added when missing. Null for a null object.
    static KxScrollData* Of(NiObject* object, bool create);

    float u = 0.0f, v = 0.0f;  // texture offset
    float rise = 0.0f;         // a surface's height above its rest
    int updates = 0;
};

// A callback of KxTreeTraverser: Begin once per walk, then Visit for each object.
class KxTravCBClass {
public:
    virtual ~KxTravCBClass();
    // Before the first Visit of a walk; nothing by default.
    virtual void Begin(NiAVObject* root);
    // Each object of the walk once, never null.
    virtual void Visit(NiAVObject* object) = 0;
};

// Walks a subtree depth first, the root first and children in slot order.
class KxTreeTraverser {
public:
    // Neither is held: both must outlive Traverse.
    void SetRoot(NiAVObject* root) { root_ = root; }
    void SetCallback(KxTravCBClass* callback) { callback_ = callback; }
    // The objects visited; 0 without a root or a callback. Objects the callback detaches stay
    // alive until the walk is done.
    int Traverse();

private:
    NiAVObject* root_ = nullptr;
    KxTravCBClass* callback_ = nullptr;
};

// Scrolls the textures of the textured objects it visits: each walk moves the offset by
// speed times the space's frame time, wrapped into (-limit, limit) when limit is above 0.
// Selector 1 moves the first texture coordinate (u), 2 the second (v), any other neither.
class KxLinTextureAnim : public KxTravCBClass {
public:
    // The game's environment animation switch for every linear animation.
    static bool m_bEnabled;

    // Moves the offset one frame on (nothing while switched off or without a space).
    void Begin(NiAVObject* root) override;
    // A textured object takes the offset into its KxScrollData; others are left alone.
    void Visit(NiAVObject* object) override;
    // limit := |value|.
    void SetLimit(float value);
    // The offset of the latest walk.
    float GetOffset() const { return offset_; }

    KxSpace* space = nullptr;
    float speed = 0.0f;
    int selector = 0;
    float limit = 0.0f;

private:
    float offset_ = 0.0f;
    bool active_ = false;  // this walk scrolls
};

// Moves a surface node's texture round a circle and its surface up and down: one swell of
// height every time seconds, the texture circling at textSpeed turns per second on a circle
// of radius textScale.
class KxCircularTextAnim {
public:
    // The game's environment animation switch for every circular animation.
    static bool m_bEnabled;

    // Unseeded, with the surface values below.
    KxCircularTextAnim();
    ~KxCircularTextAnim();
    KxCircularTextAnim(const KxCircularTextAnim&) = delete;
    KxCircularTextAnim& operator=(const KxCircularTextAnim&) = delete;

    // The surface node to animate (null: none); the frame time comes from its actor's space.
    void Seed(NiNode* node);
    // One frame's step; nothing without a seeded node or while switched off.
    void Update();
    // The seeded node, or null.
    NiNode* GetNode() const { return node_; }

    float height = 2.0f;
    float time = 4.0f;
    float textSpeed = 0.1f;
    float textScale = 1.0f;

private:
    NiPointer<NiNode> node_;
    float swell_ = 0.0f;  // turns of the swell, in [0, 1)
    float turn_ = 0.0f;   // turns of the texture circle, in [0, 1)
};
