#include <algorithm>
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
#include "statecore/Statecore.h"

namespace {
KxUpdateHooks g_hooks;
bool g_running = false;  // an update is walking its lists
// How many actors ahead the walks ask for an actor, and for its first behaviour.
constexpr std::size_t kAheadActor = 16, kAheadBehaviour = 6, kAheadRecord = 3;
float g_timerPeriod = 0.1f;

// The timer's phase belongs to the first space of the update: a new first space starts it
// afresh. Keyed by the space's serial, since a new space may take a freed one's address.
// Go starts it afresh too: the first timer of a run comes one period after the update that
// started it, whatever frame that was and wherever in the update Go came. The crew probe the
// ground on the timer, and a probe a frame early can miss the plunger that one a frame later
// finds: a run, and its replay, must not depend on the frame the player pressed Go on.
struct TimerState {
    std::uint64_t space = 0;
    float sinceLast = 0.0f;
    // The serials of the spaces that ran at the last update's timer and at its end.
    std::vector<std::uint64_t> ranAtTimer, ranAtEnd;
} g_timer;

bool among(const std::vector<std::uint64_t>& serials, const KxSpace* s) {
    return std::find(serials.begin(), serials.end(), s->GetSerial()) != serials.end();
}

std::vector<std::uint64_t> runningOf(const std::vector<KxSpace*>& spaces) {
    std::vector<std::uint64_t> out;
    for (const KxSpace* s : spaces)
        if (s->running) out.push_back(s->GetSerial());
    return out;
}

// Time into the timer's period, this update's included.
float timerPhase(const std::vector<KxSpace*>& spaces, float dt) {
    bool startedNow = false, startedLast = false;
    for (const KxSpace* s : spaces) {
        if (!s->running || among(g_timer.ranAtTimer, s)) continue;
        if (among(g_timer.ranAtEnd, s)) startedLast = true;  // after the last update's timer
        else startedNow = true;
    }
    g_timer.ranAtTimer = runningOf(spaces);
    if (startedNow) return 0.0f;
    if (startedLast) return dt;
    return g_timer.sinceLast + dt;
}

// The update's own lists of the spaces' actors (reused from update to update), not counted:
// the spaces hold their leavers meanwhile. An update started inside another (none should be)
// counts its actors instead, as the lists did before.
class UpdateLists {
public:
    explicit UpdateLists(const std::vector<KxSpace*>& spaces) : outer_(!g_running) {
        static std::vector<std::vector<KxActor*>> raw;
        static std::vector<KxSpace::Leavers> held;
        lists_.resize(spaces.size());
        if (outer_) {
            g_running = true;
            if (raw.size() < spaces.size()) raw.resize(spaces.size());
            if (held.size() < spaces.size()) held.resize(spaces.size());
            leavers_ = &held;
        } else {
            own_.resize(spaces.size());
            counted_.resize(spaces.size());
        }
        for (std::size_t i = 0; i < spaces.size(); ++i) {
            std::vector<KxActor*>& list = outer_ ? raw[i] : own_[i];
            list.clear();
            list.reserve(spaces[i]->GetNumActors());
            int it = 0;
            while (KxActor* a = spaces[i]->GetNextActor(nullptr, it)) list.push_back(a);
            if (outer_) {
                held[i].held.clear();
                spaces[i]->HoldLeavers(&held[i], spaces[i]->GetLastOrder());
            } else {
                counted_[i].assign(list.begin(), list.end());
            }
            lists_[i] = &list;
        }
        count_ = spaces.size();
    }
    ~UpdateLists() {
        if (!outer_) return;
        for (std::size_t i = 0; i < count_; ++i)
            if (KxSpace* s = (*leavers_)[i].space) s->HoldLeavers(nullptr, 0);
        g_running = false;
        // Let go space by space, each in the list's order: a counted list would have ended
        // an actor it held last just so.
        for (std::size_t i = 0; i < count_; ++i) {
            std::vector<std::pair<std::uint64_t, NiPointer<KxActor>>> going;
            going.swap((*leavers_)[i].held);
            std::stable_sort(going.begin(), going.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& g : going) g.second = nullptr;
        }
    }
    UpdateLists(const UpdateLists&) = delete;
    UpdateLists& operator=(const UpdateLists&) = delete;
    const std::vector<KxActor*>& operator[](std::size_t i) const { return *lists_[i]; }

private:
    bool outer_;
    std::size_t count_ = 0;
    std::vector<std::vector<KxActor*>*> lists_;
    std::vector<std::vector<KxActor*>> own_;
    std::vector<std::vector<NiPointer<KxActor>>> counted_;
    std::vector<KxSpace::Leavers>* leavers_ = nullptr;
};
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

    // The actors each space holds as the update starts, not counted (counting would write to
    // every actor): one that leaves its space meanwhile is held by the space's leavers until
    // the update ends, and let go then in this list's order, as a counted list would.
    const UpdateLists actors(spaces);

    // The poll is delivered directly, one actor at a time, each run to completion.
    KxEventRef poll(new KxEvent(0));
    // Both walks ask for the actors a few steps ahead (every listed actor lives till the end).
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        if (!moving(spaces[i])) continue;
        const std::vector<KxActor*>& list = actors[i];
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (k + kAheadActor < list.size()) list[k + kAheadActor]->PrefetchHot();
            if (k + kAheadBehaviour < list.size()) list[k + kAheadBehaviour]->PrefetchBehaviour();
            if (k + kAheadRecord < list.size())
                if (const KxBehavior* b = list[k + kAheadRecord]->FirstBehaviour()) b->PrefetchSlot();
            KxActor* a = list[k];
            if (a->space != spaces[i] || !a->IsStarted() || a->IsRemoved()) continue;
            a->Deliver(poll.get());
            if (!KxEventManager::Drain()) return false;
        }
    }

    for (std::size_t i = 0; i < spaces.size(); ++i) {
        KxSpace* space = spaces[i];
        if (!moving(space)) continue;
        const std::vector<KxActor*>& list = actors[i];
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (k + kAheadActor < list.size()) list[k + kAheadActor]->PrefetchHot();
            if (list[k]->space == space) list[k]->AdvanceActivities(dt, space->elapsedTime);
        }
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
    if (g_timer.space != spaces.front()->GetSerial()) {
        g_timer.space = spaces.front()->GetSerial();
        g_timer.sinceLast = 0.0f;
    }
    g_timer.sinceLast = timerPhase(spaces, dt);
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
    const bool drained = KxEventManager::Drain();
    g_timer.ranAtEnd = runningOf(spaces);
    return drained;
}
