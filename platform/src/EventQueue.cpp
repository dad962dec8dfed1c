#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Internal.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "statecore/Statecore.h"

namespace {
std::uint64_t g_nextSerial = 1;

enum class Target { Actor, All, Space };

struct Entry {
    KxEventRef event;
    Target target;
    std::uint64_t serial;  // Target::Actor
    KxSpace* space;        // Target::Space
};

// Every actor by its serial. Serials only grow, so the list stays sorted by appending; a
// removal leaves a hole that a later compaction closes. A lookup is a search of one
// contiguous array, which stays in the cache where a tree's nodes would not.
class ActorRegistry {
public:
    void Add(std::uint64_t serial, KxActor* actor) {
        slots_.push_back({serial, actor});
        ++live_;
    }
    void Remove(std::uint64_t serial) {
        Slot* slot = find(serial);
        if (!slot) return;
        slot->actor = nullptr;
        --live_;
        ++removals_;
        if (slots_.size() > 64 && live_ < slots_.size() / 2) std::erase_if(slots_, [](const Slot& x) { return !x.actor; });
    }
    KxActor* Find(std::uint64_t serial) {
        Slot* slot = find(serial);
        return slot ? slot->actor : nullptr;
    }
    std::size_t size() const { return live_; }
    // Each actor in serial order; fn must not add or remove actors.
    template <class Fn>
    void ForEach(Fn&& fn) const {
        for (const Slot& x : slots_)
            if (x.actor) fn(x.serial, x.actor);
    }
    // The same with each one's place in the list: while Removals() stays, an actor keeps its
    // place (adding only appends), so At(place) is the actor without a search.
    template <class Fn>
    void ForEachPlace(Fn&& fn) const {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].actor) fn(i, slots_[i].serial, slots_[i].actor);
    }
    std::uint64_t Removals() const { return removals_; }
    KxActor* At(std::size_t place) const { return slots_[place].actor; }

private:
    struct Slot {
        std::uint64_t serial;
        KxActor* actor;  // null: removed
    };
    Slot* find(std::uint64_t serial) {
        auto it = std::lower_bound(slots_.begin(), slots_.end(), serial,
                                   [](const Slot& x, std::uint64_t v) { return x.serial < v; });
        return it != slots_.end() && it->serial == serial && it->actor ? &*it : nullptr;
    }

    std::vector<Slot> slots_;
    std::size_t live_ = 0;
    std::uint64_t removals_ = 0;
};

struct State {
    std::deque<Entry> queue;
    // Seating settles first: the framework's 74 and 75, and whatever their receivers send while
    // handling them, go ahead of what behaviours queued meanwhile (a level that seats a rider
    // and starts its run in the same step has the rider aboard before Go).
    std::deque<Entry> seating;
    bool inSeating = false;
    ActorRegistry actors;  // serial order is creation order
    long delivered = 0;
    long dropped = 0;
    bool overflowed = false;
    std::string overflowMessage;
};

State& state() {
    static State s;
    return s;
}
std::deque<Entry>& lane() { return state().inSeating ? state().seating : state().queue; }

void traceSend(const char* to, EventEnum code) {
    if (!kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Sent};
    r.actor = kxinternal::currentActor ? kxinternal::currentActor->GetInstanceName() : "";
    r.from = r.actor;
    r.to = to;
    r.code = code;
    kxtrace::Emit(r);
}

void traceDrop(const Entry& e) {
    if (!kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Dropped};
    r.code = e.event->GetCode();
    kxtrace::Emit(r);
}

// An event that names a removed actor as its receiver: counted, and traced.
void drop(const KxActor* actor, const KxEvent* e) {
    ++state().dropped;
    if (!kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Dropped};
    r.code = e->GetCode();
    r.to = actor->GetInstanceName();
    kxtrace::Emit(r);
}

