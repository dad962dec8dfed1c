#pragma once
// The robot guide's record, one per guide actor, and its screen-texture search.
#include "ni/NiProperty.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

class NiAVObject;

namespace guide {

// Activities are counted references, null when none.
struct GuideRecord {
    KxState* stateHistory = nullptr;  // MainState's history slot
    // The screen whose frames are cycled, or null. Held counted, so that a property taken
    // off the model never leaves the guide stepping a freed one.
    NiPointer<NiTextureProperty> textureProperty;
    NiPointer<KxSkill> flattened;
    NiPointer<KxSkill> seatedAtRest;
    NiPointer<KxSkill> goFidget;
    NiPointer<KxSkill> go;
    float goTime = 0.0f;       // GoState: seconds in the "go" loop
    float goLimit = 0.0f;      // GoState: "go" time before the next "go fidget"
    int goFlashCount = 0;      // GoState: polls since the last screen step
    bool goIdleRunning = true;  // GoState: the "go" timer runs
    NiPointer<KxSkill> fidget;
    NiPointer<KxSkill> flashing;
    NiPointer<KxSkill> rest;
    float idleTime = 0.0f;     // IdleState: seconds at rest
    float idleLimit = 0.0f;    // IdleState: rest before the next "fidget"
    int idleFlashCount = 0;    // IdleState: polls since the last screen step
    bool idleRunning = true;   // IdleState: the rest timer runs
    NiPointer<KxSkill> victory;
    NiPointer<KxSkill> zap;
};

// The screen has this many frames; the search takes no other texture.
inline constexpr int kScreenFrames = 4;
// The screen steps one frame every this many polls.
inline constexpr int kPollsPerFrame = 4;
// Rests and "go" loops last a random share of this many seconds.
inline constexpr float kIdleRange = 30.0f;
// A heavy object flattens the guide only when it touches higher than this above its origin.
inline constexpr float kFlattenHeight = 30.0f;

// The first texture property of kScreenFrames frames below node, depth first in child order
// (the node's own property is not examined); null when no descendant has one.
NiTextureProperty* findTextureProperty(NiAVObject* node);

}  // namespace guide
