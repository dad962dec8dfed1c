#pragma once
// The level environment "testland": the records of its six machines and the machine
// classes, in the order the behaviour adds them. Tests read the records through this header.
#include <vector>

#include "frame/Frame.h"
#include "gadgetcore/KxTextureAnim.h"
#include "ni/NiNode.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"

namespace environment {

// ---------------------------------------------------------------- path machines
// What tells the three path machines apart: the characters they take, the environment nodes
// they hang them on and the path skills that carry those nodes along the level.
struct PathCast {
    const char* machineName;
    const char* typeCode;  // compared without case
    const char* node1;
    const char* node2;
    const char* path1;
    const char* path2;
};
inline constexpr PathCast kHandcartCast{"HandcartWorkerMachine", "h2007", "HandcartWorkerNode1",
                                        "HandcartWorkerNode2", "HandcartWorker1 Path1", "HandcartWorker2 Path1"};
inline constexpr PathCast kSharkCast{"SharkMachine", "mk0043", "SharkNode1", "SharkNode2", "Shark1 Path1",
                                     "Shark2 Path1"};
inline constexpr PathCast kWasteCast{"WasteWorkerMachine", "h2004", "WasteWorkerNode1", "WasteWorkerNode2",
                                     "WasteWorker1 Path1", "WasteWorker2 Path1"};

// The handcart and waste workers' record. The characters are neither owned nor detached by
// it; the path activities are (one reference each).
template <const PathCast& Cast>
struct WorkerRecord {
    static constexpr const PathCast& cast = Cast;
    KxState* stateHistory = nullptr;
    KxActor* actor1 = nullptr;  // hangs on attachNode1
    KxActor* actor2 = nullptr;  // hangs on attachNode2
    std::vector<KxActor*> attachedActors;  // every character taken, in the order taken
    NiNode* attachNode1 = nullptr;
    NiNode* attachNode2 = nullptr;
    NiPointer<KxSkill> path1;
    NiPointer<KxSkill> path2;
    float pausedTime1 = 0.0f;  // seconds into path1 when it was paused
    float pausedTime2 = 0.0f;
};
using HandcartWorkerRecord = WorkerRecord<kHandcartCast>;
using WasteWorkerRecord = WorkerRecord<kWasteCast>;

// The sharks' record: the same fields; the pause times outlive a restart.
struct SharkRecord {
    static constexpr const PathCast& cast = kSharkCast;
    NiPointer<KxSkill> path1;
    NiPointer<KxSkill> path2;
    KxState* stateHistory = nullptr;
    KxActor* actor1 = nullptr;
    KxActor* actor2 = nullptr;
    std::vector<KxActor*> attachedActors;
    NiNode* attachNode1 = nullptr;
    NiNode* attachNode2 = nullptr;
    float pausedTime1 = 0.0f;
    float pausedTime2 = 0.0f;
};

// ---------------------------------------------------------------- level animation
inline constexpr int kLevelAnimCount = 5;
struct LevelAnimationRecord {
    NiPointer<KxSkill> anims[kLevelAnimCount];     // "anim1" to "anim5"
    NiPointer<KxSkill> credits;                    // "credits", on the credits level
    NiPointer<KxSkill> gooDisappear;               // "goo disappear", after a goal
    NiPointer<KxSkill> shutoffs[kLevelAnimCount];  // "shutoff1" to "shutoff5", until a goal
};

// ---------------------------------------------------------------- tread, sky and flow scroll
struct TreadScrollRecord {
    NiAVObject* flowNode = nullptr;  // "nonsolid_flow"
    NiAVObject* skyNode = nullptr;   // "nonsolid_sky"
    KxState* stateHistory = nullptr;
    KxLinTextureAnim treadAnim;
    KxLinTextureAnim skyAnim;
    KxLinTextureAnim flowAnim;
    NiAVObject* treadNode = nullptr;  // "tread"
    bool goalReached = false;         // a goal was announced since the last stop
};

// ---------------------------------------------------------------- water, lava, goo and fog
struct SurfaceRecord {
    NiNode* fogNode = nullptr;  // "nonsolid_fog"
    KxCircularTextAnim fogAnim;
    NiNode* gooNode = nullptr;  // "nonsolid_goo"
    KxCircularTextAnim gooAnim;
    NiNode* waterNode = nullptr;  // "nonsolid_water"
    NiNode* lavaNode = nullptr;   // "lava"
    KxCircularTextAnim lavaAnim;
    KxState* stateHistory = nullptr;
    KxCircularTextAnim waterAnim;
};

// ---------------------------------------------------------------- the machines
class HandcartWorkerMachine final : public frame::Machine<HandcartWorkerRecord> {
public:
    HandcartWorkerMachine();
};
class LevelAnimationMachine final : public frame::Machine<LevelAnimationRecord> {
public:
    LevelAnimationMachine();
};
class SharkMachine final : public frame::Machine<SharkRecord> {
public:
    SharkMachine();
};
class WasteWorkerMachine final : public frame::Machine<WasteWorkerRecord> {
public:
    WasteWorkerMachine();
};
class TreadScrollMachine final : public frame::Machine<TreadScrollRecord> {
public:
    TreadScrollMachine();
};
class SurfaceMachine final : public frame::Machine<SurfaceRecord> {
public:
    SurfaceMachine();
};

// The machines' places in every environment behaviour object.
enum MachineIndex { kHandcartIndex, kLevelAnimIndex, kSharkIndex, kWasteIndex, kTreadIndex, kSurfaceIndex };

}  // namespace environment
