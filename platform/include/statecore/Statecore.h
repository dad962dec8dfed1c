#pragma once
// Statecore: behaviours, hierarchical machines and their nodes.
//
// Delivery (what plug-ins may rely on):
// - An event delivered to a behaviour goes to each of its machines in add() order.
// - In a machine, the innermost active state's transitions are offered first, then each
//   enclosing composite's, outward. A transition is considered only when the code is in its
//   trigger table; its guard is then asked exactly once; the first true guard fires and
//   consumes the event for that machine.
// - Kind 0 exits from the innermost active state up to (not including) the innermost
//   composite containing source and target, runs the action, then enters down to the target
//   through entry ports and choice points. Kind 1 also exits and re-enters the source.
//   Kind 2 runs the action only.
// - getEvent() answers the triggering event throughout a firing.
// - History is shallow: a composite's slot gets its active sub-state when it is left.
// - Whether a delivery is traced is settled when it starts: sinks are installed between
//   deliveries, never by node code.
// - A machine built by the frame kit has a delivery plan per state (PlanDelivery): the
//   order above worked out once. A delivery whose steps (offers, guards, exits, entries) no
//   installed sink takes reads it instead of walking the parents, with the same result and
//   the same firing and branch records.
#include <cstdint>
#include <vector>

#include "rootcore/EventEnum.h"
#include "rootcore/KxNamedObject.h"

class KxActor;
class KxBehavior;
class KxEvent;
class KxHFSM;
class KxState;
class KxTransition;

// The framework's own classification of nodes, so that the engine needs no RTTI.
enum class KxNodeType { Machine, State, Transition, EntryPort, ExitPort, ChoicePoint };

// Every node of a machine, and the machine itself.
class KxParent : public KxNamedObject {
public:
    KxParent();
    ~KxParent() override;

    virtual int getNumTrans();                // outgoing transitions; 0 by default
    virtual KxTransition* getTrans(int i);    // null out of range
    virtual KxHFSM* getMachine();             // by default the first machine up the parents
    virtual bool isPort();
    virtual bool isState();
    virtual bool isHFSM();
    virtual KxParent* getParent();            // enclosing node; null by default

    virtual KxNodeType getNodeType() const = 0;

    // Nodes and machines alive in the process, for leak checks.
    static long LiveCount();

    // --- framework side ---
    // A node whose relations never change (every node the frame kit builds) publishes them
    // once, and the engine reads them instead of asking the virtual operations above.
    // One trigger code of one outgoing transition; a node lists them in transition order.
    struct Trigger {
        int code;
        int transition;  // index into trans
    };
    // The transitions offered for one code while a state is active: offers[start] on, count of them.
    struct OfferSlot {
        int code;
        std::uint16_t start;
        std::uint16_t count;  // 0: an empty slot, which ends a probe
        // The first transition has no guard and is internal: its action is the whole delivery.
        bool actionOnly;
    };
    struct Structure {
        KxParent* parent = nullptr;
        KxTransition* const* trans = nullptr;
        int count = 0;
        const Trigger* triggers = nullptr;  // every (code, transition) pair, transitions in order
        int triggerCount = 0;
        bool composite = false;
        bool entryCode = true;  // false: runEntryCode does nothing, the engine need not call it
        bool exitCode = true;   // the same for runExitCode
        std::uint64_t codeMask = ~0ull;  // CodeBit of every code its transitions take
        // A state's delivery plan (KxHFSM::PlanDelivery): for each code, every transition
        // offered while it is the active state, in offer order, so that delivery walks no
        // parents. Codes below kDirectCodes are found by index, the others by hashing. Null
        // offers: the engine walks up the parents.
        const OfferSlot* offerDirect = nullptr;  // by code, below offerDirectCount
        unsigned offerDirectCount = 0;
        std::uint64_t offerMask = 0;  // CodeBit of every code in offerSlots
        const OfferSlot* offerSlots = nullptr;  // open addressing on CodeSlot, a power of two of them
        unsigned offerSlotMask = 0;
        KxTransition* const* offers = nullptr;
    };
    // The framework's own codes lie below this; the others (commands, notices) are sparse.
    static constexpr int kDirectCodes = 128;
    // The bit that stands for a code in a Structure's codeMask and offerMask.
    static constexpr unsigned CodeSlot(int code) {
        const unsigned c = static_cast<unsigned>(code);
        return (c ^ (c >> 6)) & 63u;
    }
    static constexpr std::uint64_t CodeBit(int code) { return std::uint64_t{1} << CodeSlot(code); }
    void PublishStructure(const Structure& s) {
        structure_ = s;
        published_ = true;
    }
    const Structure* GetStructure() const { return published_ ? &structure_ : nullptr; }
    // The published structure when it carries a delivery plan (KxHFSM::PlanDelivery).
    const Structure* GetPlanned() const { return structure_.offers ? &structure_ : nullptr; }

private:
    friend class KxHFSM;
    struct Plan;
    Structure structure_;
    bool published_ = false;
    Plan* plan_ = nullptr;  // owned: the storage of a state's delivery plan
};

