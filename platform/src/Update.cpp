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

struct TimerState {
    const KxSpace* space = nullptr;
    float sinceLast = 0.0f;
} g_timer;
}  // namespace

void KxSetUpdateHooks(const KxUpdateHooks& hooks) { g_hooks = hooks; }
void KxSetTimerPeriod(float seconds) { g_timerPeriod = seconds > 0.0f ? seconds : 0.1f; }

bool KxUpdateSpace(KxSpace* space, float dt) {
    if (!space) return true;
    space->frameTime = dt;
    space->elapsedTime += dt;
    KxDirector::instance()->Tick(dt);

    std::vector<NiPointer<KxActor>> actors;
    actors.reserve(space->GetNumActors());
    int it = 0;
    while (KxActor* a = space->GetNextActor(nullptr, it)) actors.emplace_back(a);

    // The poll is delivered directly, one actor at a time, each run to completion.
    KxEventRef poll(new KxEvent(0));
    for (KxActor* a : actors) {
        if (a->space != space || !a->IsStarted() || a->IsRemoved()) continue;
        a->Deliver(poll.get());
        if (!KxEventManager::Drain()) return false;
    }

    for (KxActor* a : actors)
        if (a->space == space) a->AdvanceActivities(dt, space->elapsedTime);

    // Bodies step and movers touch (52, 53), then trigger spheres (39); tests may add more.
    KxStepDynamics(space, dt);
    KxTestCollSpheres(space);
    if (g_hooks.afterActivities) g_hooks.afterActivities(space, dt);

    if (g_timer.space != space) g_timer = {space, 0.0f};
    g_timer.sinceLast += dt;
    if (g_timer.sinceLast >= g_timerPeriod - 1e-6f) {
        g_timer.sinceLast -= g_timerPeriod;
        if (g_timer.sinceLast < 0.0f) g_timer.sinceLast = 0.0f;
        KxEventManager::SendEvent(nullptr, new KxEvent(56));
    }
    if (!KxEventManager::Drain()) return false;
    // The receivers of 52 and 53 have seen the velocity the bodies struck with.
    KxSettleDynBodies(space);

    // Deferred deletes that nobody collected during the update end here.
    while (KxActor* gone = space->GetDeletedActor()) space->DelActor(gone);
    return KxEventManager::Drain();
}
