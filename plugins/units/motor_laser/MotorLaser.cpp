// Deliverable w7204: the motor laser. In the main space it always shows a low idle beam from
// its barrel; when its belt starts to run it powers up for half a second, then fires its full
// beam on every poll and strikes whatever actor the beam meets (20), until Reset.
//
// MotorLaserMachine
//   MainState              (history stateHistory)  -- idle beam, relays, belt, reset
//     SetupState           -- first poll: to the set-up choice
//     NoObjectsState       -- the model lacks "Barrel"
//     OffState             -- "neutral"; waits for a running belt
//     PoweringState        -- half a second
//     FiringState          -- "on", the full beam, hits
//     SetupEntry           -> SetupChoice
//     SetupChoice          "ToNoObjects" -> NoObjectsState, "ToOff" -> OffState
//   DormantState           -- the laser was removed
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "MotorLaserRecord.h"
#include "frame/Frame.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using Record = motor_laser::MotorLaserRecord;

// Beams are drawn only in the level's main space.
constexpr const char* kMainSpace = "MainSpace";
constexpr const char* kBarrelNode = "Barrel";
constexpr const char* kBeltNode = "BeltNode";
constexpr const char* kBeamName = "Laser";
// The beam leaves the barrel along the barrel's own -Y axis.
const NiPoint3 kBarrelAxis(0.0f, -1.0f, 0.0f);
constexpr float kPowerUpSeconds = 0.5f;
// The camera action queued when the laser powers up.
constexpr int kPowerUpCameraAction = 40;
constexpr int kPowerUpCameraType = 0;
constexpr float kPowerUpCameraSeconds = 2.0f;
// The beam's textures advance one step per 0.05 s, at most ten steps in one poll.
constexpr float kStepsPerSecond = 20.0f;
constexpr float kStepSeconds = 0.05f;
constexpr int kMostStepsPerPoll = 10;
constexpr bool kIdleLook = true;
constexpr bool kFullLook = false;

// The beam's texture sets: name stem, digits of the number, first number, count, set.
struct TextureSet {
    const char* stem;
    int digits;
    int first;
    int count;
    bool endSet;  // AddEndTexture rather than AddTexture
    bool flag;    // low (beam) or high (end)
};
// In the order they are registered.
constexpr TextureSet kTextureSets[] = {
    {"laserbeam", 1, 0, 5, false, false},
    {"laserbeamlow", 1, 0, 5, false, true},
    {"lazd", 4, 1, 6, true, false},
    {"lazdh", 4, 1, 6, true, true},
};

std::string textureName(const TextureSet& set, int number) {
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < set.digits) digits.insert(0, set.digits - digits.size(), '0');
    return set.stem + digits + ".tga";
}

void registerTextures(KxBeamLogic& beam) {
    for (const TextureSet& set : kTextureSets)
        for (int i = 0; i < set.count; ++i) {
            const std::string name = textureName(set, set.first + i);
            if (set.endSet) beam.AddEndTexture(name.c_str(), set.flag, i);
            else beam.AddTexture(name.c_str(), set.flag, i);
        }
}

// ---------------------------------------------------------------- the beam
// Casts from the barrel along its -Y axis (the bare axis when its rotation is marked
// identity). The caller has checked that the barrel and the beam exist.
void castBeam(Record& r, KxActor* self) {
    const NiMatrix3& turn = r.barrelNode->GetWorldRotate();
    const NiPoint3 direction = turn.IsIdentity() ? kBarrelAxis : turn * kBarrelAxis;
    r.beamLogic->FireLaserBeam(self, r.barrelNode->GetWorldTranslate(), direction);
}

// The frame time and what was left over, in whole texture steps; the rest is kept.
void advanceTextures(KxBeamLogic& beam, float& pending, float frameTime, bool low) {
    const float t = frameTime + pending;
    const float steps = std::trunc(t * kStepsPerSecond);
    pending = std::isfinite(t) ? t - steps * kStepSeconds : 0.0f;
    if (!(steps > 0.0f)) return;
    beam.FlipTexture(steps < kMostStepsPerPoll ? static_cast<int>(steps) : kMostStepsPerPoll, low);
}