class KxState : public KxParent {
public:
    bool isState() override { return true; }
    KxNodeType getNodeType() const final { return KxNodeType::State; }

    // Becomes the active state, runs its entry code, then (a composite) resumes its history
    // slot, else enters its initial sub-state, else stays active itself.
    virtual void enter(KxBehavior* b);
    virtual void runEntryCode(KxBehavior* b);
    virtual void runExitCode(KxBehavior* b);
    // Composites: the address of their history slot in the actor's record; null otherwise.
    virtual KxState** getStateHistoryPtr(KxBehavior* b);

    // A composite holds sub-states; its initial node (a state, entry port or choice point)
    // is entered when it is entered directly with an empty history slot. Null: none.
    virtual bool isComposite();
    virtual KxParent* getInitialState();
};

class KxTransition : public KxParent {
public:
    KxNodeType getNodeType() const final { return KxNodeType::Transition; }

    // getParent() is the source node.
    virtual void runTransitionCode(KxBehavior* b);  // the action; none by default
    virtual KxParent* getTarget();
    virtual int getNumTriggers();                  // none by default: taken when its port or choice point is passed
    virtual bool checkTrigger(int code, KxBehavior* b);  // the guard; true by default
    virtual int getTrigger(int i);
    // Offers the code: trigger table, then guard, then firing. True when it fired.
    virtual bool processEvent(KxBehavior* b, int code);
    virtual int getKind();  // 0 external, 1 re-entry, 2 internal

    // --- framework side ---
    // A transition whose table never changes publishes it (see KxParent::PublishStructure).
    struct Table {
        const int* codes = nullptr;
        int count = 0;
        KxParent* source = nullptr;
        KxParent* target = nullptr;
        int kind = 0;
        bool guard = true;   // false: checkTrigger answers true, the engine need not ask
        bool action = true;  // false: runTransitionCode does nothing
    };
    void PublishTable(const Table& t) {
        table_ = t;
        tablePublished_ = true;
    }
    const Table* GetTable() const { return tablePublished_ ? &table_ : nullptr; }

private:
    friend class KxHFSM;
    Table table_;
    bool tablePublished_ = false;
    // Where the firing's exits stop; worked out on the first firing (the layout is fixed).
    KxParent* plannedTop_ = nullptr;
    // How an untraced firing runs once KxHFSM::PlanDelivery has worked it out: the action
    // alone; or the exits up to plannedTop_, the action and the entries down path_ to a
    // plain target state; Sibling is a Path whose exits, from the source itself, are the
    // source's alone and whose path is the target alone. Walk: fireIn works it out each time.
    enum class Shape : std::uint8_t { Walk, Internal, Path, Sibling };
    static constexpr int kMaxPath = 4;
    Shape shape_ = Shape::Walk;
    std::uint8_t pathCount_ = 0;
    std::uint8_t pathEntryCode_ = 0;  // bit i: path_[i] has entry code
    bool sourceExitCode_ = true;      // Sibling: the source has exit code
    KxState* path_[kMaxPath] = {};
};

class KxPort : public KxParent {
public:
    bool isPort() override { return true; }
    using KxParent::getTrans;
    // getParent() is the composite whose port it is.
    virtual void enter(KxBehavior* b);
    // The port's single transition; getTrans(0) by default.
    virtual KxTransition* getTrans();
};

