// Deliverable w7074: the eyehook, a passive rope unit. A rope passes through its node
// "RopeConn1"; it takes its resting pose once at set-up, remembers the rope that announces
// itself and relays its own placing, turning and moving to that rope.
//
// EyehookMachine
//   MainState              -- the only state, from set-up to removal
#include "frame/Frame.h"
#include "gadgetcore/KxRopeLogic.h"
#include "ni/NiMatrix3.h"
#include "ni/NiRefObject.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "units/UnitProtocol.h"

namespace {
using namespace kx;
using B = KxBehavior;

struct EyehookRecord {
    // Counted although the eyehook owns no rope: a rope that went without its goodbye must
    // not leave an address behind for the next relay.
    NiPointer<KxActor> rope;
    NiAVObject* rotateNode = nullptr;  // our own "RotateX"
};
using Record = EyehookRecord;

constexpr const char* kRotateNodeName = "RotateX";
constexpr const char* kRopeNodeName = "RopeConn1";
// The arm's resting pose: turned about its X axis (the matrix kind 3) by this angle.
constexpr int kAboutX = 3;
constexpr float kRestAngle = 0.662f;
constexpr int kIdentity = 1;

void initEyehook(Record& r, B* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    r.rotateNode = self->GetObjectByName(kRotateNodeName);
    units::declareRoles(self, {{KxRopeLogic::THROUGH_NAME, kRopeNodeName}});
    if (r.rotateNode) {
        r.rotateNode->SetRotate(NiMatrix3(kAboutX, kRestAngle));
        r.rotateNode->Update();
    }
    if (NiAVObject* ropeNode = self->GetObjectByName(kRopeNodeName)) {
        ropeNode->SetRotate(NiMatrix3(kIdentity, 0.0f));
        ropeNode->Update();
    }
    r.rope = nullptr;
}

// The eyehook's only connection is its rope.
void relay(Record& r, B* b) {
    if (KxEvent* e = b->getEvent()) units::connectionRelay(b->getActor(), e->GetCode(), {r.rope.get()});
}

void keepRope(Record& r, B* b) { r.rope = units::eventActor(b->getEvent()); }

// Whichever rope says goodbye.
void forgetRope(Record& r, B*) { r.rope = nullptr; }

using Row = frame::Rows<Record>;
// clang-format off
const frame::Layout<Record> kEyehookLayout{
    "EyehookMachine",
    "MainState",
    {
        //              node            parent
        Row::state    ("MainState",     frame::Top),
    },
    {
        // source        triggers               guard     action      target        kind
        {"MainState",    {EV_ROTATED},          nullptr,  relay,      "MainState",  frame::Internal},
        {"MainState",    {EV_PLACED},           nullptr,  relay,      "MainState",  frame::Internal},
        {"MainState",    {EV_MOVED},            nullptr,  relay,      "MainState",  frame::Internal},
        {"MainState",    {EV_ROPE_ATTACHED},    nullptr,  keepRope,   "MainState",  frame::Internal},
        {"MainState",    {EV_ROPE_DETACHED},    nullptr,  forgetRope, "MainState",  frame::Internal},
    },
    initEyehook,
};
// clang-format on

class EyehookMachine final : public frame::Machine<Record> {
public:
    EyehookMachine() : Machine(kEyehookLayout) {}
};

class EyehookBehavior final : public frame::Behavior<EyehookMachine> {
public:
    static constexpr const char* kName = "eyehook";
    EyehookBehavior() : Behavior(kName) {}
};

}  // namespace

KX_BEHAVIOR_PLUGIN(EyehookBehavior)