void deliverTo(KxActor* actor, KxEvent* e, bool broadcast) {
    if (actor->IsRemoved()) {
        if (!broadcast) drop(actor, e);  // a removed actor is no longer among "every actor"
        return;
    }
    if (!actor->IsStarted()) {
        actor->PendingEvents().emplace_back(e);
        return;
    }
    ++state().delivered;
    actor->Deliver(e);
}

void deliverEntry(const Entry& entry) {
    State& s = state();
    switch (entry.target) {
    case Target::Actor: {
        KxActor* actor = s.actors.Find(entry.serial);
        if (!actor) {
            ++s.dropped;
            traceDrop(entry);
            return;
        }
        NiPointer<KxActor> keep(actor);
        deliverTo(keep, entry.event.get(), false);
        return;
    }
    case Target::All:
    case Target::Space: {
        // Receivers are the actors present now; one removed meanwhile is skipped. Until some
        // actor is removed, each receiver is found at its place, without a search.
        std::vector<std::pair<std::uint64_t, std::size_t>> receivers;
        receivers.reserve(s.actors.size());
        s.actors.ForEachPlace([&](std::size_t place, std::uint64_t serial, KxActor* actor) {
            if (entry.target == Target::All || actor->space == entry.space) receivers.emplace_back(serial, place);
        });
        const std::uint64_t removals = s.actors.Removals();
        for (const auto& [serial, place] : receivers) {
            KxActor* actor = s.actors.Removals() == removals ? s.actors.At(place) : s.actors.Find(serial);
            if (!actor) continue;
            NiPointer<KxActor> keep(actor);
            deliverTo(keep, entry.event.get(), true);
        }
        return;
    }
    }
}
}  // namespace

namespace kxinternal {
std::uint64_t RegisterActor(KxActor* actor) {
    std::uint64_t serial = g_nextSerial++;
    state().actors.Add(serial, actor);
    return serial;
}
void UnregisterActor(std::uint64_t serial) { state().actors.Remove(serial); }
void QueueFor(KxActor* actor, KxEventRef e) {
    state().queue.push_back({std::move(e), Target::Actor, actor->GetSerial(), nullptr});
}
void CountDropped(long n) { state().dropped += n; }

void ForgetQueuedFor(std::uint64_t serial) {
    auto forActor = [serial](const Entry& e) { return e.target == Target::Actor && e.serial == serial; };
    std::erase_if(state().queue, forActor);
    std::erase_if(state().seating, forActor);
}

void SendAsFramework(KxActor* actor, KxEvent* e) {
    if (!e) return;
    KxActor* previous = currentActor;
    currentActor = nullptr;
    KxEventManager::SendEvent(actor, e);
    currentActor = previous;
}

void SendSeating(KxActor* actor, KxEvent* e) {
    State& s = state();
    const bool was = s.inSeating;
    s.inSeating = true;
    SendAsFramework(actor, e);
    s.inSeating = was;
}
}  // namespace kxinternal

// ---------------------------------------------------------------- KxEventManager
void KxEventManager::SendEvent(KxActor* actor, KxEvent* e) {
    if (!e) return;
    KxEventRef ref(e);
    if (actor && actor->IsRemoved()) {
        // Sent to an actor after its removal: the sender kept a pointer it should have let go.
        traceSend(actor->GetInstanceName(), e->GetCode());
        drop(actor, e);
        return;
    }
    if (actor) {
        traceSend(actor->GetInstanceName(), e->GetCode());
        lane().push_back({std::move(ref), Target::Actor, actor->GetSerial(), nullptr});
    } else {
        traceSend("*", e->GetCode());
        lane().push_back({std::move(ref), Target::All, 0, nullptr});
    }
}

void KxEventManager::SendToSpace(KxSpace* space, KxEvent* e) {
    if (!e) return;
    KxEventRef ref(e);
    if (!space) return;
    traceSend("@space", e->GetCode());
    lane().push_back({std::move(ref), Target::Space, 0, space});
}