// Leads from outside its composite to a node inside it.
class KxEntryPort : public KxPort {
public:
    KxNodeType getNodeType() const final { return KxNodeType::EntryPort; }
    void enter(KxBehavior* b) override;
    virtual void runEntryCode(KxBehavior* b);
};

// Leads from inside its composite to a node outside it; the composite has been left
// when the port is passed.
class KxExitPort : public KxPort {
public:
    KxNodeType getNodeType() const final { return KxNodeType::ExitPort; }
    void enter(KxBehavior* b) override;
    virtual void runExitCode(KxBehavior* b);
};

class KxTransTo : public KxParent {};

// Picks one of its branch transitions by name each time it is passed.
class KxChoicePoint : public KxTransTo {
public:
    KxNodeType getNodeType() const final { return KxNodeType::ChoicePoint; }
    virtual void enter(KxBehavior* b);
    ~KxChoicePoint() override;
    // The branch name; compared whole and case-sensitively with the branches' names.
    virtual const char* choose(KxBehavior* b);
    // The first branch (transition) whose name equals name; null for any other name.
    // A choice point without a branch leaves its composite as the active state.
    virtual KxTransition* branchTransition(const char* name);
};

class KxBehavior : public KxNamedObject {
public:
    KxBehavior();
    ~KxBehavior() override;

    virtual void processEvent(KxEvent* e);  // every machine in add() order; never overridden
    // The instance name of the carrying actor; "" before it is attached.
    virtual const char* GetInstanceName();

    // Adds a machine (in call order). Adding one machine twice is ignored.
    void add(KxHFSM* machine);
    // The carrying actor; null until the framework attaches the behaviour.
    KxActor* getActor() { return actor_; }
    // The event being processed; null outside delivery.
    KxEvent* getEvent() { return event_; }

    // --- framework side (called by the platform, never by plug-in code) ---
    void AttachToActor(KxActor* actor) { actor_ = actor; }
    // addRecord, initActor, startMachine for each machine, in add() order. Once.
    void StartMachines();
    // removeRecord for each machine, in add() order. Once, and only after StartMachines.
    void StopMachines();
    bool IsStarted() const { return started_ && !stopped_; }
    int GetNumMachines() const { return static_cast<int>(slots_.size()); }
    KxHFSM* GetMachine(int i) const;
    // The active node of a machine for this behaviour; null when it is not added.
    KxParent* GetActiveState(const KxHFSM* machine) const;
    // Where a machine keeps this behaviour's record, so that finding it costs the same in a
    // level of ten actors or ten thousand; the machine's record map stays the owner.
    void* GetRecordHint(const KxHFSM* machine) const {
        if (machine == firstMachine_) return firstRecord_;  // most behaviours have one machine
        for (const Slot& s : slots_)
            if (s.machine == machine) return s.record;
        return nullptr;
    }
    void SetRecordHint(const KxHFSM* machine, void* record) {
        if (Slot* s = slotFor(machine)) s->record = record;
        if (machine && machine == firstMachine_) firstRecord_ = record;
    }

    // Asks the memory for the only machine's slot and record (nothing when there are more).
    void PrefetchSlot() const {
        if (solo_) {
            __builtin_prefetch(solo_);
            if (firstRecord_) __builtin_prefetch(firstRecord_);
        }
    }

    // Behaviour objects alive in the process, for leak checks.
    static long LiveCount();

private:
    friend class KxHFSM;
    friend class KxState;
    friend class KxEntryPort;
    friend class KxExitPort;
    friend class KxChoicePoint;
    struct Slot {
        KxHFSM* machine;
        KxParent* active;  // the machine itself while nothing is active
        void* record;      // the machine's record for this behaviour, or null
    };
    Slot* slotFor(const KxHFSM* machine);
    void deliverToAll(KxEvent* e);

    std::vector<Slot> slots_;
    KxActor* actor_ = nullptr;
    KxEvent* event_ = nullptr;
    bool started_ = false;
    bool stopped_ = false;
    Slot* solo_ = nullptr;  // the only slot, once started and until stopped
    // The first slot's machine and record, kept beside the slots for GetRecordHint.
    const KxHFSM* firstMachine_ = nullptr;
    void* firstRecord_ = nullptr;
};

