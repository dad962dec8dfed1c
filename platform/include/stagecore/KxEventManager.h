#pragma once
// The one FIFO event queue. Sending never delivers at once: the host delivers one
// framework event, then drains the queue (run to completion) before the next.
#include <cstddef>
#include <string>

#include "rootcore/KxEvent.h"

class KxActor;
class KxSpace;

class KxEventManager {
public:
    // Queues e for actor, or for every actor when actor is null. Takes a reference;
    // a null event is ignored. The sender must not free the event.
    static void SendEvent(KxActor* actor, KxEvent* e);

    // --- framework side ---
    // Queues e for every actor of one space.
    static void SendToSpace(KxSpace* space, KxEvent* e);
    // Delivers everything queued, including what is sent meanwhile. False when the bound
    // was hit: the queue is then emptied and OverflowMessage() names the looping codes.
    static bool Drain();
    static std::size_t Pending();
    // Releases every queued event without delivering it.
    static void Clear();
    static long DeliveredCount();
    // Events dropped because their receiver had been removed.
    static long DroppedCount();
    static bool Overflowed();
    static const std::string& OverflowMessage();
    static void ResetCounts();
    // Deliveries per drain before the queue counts as looping.
    static constexpr long kDrainBound = 200000;
};

class KxActorManager {
public:
    // Queues e for every actor.
    static void SendEvent(KxEvent* e) { KxEventManager::SendEvent(nullptr, e); }
    // Holds an actor that left its space (counted), starting its behaviours if they have not.
    static void InsertActor(KxActor* actor);
    // Ends the actor: its behaviours are removed and the manager lets it go; events still
    // queued for it are dropped and counted.
    static void DelActor(KxActor* actor);
    // --- framework side ---
    // Lets go of every held actor.
    static void ReleaseHeld();
    // Removes the behaviours of every live actor (before the plug-ins unload).
    static void RemoveAllBehaviors();
    // Live actors (every actor reachable by events, in creation order).
    static std::size_t GetNumActors();
    // Null when absent.
    static KxActor* FindBySerial(unsigned long long serial);
};
