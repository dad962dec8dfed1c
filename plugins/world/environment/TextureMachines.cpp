// The environment's texture animations: the treads, sky and flowing textures scroll on every
// poll, and the water, lava, goo and fog surfaces swell and circle. Speeds and surface values
// come from the environment actor's attributes as their changes are announced.
//
// TreadScrollMachine
//   MainState       (history stateHistory)
//     ScrollState   -- 25 sets a speed, 0 scrolls, 90 and 59 mark and clear the goal
//
// SurfaceMachine
//   MainState       (history stateHistory)
//     SurfaceState  -- 25 sets a surface value, 0 moves the surfaces
#include <strings.h>

#include <string>

#include "EnvironmentRecords.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace environment {
namespace {
using namespace kx;

bool sameKey(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Both poll transitions: nothing moves while the environment actor has no space.
template <class R>
bool hasSpaceGuard(R&, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    KxActor* self = b->getActor();
    return self && self->space;
}

// ---------------------------------------------------------------- tread, sky and flow
struct ScrollSlot {
    const char* node;
    const char* speedKey;
    NiAVObject* TreadScrollRecord::*nodeField;
    KxLinTextureAnim TreadScrollRecord::*anim;
    float speed;
    int selector;  // 1 scrolls the first texture coordinate, 2 the second
};
constexpr float kScrollLimit = 10.0f;
constexpr ScrollSlot kScrolls[] = {
    {"tread", "tread_speed", &TreadScrollRecord::treadNode, &TreadScrollRecord::treadAnim, -6.0f, 2},
    {"nonsolid_sky", "sky_speed", &TreadScrollRecord::skyNode, &TreadScrollRecord::skyAnim, -0.03f, 1},
    {"nonsolid_flow", "flow_speed", &TreadScrollRecord::flowNode, &TreadScrollRecord::flowAnim, -1.0f, 2},
};
constexpr const char* kStopTreadKey = "StopTread";

void initTreadScroll(TreadScrollRecord& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    for (const ScrollSlot& s : kScrolls) {
        NiAVObject*& node = r.*s.nodeField;
        node = self ? self->GetObjectByName(s.node) : nullptr;
        if (!node) continue;
        KxLinTextureAnim& anim = r.*s.anim;
        anim.space = self->space;
        anim.speed = s.speed;
        anim.selector = s.selector;
        anim.SetLimit(kScrollLimit);
    }
    r.goalReached = false;
}

void setScrollSpeed(TreadScrollRecord& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    const char* name = units::changedAttributeName(b);
    for (const ScrollSlot& s : kScrolls) {
        if (!sameKey(name, s.speedKey)) continue;
        float value;
        if (self && self->GetAttribute(name, value) && r.*s.nodeField) (r.*s.anim).speed = value;
        return;
    }
}

void scrollTextures(TreadScrollRecord& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    std::string stopTread;
    const bool treadStopped = r.goalReached && self->GetAttribute(kStopTreadKey, stopTread);
    KxTreeTraverser traverser;
    for (const ScrollSlot& s : kScrolls) {
        NiAVObject* node = r.*s.nodeField;
        if (!node || (s.nodeField == &TreadScrollRecord::treadNode && treadStopped)) continue;
        KxLinTextureAnim& anim = r.*s.anim;
        // The space of this poll: the actor may have been moved into another since set-up.
        anim.space = self->space;
        traverser.SetRoot(node);
        traverser.SetCallback(&anim);
        traverser.Traverse();
    }
}

void markGoal(TreadScrollRecord& r, KxBehavior*) { r.goalReached = true; }
void clearGoal(TreadScrollRecord& r, KxBehavior*) { r.goalReached = false; }

// ---------------------------------------------------------------- surfaces
struct SurfaceSlot {
    const char* node;
    NiNode* SurfaceRecord::*nodeField;
    KxCircularTextAnim SurfaceRecord::*anim;
};
enum Surface { kWater, kLava, kGoo, kFog };
constexpr SurfaceSlot kSurfaces[] = {
    {"nonsolid_water", &SurfaceRecord::waterNode, &SurfaceRecord::waterAnim},
    {"lava", &SurfaceRecord::lavaNode, &SurfaceRecord::lavaAnim},
    {"nonsolid_goo", &SurfaceRecord::gooNode, &SurfaceRecord::gooAnim},
    {"nonsolid_fog", &SurfaceRecord::fogNode, &SurfaceRecord::fogAnim},
};
// The fog stands still: it takes only its texture keys.
constexpr float kFogHeight = 0.0001f;
constexpr float kFogTime = 30.0f;

enum SurfaceValue { kTextSpeed, kTextScale, kTime, kHeight };
struct SurfaceKey {
    const char* key;
    Surface surface;
    SurfaceValue value;
};
constexpr SurfaceKey kSurfaceKeys[] = {
    {"water_text_speed", kWater, kTextSpeed}, {"water_text_scale", kWater, kTextScale},
    {"water_time", kWater, kTime},            {"water_height", kWater, kHeight},
    {"lava_text_speed", kLava, kTextSpeed},   {"lava_text_scale", kLava, kTextScale},
    {"lava_time", kLava, kTime},              {"lava_height", kLava, kHeight},
    {"goo_text_speed", kGoo, kTextSpeed},     {"goo_text_scale", kGoo, kTextScale},
    {"goo_time", kGoo, kTime},                {"goo_height", kGoo, kHeight},
    {"fog_text_speed", kFog, kTextSpeed},     {"fog_text_scale", kFog, kTextScale},
};

void initSurfaces(SurfaceRecord& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    for (const SurfaceSlot& s : kSurfaces) {
        NiNode*& node = r.*s.nodeField;
        node = self ? NiDynamicCast<NiNode>(self->GetObjectByName(s.node)) : nullptr;
        if (node) (r.*s.anim).Seed(node);
    }
    if (r.fogNode) {
        r.fogAnim.height = kFogHeight;
        r.fogAnim.time = kFogTime;
    }
}

void updateSurfaces(SurfaceRecord& r, KxBehavior*) {
    for (const SurfaceSlot& s : kSurfaces)
        if (r.*s.nodeField) (r.*s.anim).Update();
}

void setSurfaceParameter(SurfaceRecord& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    const char* name = units::changedAttributeName(b);
    for (const SurfaceKey& k : kSurfaceKeys) {
        if (!sameKey(name, k.key)) continue;
        const SurfaceSlot& s = kSurfaces[k.surface];
        float value;
        if (!self || !self->GetAttribute(name, value) || !(r.*s.nodeField)) return;
        KxCircularTextAnim& anim = r.*s.anim;
        switch (k.value) {
        // A surface whose texture stands still (speed 0 or less) is never set moving.
        case kTextSpeed: if (anim.textSpeed > 0.0f) anim.textSpeed = value; break;
        case kTextScale: anim.textScale = value; break;
        case kTime: if (value > 0.0f) anim.time = value; break;
        case kHeight: if (value >= 0.0f) anim.height = value; break;
        }
        return;
    }
}

using TreadRow = frame::Rows<TreadScrollRecord>;
using SurfaceRow = frame::Rows<SurfaceRecord>;
// clang-format off
const frame::Layout<TreadScrollRecord> kTreadScrollLayout{
    "TreadScrollMachine",
    "ScrollState",
    {
        //                 node           parent       history / initial
        TreadRow::composite("MainState",   frame::Top,  &TreadScrollRecord::stateHistory, "ScrollState"),
        TreadRow::state    ("ScrollState", "MainState"),
    },
    {
        // source       triggers                  guard                             action          target         kind
        {"ScrollState", {EV_ATTRIBUTE_CHANGED},   nullptr,                          setScrollSpeed, "ScrollState", frame::Internal},
        {"ScrollState", {EV_TICK},                hasSpaceGuard<TreadScrollRecord>, scrollTextures, "ScrollState", frame::Internal},
        {"ScrollState", {EV_GOAL},                nullptr,                          markGoal,       "ScrollState", frame::Internal},
        {"ScrollState", {EV_RESET},               nullptr,                          clearGoal,      "ScrollState", frame::Internal},
    },
    initTreadScroll,
};

const frame::Layout<SurfaceRecord> kSurfaceLayout{
    "SurfaceMachine",
    "SurfaceState",
    {
        //                   node            parent       history / initial
        SurfaceRow::composite("MainState",    frame::Top,  &SurfaceRecord::stateHistory, "SurfaceState"),
        SurfaceRow::state    ("SurfaceState", "MainState"),
    },
    {
        // source        triggers                 guard                         action               target          kind
        {"SurfaceState", {EV_ATTRIBUTE_CHANGED},  nullptr,                      setSurfaceParameter, "SurfaceState", frame::Internal},
        {"SurfaceState", {EV_TICK},               hasSpaceGuard<SurfaceRecord>, updateSurfaces,      "SurfaceState", frame::Internal},
    },
    initSurfaces,
};
// clang-format on

}  // namespace

TreadScrollMachine::TreadScrollMachine() : Machine(kTreadScrollLayout) {}
SurfaceMachine::SurfaceMachine() : Machine(kSurfaceLayout) {}

}  // namespace environment