class KxHFSM : public KxParent {
public:
    KxHFSM();
    ~KxHFSM() override;
    KxHFSM* getMachine() override { return this; }
    bool isHFSM() override { return true; }
    KxNodeType getNodeType() const final { return KxNodeType::Machine; }

    // The record operations; the framework alone calls them, in the order addRecord,
    // initActor, startMachine, and removeRecord at the end.
    virtual void startMachine(KxBehavior* b) = 0;
    virtual void initActor(KxBehavior* b) = 0;
    virtual void removeRecord(KxBehavior* b) = 0;
    virtual void addRecord(KxBehavior* b) = 0;

    // Records alive in every machine, for leak checks: the record operations note each one.
    static void NoteRecord(KxHFSM* m, KxBehavior* b, bool added);
    static long LiveRecordCount();

    // --- the engine ---
    // Offers one event to this machine for behaviour b. True when a transition fired.
    bool deliver(KxBehavior* b, KxEvent* e);
    // Enters the machine at its initial node (used by startMachine): the composites that
    // enclose it get their entry code, outermost first, then the node is entered.
    void startAt(KxBehavior* b, KxParent* initial);
    // Fires a transition whose guard answered true (KxTransition::processEvent calls it).
    void fire(KxBehavior* b, KxTransition* t, int code);
    // Passes a port's or a choice point's transition (their enter calls it).
    void pass(KxBehavior* b, KxParent* from, KxTransition* t);
    // Runs a composite's default descent (history, else initial). Called by KxState::enter.
    void descend(KxBehavior* b, KxState* composite);

    // --- framework side ---
    // Works out, once the layout is final and every node of it has published its structure
    // and table, a state's delivery plan (every transition offered for each code while it is
    // the active state, in offer order) and the firing plan of each of those transitions, so
    // that delivery walks no parents. A state whose chain has a node that publishes nothing
    // keeps the walk. Other nodes are left alone.
    void PlanDelivery(KxParent* node);
    // The plan's entry for a code in a planned state's structure; null when nothing is offered.
    static const KxParent::OfferSlot* PlannedOffer(const KxParent::Structure& st, int code) {
        if (static_cast<unsigned>(code) < st.offerDirectCount) {
            const KxParent::OfferSlot& o = st.offerDirect[code];
            return o.count ? &o : nullptr;
        }
        if (!(st.offerMask & KxParent::CodeBit(code))) return nullptr;
        for (unsigned i = KxParent::CodeSlot(code) & st.offerSlotMask;; i = (i + 1) & st.offerSlotMask) {
            const KxParent::OfferSlot& o = st.offerSlots[i];
            if (!o.count) return nullptr;
            if (o.code == code) return &o;
        }
    }

private:
    friend class KxBehavior;
    void planFiring(KxTransition* t);
    static void offerPlanned(KxBehavior* b, KxBehavior::Slot& slot, KxEvent* e, KxTransition* const* offers,
                             int count, int code);
    static void runPlannedAction(KxBehavior* b, KxEvent* e, KxTransition* t);
    // kFirings: a sink may take the firing (it asks whether one is installed); false: none is.
    template <bool kFirings>
    void fireUntraced(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t, int code);
    template <bool kFirings>
    void firePath(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t, int code);
    bool deliverIn(KxBehavior* b, KxBehavior::Slot& slot, int code);
    bool offer(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t, int code);
    bool offerMatched(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t, int code);
    void fireIn(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t, int code);
    void passIn(KxBehavior* b, KxBehavior::Slot& slot, KxParent* from, KxTransition* t);
    void enterState(KxBehavior* b, KxBehavior::Slot& slot, KxState* s);
    void descendIn(KxBehavior* b, KxBehavior::Slot& slot, KxState* composite);
    void exitUpTo(KxBehavior* b, KxBehavior::Slot& slot, KxParent* stop);
    void enterChain(KxBehavior* b, KxBehavior::Slot& slot, KxParent* from, KxParent* to);
    void enterTarget(KxBehavior* b, KxBehavior::Slot& slot, KxParent* from, KxParent* target);
};
