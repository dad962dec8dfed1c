// The environment's path machines: each takes up to two characters of one type from the
// level, hangs them on two nodes of the environment model and plays one path animation per
// node, which carries the node and its character along the level.
//
// HandcartWorkerMachine, WasteWorkerMachine
//   MainState              (history stateHistory)
//     WaitForActorsState   -- takes characters on every poll until every present node holds one
//     FollowPathState      -- the paths play; 80 pauses, 38 resumes the named character's path
//
// SharkMachine
//   MainState              (history stateHistory)
//     WaitForActorsState   -- waits only while both nodes exist and not both sharks are taken
//     FollowPathState      -- the paths play; 80 and 38 pause and resume both
//     RestartPort          -> FollowPathState (Stop restarts the paths once a shark was taken)
#include <strings.h>

#include <algorithm>
#include <new>

#include "EnvironmentRecords.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace environment {
namespace {
using namespace kx;

// The first unit of the space whose type code is typeCode (without case) and that is not in
// taken; null without a space or when none is left.
KxActor* nextActorOfType(const char* typeCode, KxSpace* space, const std::vector<KxActor*>& taken) {
    if (!space) return nullptr;
    int it = 0;
    while (KxActor* a = space->GetNextActor(&KxUnit::m_RTTI, it)) {
        if (std::find(taken.begin(), taken.end(), a) != taken.end()) continue;
        if (strcasecmp(a->GetTypeName(), typeCode) == 0) return a;
    }
    return nullptr;
}

NiNode* findNode(KxActor* self, const char* name) {
    return self ? NiDynamicCast<NiNode>(self->GetObjectByName(name)) : nullptr;
}

// ---------------------------------------------------------------- set-up
template <class R>
void initPath(R& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    r.attachNode1 = findNode(self, R::cast.node1);
    r.actor1 = nullptr;
    r.attachNode2 = findNode(self, R::cast.node2);
    r.actor2 = nullptr;
}

// Takes the next free character for one node: it hangs at the node's origin with the node's
// orientation and is told it was taken aboard.
template <class R>
void takeCharacter(R& r, KxActor* self, KxActor*& character, NiNode* node) {
    if (character || !self->space || !node) return;
    character = nextActorOfType(R::cast.typeCode, self->space, r.attachedActors);
    if (!character) return;
    self->AttachActor(character, node, true);
    character->SetTranslate(NiPoint3::ZERO);
    character->SetRotate(NiMatrix3::IDENTITY);
    character->Update();
    if (KxEvent* e = new (std::nothrow) KxHitEvent(self, NiPoint3::ZERO, node, EV_BOARD))
        KxEventManager::SendEvent(character, e);
    r.attachedActors.push_back(character);
}

template <class R>
void takeCharacters(R& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    takeCharacter(r, self, r.actor1, r.attachNode1);
    takeCharacter(r, self, r.actor2, r.attachNode2);
}

// ---------------------------------------------------------------- guards
// Workers go on once every node that exists holds its character; without nodes, never.
template <class R>
bool workersTaken(R& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    takeCharacters(r, b);
    if (r.attachNode1 && r.attachNode2) return r.actor1 && r.actor2;
    if (r.attachNode1) return r.actor1 != nullptr;
    if (r.attachNode2) return r.actor2 != nullptr;
    return false;
}

// Sharks wait only while both nodes exist and not both are taken.
bool sharksTaken(SharkRecord& r, KxBehavior* b, int code) {
    if (code != EV_TICK) return true;
    takeCharacters(r, b);
    return !(r.attachNode1 && r.attachNode2 && !(r.actor1 && r.actor2));
}

bool sharkResetGuard(SharkRecord& r, KxBehavior*, int code) {
    if (code != EV_RESET) return true;
    return r.actor1 || r.actor2;
}

// 24 naming a character this record took.
template <class R>
bool namesCharacter(R& r, KxBehavior* b, int code) {
    if (code != EV_ACTOR_REMOVED) return true;
    KxActor* gone = units::eventActor(b->getEvent());
    return gone && std::find(r.attachedActors.begin(), r.attachedActors.end(), gone) != r.attachedActors.end();
}

// ---------------------------------------------------------------- entry and exit code
template <class R>
void startPaths(R& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (!r.path1) r.path1 = self->AddSkill(R::cast.path1, 0);
    if (!r.path2) r.path2 = self->AddSkill(R::cast.path2, 0);
}

template <class R>
void startWorkerPaths(R& r, KxBehavior* b) {
    startPaths(r, b);
    r.pausedTime1 = 0.0f;
    r.pausedTime2 = 0.0f;
}

// Ends every activity of the environment actor, the other machines' included.
template <class R>
void stopPaths(R& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.path1 = nullptr;
    r.path2 = nullptr;
}

void stopSharkPaths(SharkRecord& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) {
        self->RemoveActivity(r.path1);
        self->RemoveActivity(r.path2);
    }
    r.path1 = nullptr;
    r.path2 = nullptr;
}

// ---------------------------------------------------------------- actions
void pause(KxActor* self, const NiPointer<KxSkill>& path, float& pausedTime) {
    pausedTime = path->curTime;
    self->RemoveActivity(path);
}

