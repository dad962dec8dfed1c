#pragma once
// Stagecore actors: scene nodes that carry behaviours.
#include <cstdint>
#include <string>
#include <vector>

#include "ni/NiNode.h"
#include "rootcore/KxEvent.h"

class KxBehavior;
class KxSpace;

class KxActor : public NiNode {
public:
    KxActor(const char* typeName, const char* instanceName);
    ~KxActor() override;

    // Never null.
    const char* GetTypeName() const { return typeName_.c_str(); }
    const char* GetInstanceName() const { return instanceName_.c_str(); }

    // --- framework side ---
    // The actor owns its behaviour objects from here until RemoveBehaviors.
    void AddBehavior(KxBehavior* b);
    int GetNumBehaviors() const { return static_cast<int>(behaviours_.size()); }
    KxBehavior* GetBehavior(int i) const;
    // Runs the record operations of every behaviour; then the events that waited for
    // them are queued.
    void StartBehaviors();
    // removeRecord for every behaviour, then destroys the behaviour objects. Once.
    void RemoveBehaviors();
    bool IsStarted() const { return started_; }
    bool IsRemoved() const { return removed_; }
    // Delivers one event to every behaviour now (the queue calls it).
    void Deliver(KxEvent* e);

    // Events that arrived before the behaviours started.
    std::vector<KxEventRef>& PendingEvents() { return pending_; }
    // Live identity for the event queue: never reused within a process.
    std::uint64_t GetSerial() const { return serial_; }

    KxSpace* space = nullptr;

private:
    std::string typeName_, instanceName_;
    std::vector<KxBehavior*> behaviours_;
    std::vector<KxEventRef> pending_;
    std::uint64_t serial_;
    bool started_ = false;
    bool removed_ = false;
};
