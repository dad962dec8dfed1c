#pragma once
// A beam cast from an actor (the motor laser's): it finds what it strikes with the space's
// collision, draws itself as one child node of the firing actor and animates its textures.
//
// Test hook: ScriptHit makes FireLaserBeam of a given firer (null: of every firer) strike the
// scripted actor, object and point instead of casting, until ClearScript.
#include <cstdint>
#include <string>

#include "ni/NiNode.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"

class KxActor;

// The drawn beam: a child of the firing actor.
class KxBeamGeom : public NiNode {
    NI_DECLARE_RTTI;
    explicit KxBeamGeom(const char* name) : NiNode(name) {}
    ~KxBeamGeom() override;

    // The beam child of an actor, or null.
    static KxBeamGeom* Of(const NiNode* actor);

    NiPoint3 start, end;  // world points of the last cast
    bool low = true;      // the idle look (true) or the full look
    std::string texture;  // the texture shown now; empty before any is registered
    std::string endTexture;
    int casts = 0;
};

class KxBeamLogic {
public:
    // How far a beam reaches, and the radius it sweeps with.
    static constexpr float RANGE = 4000.0f;
    static constexpr float RADIUS = 0.5f;
    // Textures per set (beam low and full, end low and high).
    static constexpr int MAX_TEXTURES = 16;

    // No textures, the idle look; going, it takes its drawn beam off the firer.
    KxBeamLogic();
    ~KxBeamLogic();
    KxBeamLogic(const KxBeamLogic&) = delete;
    KxBeamLogic& operator=(const KxBeamLogic&) = delete;

    // Registers a beam texture of the low (idle) or full set at index; an index outside
    // 0..MAX_TEXTURES-1 or a null name is ignored.
    void AddTexture(const char* textureName, bool low, int index);
    // The same for the textures of the beam's end (high: the full look).
    void AddEndTexture(const char* textureName, bool high, int index);
    // Casts from origin along direction (any length but zero) for actor, skipping actor's own
    // subtree; then hitActor, hitObject and hitPoint describe the end of the beam (hitActor
    // null when it strikes no actor; hitPoint the far end of the range when it strikes
    // nothing). Draws the beam under actor. True when something was struck.
    // A beam strikes what a moving body's sweep meets and also collision objects hidden on
    // purpose (a node whose name ends in "CollObj", any case, and what hangs below it) and a
    // rope's course (within RADIUS + KxConnGeom::ROPE_RADIUS of it; hitObject is the rope's
    // KxConnGeom). The full look (SwapTextureProperty(false)) striking an actor still in its
    // space queues it a KxHitEvent 44: actor the firer, point hitPoint, object hitObject.
    bool FireLaserBeam(KxActor* actor, const NiPoint3& origin, const NiPoint3& direction);
    // Advances the animation of the low or the full set by steps (negative: ignored).
    void FlipTexture(int steps, bool low);
    // The idle look (true) or the full look (false).
    void SwapTextureProperty(bool low);
    // The texture of the current look's set now shown; empty when that set has none.
    std::string CurrentTexture() const;
    bool IsLow() const { return low_; }
    int GetFrame(bool low) const { return frame_[low ? 1 : 0]; }

    std::string name;
    // Zero makes the next cast draw the beam afresh; the cast sets it again.
    std::uint32_t resetWord = 0;
    KxActor* hitActor = nullptr;
    NiAVObject* hitObject = nullptr;
    NiPoint3 hitPoint;
    int casts = 0;
    int redraws = 0;  // casts that drew the beam afresh

    // --- test hook
    static void ScriptHit(const KxActor* firer, KxActor* struck, NiAVObject* object, const NiPoint3& point);
    // The firer's beams strike nothing.
    static void ScriptMiss(const KxActor* firer);
    static void ClearScript();

private:
    // Sweeps from origin to end; on a hit end becomes the contact point and the struck actor
    // and object are held.
    bool cast(KxActor* actor, const NiPoint3& origin, NiPoint3& end);
    void draw(KxActor* actor, const NiPoint3& origin, const NiPoint3& end);
    int count(bool low) const;

    std::string textures_[2][MAX_TEXTURES];     // [0] full, [1] low
    std::string endTextures_[2][MAX_TEXTURES];  // [0] low, [1] high
    int frame_[2] = {0, 0};
    bool low_ = true;
    NiPointer<KxBeamGeom> geom_;
    NiPointer<KxActor> hitHold_;  // keeps the struck actor alive while it is named
    NiPointer<NiAVObject> hitObjectHold_;
};
