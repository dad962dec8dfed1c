#include <cstdint>
#include <new>
#include <vector>

#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUpdate.h"

namespace {
KxUpdateHooks g_hooks;
float g_timerPeriod = 0.1f;

// The timer's phase belongs to the first space of the update: a new first space starts it
// afresh. Keyed by the space's serial, since a new space may take a freed one's address.
struct TimerState {
    std::uint64_t space = 0;
    float sinceLast = 0.0f;
} g_timer;
}  // namespace

void KxSetUpdateHooks(const KxUpdateHooks& hooks) { g_hooks = hooks; }
void KxSetTimerPeriod(float seconds) { g_timerPeriod = seconds > 0.0f ? seconds : 0.1f; }

bool KxUpdateSpace(KxSpace* space, float dt) { return KxUpdateSpaces({space}, dt); }

bool KxUpdateSpaces(const std::vector<KxSpace*>& given, float dt) {
    std::vector<KxSpace*> spaces;
    for (KxSpace* s : given)
        if (s) spaces.push_back(s);
    if (spaces.empty()) return true;
    // A held space stands still: no time, poll, activity, body or sphere; events still arrive.
    auto moving = [](const KxSpace* s) { return !s->holdFlag; };
    for (KxSpace* space : spaces) {
        if (space->replayEnded && !space->replayEndHeld) space->holdFlag = true;
        space->replayEndHeld = space->replayEnded;
        space->frameTime = dt;
        if (moving(space)) space->elapsedTime += dt;
    }
    KxDirector::instance()->Tick(dt);

    // The actors each space holds as the update starts.
    std::vector<std::vector<NiPointer<KxActor>>> actors(spaces.size());
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        actors[i].reserve(spaces[i]->GetNumActors());
        int it = 0;
        while (KxActor* a = spaces[i]->GetNextActor(nullptr, it)) actors[i].emplace_back(a);
    }

    // The poll is delivered directly, one actor at a time, each run to completion.
    KxEventRef poll(new KxEvent(0));
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        if (!moving(spaces[i])) continue;
        for (KxActor* a : actors[i]) {
            if (a->space != spaces[i] || !a->IsStarted() || a->IsRemoved()) continue;
            a->Deliver(poll.get());
            if (!KxEventManager::Drain()) return false;
        }
    }

    for (std::size_t i = 0; i < spaces.size(); ++i) {
        KxSpace* space = spaces[i];
        if (!moving(space)) continue;
        for (KxActor* a : actors[i])
            if (a->space == space) a->AdvanceActivities(dt, space->elapsedTime);
    }

    // Bodies step and movers touch (52, 53), then trigger spheres (39) and cuts (67); tests
    // may add more.
    for (KxSpace* space : spaces) {
        if (!moving(space)) continue;
        KxStepDynamics(space, dt);
        KxTestCollSpheres(space);
        KxTestCuts(space);
        if (g_hooks.afterActivities) g_hooks.afterActivities(space, dt);
    }

    // One timer for the update, whatever the number of spaces.
    if (g_timer.space != spaces.front()->GetSerial()) g_timer = {spaces.front()->GetSerial(), 0.0f};
    g_timer.sinceLast += dt;
    if (g_timer.sinceLast >= g_timerPeriod - 1e-6f) {
        g_timer.sinceLast -= g_timerPeriod;
        if (g_timer.sinceLast < 0.0f) g_timer.sinceLast = 0.0f;
        if (KxEvent* timer = new (std::nothrow) KxEvent(56)) KxEventManager::SendEvent(nullptr, timer);
    }
    if (!KxEventManager::Drain()) return false;
    // The receivers of 52 and 53 have seen the velocity the bodies struck with.
    for (KxSpace* space : spaces)
        if (moving(space)) KxSettleDynBodies(space);

    // Deferred deletes that nobody collected during the update end here.
    for (KxSpace* space : spaces)
        while (KxActor* gone = space->GetDeletedActor()) space->DelActor(gone);
    return KxEventManager::Drain();
}