bool inMainSpace(const KxActor* self) {
    return self && self->space && std::strcmp(self->space->GetName(), kMainSpace) == 0;
}

// Guard of both beams: true for any code but the poll.
bool mainSpaceTest(Record&, KxBehavior* b, int code) { return code != EV_TICK || inMainSpace(b->getActor()); }

void idleBeam(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!r.barrelNode || !r.beamLogic || !self || !self->space) return;
    castBeam(r, self);
    advanceTextures(*r.beamLogic, r.idleFlipTime, self->space->frameTime, kIdleLook);
}

// The full beam, and a hit for the actor it strikes. An actor no longer in a space is being
// removed: a hit queued for it would outlive it.
void firingBeam(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!r.beamLogic || !self || !self->space) return;
    if (r.barrelNode) {
        castBeam(r, self);
        advanceTextures(*r.beamLogic, r.fireFlipTime, self->space->frameTime, kFullLook);
    }
    KxActor* struck = units::presentActor(r.beamLogic->hitActor);
    if (!struck) return;
    // No instanced geometry here: the struck object's own world data is all there is.
    if (KxEvent* e = new (std::nothrow) KxHitEvent(self, r.beamLogic->hitPoint, r.beamLogic->hitObject, EV_LASER_HIT))
        KxEventManager::SendEvent(struck, e);
}

// Zero makes the beam logic draw the beam afresh at its next cast.
void resetBeamWord(Record& r, KxBehavior*) {
    if (r.beamLogic) r.beamLogic->resetWord = 0;
}

// ---------------------------------------------------------------- set-up
void initLaser(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    r.barrelNode = self ? self->GetObjectByName(kBarrelNode) : nullptr;
    units::declareRoles(self, {{units::kBeltSink, kBeltNode}});
    r.belt = nullptr;
    r.beamLogic.reset(new (std::nothrow) KxBeamLogic);
    if (r.beamLogic) {
        r.beamLogic->name = kBeamName;
        registerTextures(*r.beamLogic);
    }
    r.idleFlipTime = 0.0f;
}

const char* chooseSetup(Record& r, KxBehavior*) { return r.barrelNode ? units::kToOff : units::kToNoObjects; }

// ---------------------------------------------------------------- states
void enterOff(Record& r, KxBehavior* b) { units::startNeutral(r, b); }
void exitOff(Record& r, KxBehavior* b) { units::stopNeutral(r, b); }

void enterPowering(Record& r, KxBehavior* b) {
    r.powerUpTime = 0.0f;
    KxIcam::AddAction(b->getActor(), kPowerUpCameraAction, NiPoint3::ZERO, kPowerUpCameraType, kPowerUpCameraSeconds);
}

void enterFiring(Record& r, KxBehavior* b) {
    units::startSkillInto(b->getActor(), r.onActivity, units::kOnSkill, units::kOnMode);
    r.fireFlipTime = 0.0f;
    if (r.beamLogic) r.beamLogic->SwapTextureProperty(kFullLook);
}

void exitFiring(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.onActivity = nullptr;
    r.neutralActivity = nullptr;
}

// ---------------------------------------------------------------- guards
bool beltRuns(Record&, KxBehavior* b, int code) {
    if (code != EV_BELT_SPEED) return true;
    return units::readBeltSpeed(b->getEvent()) != 0;
}

bool poweredUp(Record& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    const KxActor* self = b->getActor();
    if (!self || !self->space) return true;
    r.powerUpTime += self->space->frameTime;
    return r.powerUpTime > kPowerUpSeconds;
}

bool selfRemoved(Record&, KxBehavior* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    const KxActor* removed = units::eventActor(b->getEvent());
    return removed && removed == b->getActor();
}

