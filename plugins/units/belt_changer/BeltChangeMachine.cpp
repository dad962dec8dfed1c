// Deliverable w7181: the belt changer. It takes a belt on each of its two belt nodes, and
// whichever belt brings drive in, it passes the drive on to the other: it makes itself that
// belt's driver and copies the incoming speed onto it. While driven it plays its wheel and
// its shake and turns the output node with the input node. Moves are relayed to both belts.
//
// BeltChangeMachine
//   MainState              -- all the work, by internal transitions
//   DormantState           -- after shutdown
#include <new>
#include <string>

#include "frame/Frame.h"
#include "ni/NiMatrix3.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;

// Declared so that the destructor lets go of topWheelActivity, shakeActivity, belt2 and then
// belt1.
struct BeltChangeRecord {
    NiPointer<KxActor> belt1;  // the belt whose end lies at "BeltNode1"
    NiPointer<KxActor> belt2;  // the belt whose end lies at "BeltNode2"
    NiAVObject* beltNode1 = nullptr;
    NiAVObject* beltNode2 = nullptr;
    NiAVObject* driveNode = nullptr;   // the input side: one of the two belt nodes
    NiAVObject* drivenNode = nullptr;  // the output side, the one that is turned
    // The belt nodes' local rotations at set-up; unmarked until then.
    NiMatrix3 beltNode1Rest{1, 0, 0, 0, 1, 0, 0, 0, 1};
    NiMatrix3 beltNode2Rest{1, 0, 0, 0, 1, 0, 0, 0, 1};
    NiPointer<KxSkill> shakeActivity;
    NiPointer<KxSkill> topWheelActivity;
    float runTime = 0.0f;  // seconds since the changer was last started
    bool running = false;  // the last belt speed was exactly 1
};
using Record = BeltChangeRecord;

constexpr const char* kBeltNode1 = "BeltNode1";
constexpr const char* kBeltNode2 = "BeltNode2";
constexpr const char* kBothBeltNodes = "BeltNode1,BeltNode2";
constexpr const char* kTopWheelSkill = "Top wheel";
constexpr const char* kShakeSkill = "shake";
constexpr int kLoopMode = 0;
// Only this speed drives the changer; any other stops it (yet is passed on).
constexpr int kDrivingSpeed = 1;
// After starting: the wheel turns from 0.4 s, the shake and the output node from 0.8 s.
constexpr float kWheelAfter = 0.4f;
constexpr float kTurnAfter = 0.8f;
// The camera action queued each time the changer starts.
constexpr int kStartCameraAction = 40;
constexpr int kStartCameraType = 0;
constexpr float kStartCameraSeconds = 1.2f;

void startSkill(KxActor* self, NiPointer<KxSkill>& field, const char* name) {
    if (!field) field = self->AddSkill(name, kLoopMode);
}

// The rest rotation that belongs to one of the two belt nodes.
const NiMatrix3& restOf(const Record& r, const NiAVObject* node) {
    return node == r.beltNode1 ? r.beltNode1Rest : r.beltNode2Rest;
}

// ---------------------------------------------------------------- relay
void relayToBelts(Record& r, KxBehavior* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {r.belt1, r.belt2});
}

// ---------------------------------------------------------------- belts coming and going
// The belt is kept at each node its "Actor1" or "Actor2" names on this changer.
void keepBelt(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    KxActor* belt = units::eventActor(b->getEvent());
    if (!self || !belt) return;
    const std::string atNode1 = std::string(self->GetInstanceName()) + "-" + kBeltNode1;
    const std::string atNode2 = std::string(self->GetInstanceName()) + "-" + kBeltNode2;
    for (const char* key : {units::kEnd1Key, units::kEnd2Key}) {
        std::string value;
        if (!belt->GetAttribute(key, value)) continue;
        if (value == atNode1) r.belt1 = belt;
        else if (value == atNode2) r.belt2 = belt;
    }
}

// A belt that names both nodes is held twice, so it is forgotten from each slot that holds
// it: a slot left holding a belt that has gone would relay to it and drive it.
void forgetBelt(Record& r, KxBehavior* b) {
    KxActor* belt = units::eventActor(b->getEvent());
    if (!belt) return;
    auto forget = [&](NiPointer<KxActor>& slot, NiAVObject* node) {
        if (slot != belt) return;
        slot = nullptr;
        if (r.driveNode == node) {
            r.drivenNode = nullptr;
            r.driveNode = nullptr;
        }
    };
    forget(r.belt1, r.beltNode1);
    forget(r.belt2, r.beltNode2);
}

// ---------------------------------------------------------------- passing the drive on
// Driven by another unit: its "DriveActor" is readable, not empty and not this changer. The
// output belt, once it names the changer, echoes the changer's own write back; this test
// keeps that echo from being passed on again.
bool drivenByAnother(const KxActor* belt, const KxActor* self) {
    std::string driver;
    return belt->GetAttribute(units::kDriveActorKey, driver) && !driver.empty() && driver != self->GetInstanceName();
}