void resume(KxActor* self, const NiPointer<KxSkill>& path, float pausedTime) {
    self->AddActivity(path);
    KxSkill::SetCurTime(path, pausedTime);
}

// The path of the character the event names; an event naming nobody pauses nothing.
template <class R>
void pausePath(R& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    KxActor* who = units::eventActor(b->getEvent());
    if (!self || !who) return;
    if (who == r.actor1 && r.path1) pause(self, r.path1, r.pausedTime1);
    else if (who == r.actor2 && r.path2) pause(self, r.path2, r.pausedTime2);
}

template <class R>
void resumePath(R& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    KxActor* who = units::eventActor(b->getEvent());
    if (!self || !who) return;
    if (who == r.actor1 && r.path1) resume(self, r.path1, r.pausedTime1);
    else if (who == r.actor2 && r.path2) resume(self, r.path2, r.pausedTime2);
}

// Sharks pause and resume together, whoever the event names.
void pauseSharkPaths(SharkRecord& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (r.path1) r.pausedTime1 = r.path1->curTime;
    if (r.path2) r.pausedTime2 = r.path2->curTime;
    self->RemoveActivity(r.path1);
    self->RemoveActivity(r.path2);
}

void resumeSharkPaths(SharkRecord& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    if (!self) return;
    if (r.path1) resume(self, r.path1, r.pausedTime1);
    if (r.path2) resume(self, r.path2, r.pausedTime2);
}

// A removed character is forgotten, so that no pointer to it stays behind; an empty node
// takes the next character while its machine still waits.
template <class R>
void forgetCharacter(R& r, KxBehavior* b) {
    KxActor* gone = units::eventActor(b->getEvent());
    if (r.actor1 == gone) r.actor1 = nullptr;
    if (r.actor2 == gone) r.actor2 = nullptr;
    std::erase(r.attachedActors, gone);
}

// ---------------------------------------------------------------- layouts
// clang-format off
template <class R>
const frame::Layout<R> kWorkerLayout{
    R::cast.machineName,
    "WaitForActorsState",
    {
        //                            node                  parent       history / initial
        frame::Rows<R>::composite("MainState",          frame::Top,  &R::stateHistory, "WaitForActorsState"),
        frame::Rows<R>::state    ("WaitForActorsState", "MainState"),
        frame::Rows<R>::state    ("FollowPathState",    "MainState", startWorkerPaths<R>, stopPaths<R>),
    },
    {
        // source              triggers             guard              action               target                kind
        {"FollowPathState",    {EV_DEACTIVATE},     nullptr,           pausePath<R>,        "FollowPathState",    frame::Internal},
        {"FollowPathState",    {EV_ACTIVATE},       nullptr,           resumePath<R>,       "FollowPathState",    frame::Internal},
        {"FollowPathState",    {EV_RESET},          nullptr,           stopPaths<R>,        "FollowPathState",    frame::Reentry},
        {"WaitForActorsState", {EV_TICK},           workersTaken<R>,   nullptr,             "FollowPathState"},
        // Not in the workers' own protocol: a removed character must not stay behind as a pointer.
        {"MainState",          {EV_ACTOR_REMOVED},  namesCharacter<R>, forgetCharacter<R>,  "MainState",          frame::Internal},
    },
    initPath<R>,
};

using SharkRow = frame::Rows<SharkRecord>;
const frame::Layout<SharkRecord> kSharkLayout{
    kSharkCast.machineName,
    "WaitForActorsState",
    {
        //               node                  parent       history / initial                         entry                     exit
        SharkRow::composite("MainState",          frame::Top,  &SharkRecord::stateHistory, "WaitForActorsState"),
        SharkRow::state    ("WaitForActorsState", "MainState"),
        SharkRow::state    ("FollowPathState",    "MainState",                                        startPaths<SharkRecord>,  stopSharkPaths),
        SharkRow::entryPort("RestartPort",        "MainState"),
    },
    {
        // source              triggers             guard                          action                          target                kind
        {"WaitForActorsState", {EV_TICK},           sharksTaken,                   nullptr,                        "FollowPathState"},
        {"FollowPathState",    {EV_DEACTIVATE},     nullptr,                       pauseSharkPaths,                "FollowPathState",    frame::Internal},
        {"FollowPathState",    {EV_ACTIVATE},       nullptr,                       resumeSharkPaths,               "FollowPathState",    frame::Internal},
        {"MainState",          {EV_RESET},          sharkResetGuard,               nullptr,                        "RestartPort",        frame::Reentry},
        // Not in the sharks' own protocol: a removed shark must not stay behind as a pointer.
        {"MainState",          {EV_ACTOR_REMOVED},  namesCharacter<SharkRecord>,   forgetCharacter<SharkRecord>,   "MainState",          frame::Internal},
        // taken when passed
        {"RestartPort",        {},                  nullptr,                       nullptr,                        "FollowPathState"},
    },
    initPath<SharkRecord>,
};
// clang-format on

}  // namespace

HandcartWorkerMachine::HandcartWorkerMachine() : Machine(kWorkerLayout<HandcartWorkerRecord>) {}
SharkMachine::SharkMachine() : Machine(kSharkLayout) {}
WasteWorkerMachine::WasteWorkerMachine() : Machine(kWorkerLayout<WasteWorkerRecord>) {}

}  // namespace environment