namespace {
// Delivers one entry; delivering one of the seating lane's entries sends into that lane.
void deliverIn(const Entry& e, bool seating) {
    State& s = state();
    const bool was = s.inSeating;
    s.inSeating = seating;
    deliverEntry(e);
    s.inSeating = was;
}

// Takes the next entry, the seating lane's first; false when both lanes are empty.
inline bool takeNext(State& s, Entry& e, bool& seating) {
    seating = !s.seating.empty();
    std::deque<Entry>& from = seating ? s.seating : s.queue;
    if (from.empty()) return false;
    e = std::move(from.front());
    from.pop_front();
    return true;
}
}  // namespace

bool KxEventManager::Drain() {
    State& s = state();
    if (s.queue.empty() && s.seating.empty()) return true;  // most drains: after an idle poll
    long count = 0;
    Entry e;
    bool seating = false;
    while (takeNext(s, e, seating)) {
        if (++count > kDrainBound) {
            // Tally what keeps coming back, then give up on this drain.
            std::map<EventEnum, long> codes;
            ++codes[e.event->GetCode()];
            deliverIn(e, seating);
            for (int i = 0; i < 1000 && takeNext(s, e, seating); ++i) {
                ++codes[e.event->GetCode()];
                deliverIn(e, seating);
            }
            std::vector<std::pair<long, EventEnum>> byCount;
            for (auto& [code, n] : codes) byCount.push_back({n, code});
            std::sort(byCount.rbegin(), byCount.rend());
            std::string names;
            for (size_t i = 0; i < byCount.size() && i < 5; ++i)
                names += (i ? ", " : "") + std::to_string(byCount[i].second);
            s.overflowed = true;
            s.overflowMessage = "event queue did not drain after " + std::to_string(kDrainBound) +
                                " deliveries; looping codes: " + names;
            KxPlatformMessage("%s", s.overflowMessage.c_str());
            Clear();
            return false;
        }
        deliverIn(e, seating);
    }
    return true;
}

std::size_t KxEventManager::Pending() { return state().queue.size() + state().seating.size(); }
void KxEventManager::Clear() {
    state().queue.clear();
    state().seating.clear();
}
long KxEventManager::DeliveredCount() { return state().delivered; }
long KxEventManager::DroppedCount() { return state().dropped; }
bool KxEventManager::Overflowed() { return state().overflowed; }
const std::string& KxEventManager::OverflowMessage() { return state().overflowMessage; }
void KxEventManager::ResetCounts() {
    State& s = state();
    s.delivered = s.dropped = 0;
    s.overflowed = false;
    s.overflowMessage.clear();
}

// ---------------------------------------------------------------- KxActorManager
namespace {
std::vector<NiPointer<KxActor>>& held() {
    static std::vector<NiPointer<KxActor>> h;
    return h;
}
}  // namespace

void KxActorManager::InsertActor(KxActor* actor) {
    if (!actor || actor->IsRemoved()) return;
    for (auto& a : held())
        if (a == actor) return;
    held().push_back(actor);
    if (!actor->IsStarted()) actor->StartBehaviors();
}

void KxActorManager::DelActor(KxActor* actor) {
    if (!actor) return;
    NiPointer<KxActor> keep(actor);
    actor->RemoveBehaviors();
    auto& h = held();
    for (auto it = h.begin(); it != h.end(); ++it)
        if (*it == actor) {
            h.erase(it);
            break;
        }
}

void KxActorManager::ReleaseHeld() { held().clear(); }

void KxActorManager::RemoveAllBehaviors() {
    std::vector<NiPointer<KxActor>> all;
    state().actors.ForEach([&](std::uint64_t, KxActor* actor) { all.push_back(actor); });
    for (auto& a : all) a->RemoveBehaviors();
}

std::size_t KxActorManager::GetNumActors() { return state().actors.size(); }

KxActor* KxActorManager::FindBySerial(unsigned long long serial) {
    return state().actors.Find(serial);
}