void driveThrough(KxActor* self, KxActor* output, int speed) {
    if (!output) return;
    output->SetAttribute(units::kDriveActorKey, self->GetInstanceName(), true);
    output->SetAttribute(units::kBeltSpeedKey, static_cast<long>(speed), true);
}

void beltSpeed(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    KxActor* belt = units::eventActor(b->getEvent());
    const int speed = units::readBeltSpeed(b->getEvent());
    if (belt && belt == r.belt1 && drivenByAnother(belt, self)) {
        driveThrough(self, r.belt2, speed);
        r.drivenNode = r.beltNode2;
        r.driveNode = r.beltNode1;
    } else if (belt && belt == r.belt2 && drivenByAnother(belt, self)) {
        driveThrough(self, r.belt1, speed);
        r.drivenNode = r.beltNode1;
        r.driveNode = r.beltNode2;
    }
    // Whichever belt it came from, held or not.
    if (speed == kDrivingSpeed) {
        r.runTime = 0.0f;
        r.running = true;
        KxIcam::AddAction(self, kStartCameraAction, NiPoint3::ZERO, kStartCameraType, kStartCameraSeconds);
    } else {
        r.running = false;
        self->RemoveAllActivities();
        r.topWheelActivity = nullptr;
        r.shakeActivity = nullptr;
    }
}

// ---------------------------------------------------------------- turning
// The driven node takes the drive node's turn away from its rest rotation.
void turnDrivenNode(Record& r) {
    const NiMatrix3& driveRest = restOf(r, r.driveNode);
    const NiMatrix3& current = r.driveNode->GetRotate();
    const NiMatrix3 turn = driveRest.IsIdentity() ? current : driveRest.TransposeTimes(current);
    r.drivenNode->SetRotate(restOf(r, r.drivenNode) * turn);
    r.drivenNode->Update();
}

void turning(Record& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!r.driveNode || !r.drivenNode || !self || !self->space || !r.running) return;
    r.runTime += self->space->frameTime;
    if (r.runTime > kTurnAfter) {
        startSkill(self, r.topWheelActivity, kTopWheelSkill);
        startSkill(self, r.shakeActivity, kShakeSkill);
        turnDrivenNode(r);
    } else if (r.runTime > kWheelAfter) {
        startSkill(self, r.topWheelActivity, kTopWheelSkill);
    }
}

// ---------------------------------------------------------------- shutdown and set-up
void shutdown(Record& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.topWheelActivity = nullptr;
    r.shakeActivity = nullptr;
}

void initChanger(Record& r, KxBehavior* b) {
    r.drivenNode = nullptr;
    r.driveNode = nullptr;
    r.running = false;
    KxActor* self = b->getActor();
    if (!self) return;
    units::declareRoles(self, {{units::kBeltSinkSource, kBothBeltNodes}});
    r.beltNode1 = self->GetObjectByName(kBeltNode1);
    r.beltNode2 = self->GetObjectByName(kBeltNode2);
    if (r.beltNode1 && r.beltNode2) {
        r.beltNode2Rest = r.beltNode2->GetRotate();
        r.beltNode1Rest = r.beltNode1->GetRotate();
    } else if (KxEvent* e = new (std::nothrow) KxEvent(EV_SHUTDOWN)) {
        // Without both nodes the changer shuts itself down.
        KxEventManager::SendEvent(self, e);
    }
}

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kChangerLayout{
    "BeltChangeMachine",
    "MainState",
    {
        //              node             parent
        Row::state    ("MainState",      frame::Top),
        Row::state    ("DormantState",   frame::Top),
    },
    {
        // source        triggers              guard    action         target          kind
        {"MainState",    {EV_PLACED},          nullptr, relayToBelts,  "MainState",    frame::Internal},
        {"MainState",    {EV_ROTATED},         nullptr, relayToBelts,  "MainState",    frame::Internal},
        {"MainState",    {EV_MOVED},           nullptr, relayToBelts,  "MainState",    frame::Internal},
        {"MainState",    {EV_BELT_ATTACHED},   nullptr, keepBelt,      "MainState",    frame::Internal},
        {"MainState",    {EV_BELT_DETACHED},   nullptr, forgetBelt,    "MainState",    frame::Internal},
        {"MainState",    {EV_SHUTDOWN},        nullptr, shutdown,      "DormantState"},
        {"MainState",    {EV_TICK},            nullptr, turning,       "MainState",    frame::Internal},
        {"MainState",    {EV_BELT_SPEED},      nullptr, beltSpeed,     "MainState",    frame::Internal},
    },
    initChanger,
};
// clang-format on

class BeltChangeMachine final : public frame::Machine<Record> {
public:
    BeltChangeMachine() : Machine(kChangerLayout) {}
};

class BeltChangeBehavior final : public frame::Behavior<BeltChangeMachine> {
public:
    static constexpr const char* kName = "BeltChange";
    BeltChangeBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(BeltChangeBehavior)