// ---------------------------------------------------------------- MainState's actions
// 47, 48 and 63 go on to the belt as 82, 84 and 83; the beam is drawn afresh in any case.
// A belt that has left its space is being removed and is not told.
void relayToBelt(Record& r, KxBehavior* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {units::presentActor(r.belt)});
    resetBeamWord(r, b);
}

void keepBelt(Record& r, KxBehavior* b) { r.belt = units::eventActor(b->getEvent()); }

// Whoever sent it: the laser keeps one belt.
void forgetBelt(Record& r, KxBehavior*) { r.belt = nullptr; }

void reset(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    if (r.beamLogic) r.beamLogic->SwapTextureProperty(kIdleLook);
    r.idleFlipTime = 0.0f;
}

// The beam goes with its drawn beam; nothing uses it afterwards.
void removal(Record& r, KxBehavior*) { r.beamLogic.reset(); }

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kLaserLayout{
    "MotorLaserMachine",
    "SetupState",
    {
        //              node               parent       history / initial                      entry          exit
        Row::composite("MainState",        frame::Top,  &Record::stateHistory, "SetupState"),
        Row::state    ("SetupState",       "MainState"),
        Row::state    ("NoObjectsState",   "MainState"),
        Row::state    ("OffState",         "MainState",                                         enterOff,      exitOff),
        Row::state    ("PoweringState",    "MainState",                                         enterPowering),
        Row::state    ("FiringState",      "MainState",                                         enterFiring,   exitFiring),
        Row::entryPort("SetupEntry",       "MainState"),
        Row::choice   ("SetupChoice",      "MainState", chooseSetup),
        Row::state    ("DormantState",     frame::Top),
    },
    {
        // source            triggers               guard          action         target            kind
        {"SetupState",       {EV_TICK},             nullptr,       nullptr,       "SetupChoice"},
        {"OffState",         {EV_BELT_SPEED},       beltRuns,      nullptr,       "PoweringState"},
        {"PoweringState",    {EV_TICK},             poweredUp,     nullptr,       "FiringState"},
        {"FiringState",      {EV_TICK},             mainSpaceTest, firingBeam,    "FiringState",    frame::Internal},
        {"MainState",        {EV_MOVED},            nullptr,       relayToBelt,   "MainState",      frame::Internal},
        {"MainState",        {EV_ACTOR_REMOVED},    selfRemoved,   removal,       "DormantState"},
        {"MainState",        {EV_ROTATED},          nullptr,       relayToBelt,   "MainState",      frame::Internal},
        {"MainState",        {EV_PLACED},           nullptr,       relayToBelt,   "MainState",      frame::Internal},
        {"MainState",        {EV_BELT_ATTACHED},    nullptr,       keepBelt,      "MainState",      frame::Internal},
        {"MainState",        {EV_BELT_DETACHED},    nullptr,       forgetBelt,    "MainState",      frame::Internal},
        {"MainState",        {EV_TICK},             mainSpaceTest, idleBeam,      "MainState",      frame::Internal},
        {"MainState",        {EV_CONN_END_ROTATED}, nullptr,       resetBeamWord, "MainState",      frame::Internal},
        {"MainState",        {EV_RESET},            nullptr,       reset,         "SetupEntry",     frame::Reentry},
        {"MainState",        {EV_SPACE_LOADED},     nullptr,       resetBeamWord, "MainState",      frame::Internal},
        // taken when passed
        {"SetupEntry",       {},                    nullptr,       nullptr,       "SetupChoice"},
        {"SetupChoice",      {},                    nullptr,       nullptr,       "NoObjectsState", frame::External, units::kToNoObjects},
        {"SetupChoice",      {},                    nullptr,       nullptr,       "OffState",       frame::External, units::kToOff},
    },
    initLaser,
};
// clang-format on

class MotorLaserMachine final : public frame::Machine<Record> {
public:
    MotorLaserMachine() : Machine(kLaserLayout) {}
};

class MotorLaserBehavior final : public frame::Behavior<MotorLaserMachine> {
public:
    static constexpr const char* kName = "motor_laser";
    MotorLaserBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(MotorLaserBehavior)
