#include "statecore/Statecore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Internal.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxEvent.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"

namespace {
long g_liveNodes = 0;
long g_liveBehaviours = 0;

// A layout whose ports or choice points lead round in a circle would recurse without end.
constexpr int kMaxEntryDepth = 64;
int g_entryDepth = 0;

// Exit code runs inside this count (the activity stop rule reads it).
int g_exitCodeDepth = 0;
struct InExit {
    InExit() { ++g_exitCodeDepth; }
    ~InExit() { --g_exitCodeDepth; }
};

struct DepthGuard {
    bool ok;
    DepthGuard() : ok(++g_entryDepth <= kMaxEntryDepth) {}
    ~DepthGuard() { --g_entryDepth; }
};

// Published relations where a node has them, else the virtual operations.
inline KxParent* parentOf(KxParent* n) {
    const KxParent::Structure* s = n->GetStructure();
    return s ? s->parent : n->getParent();
}

inline bool isComposite(KxState* n) {
    const KxParent::Structure* s = n->GetStructure();
    return s ? s->composite : n->isComposite();
}

bool isCompositeOrMachine(KxParent* n) {
    KxNodeType t = n->getNodeType();
    return t == KxNodeType::Machine || (t == KxNodeType::State && isComposite(static_cast<KxState*>(n)));
}

bool containsNode(KxParent* outer, KxParent* n) {
    for (; n; n = parentOf(n))
        if (n == outer) return true;
    return false;
}

// Where a node sits for the exit/entry computation: entry ports and choice points inside
// their composite, exit ports outside it.
KxParent* location(KxParent* n) {
    switch (n->getNodeType()) {
    case KxNodeType::EntryPort:
    case KxNodeType::ChoicePoint: return n->getParent();
    case KxNodeType::ExitPort: {
        KxParent* c = n->getParent();
        return c ? parentOf(c) : nullptr;
    }
    case KxNodeType::Transition: return n->getParent();
    default: return n;
    }
}

// The innermost composite (a composite contains itself) or the machine holding both.
KxParent* commonComposite(KxParent* a, KxParent* b, KxHFSM* machine) {
    for (KxParent* x = a; x; x = parentOf(x))
        if (isCompositeOrMachine(x) && containsNode(x, b)) return x;
    return machine;
}

const char* nameOf(KxParent* n) { return n ? n->getName() : ""; }

__attribute__((noinline, cold)) void traceNodeSlow(KxTraceKind kind, KxBehavior* b, KxHFSM* m, KxParent* node,
                                                  EventEnum code) {
    KxTraceRecord r{kind};
    r.behaviour = b;
    r.actor = b->GetInstanceName();
    r.machine = nameOf(m);
    (kind == KxTraceKind::Left ? r.from : r.to) = nameOf(node);
    KxEvent* e = b->getEvent();
    r.code = code >= 0 ? code : (e ? e->GetCode() : -1);
    kxtrace::Emit(r);
}

inline void traceNode(KxTraceKind kind, KxBehavior* b, KxHFSM* m, KxParent* node, EventEnum code = -1) {
    if (kxtrace::Steps()) [[unlikely]]
        traceNodeSlow(kind, b, m, node, code);
}

// A guard's answer (number 0 or 1) or a firing (number: the kind), for the trace.
__attribute__((noinline, cold)) void traceTransition(KxTraceKind kind, KxBehavior* b, KxHFSM* m, KxTransition* t,
                                                    KxParent* from, KxParent* to, int code, int number) {
    KxTraceRecord r{kind};
    r.behaviour = b;
    r.actor = b->GetInstanceName();
    r.machine = nameOf(m);
    r.from = nameOf(from);
    r.to = nameOf(to);
    r.text = t->getName();
    r.code = code;
    r.number = number;
    kxtrace::Emit(r);
}

inline void traceGuard(KxBehavior* b, KxHFSM* m, KxTransition* t, KxParent* from, KxParent* to, int code, bool ok) {
    traceTransition(KxTraceKind::Guard, b, m, t, from, to, code, ok ? 1 : 0);
}

inline void traceFired(KxBehavior* b, KxHFSM* m, KxTransition* t, KxParent* from, KxParent* to, int code, int kind) {
    traceTransition(KxTraceKind::Fired, b, m, t, from, to, code, kind);
}

// The firing record of a planned firing, as fireIn writes it.
inline void tracePlannedFiring(KxBehavior* b, KxHFSM* m, KxTransition* t, const KxTransition::Table& table, int code) {
    if (kxtrace::On()) [[unlikely]]
        traceFired(b, m, t, table.source, table.target, code, table.kind);
}
}  // namespace

// ---------------------------------------------------------------- KxParent
struct KxParent::Plan {
    std::vector<OfferSlot> direct;
    std::vector<OfferSlot> slots;
    std::vector<KxTransition*> offers;
};

KxParent::KxParent() { ++g_liveNodes; }
KxParent::~KxParent() {
    delete plan_;
    --g_liveNodes;
}
long KxParent::LiveCount() { return g_liveNodes; }
int KxParent::getNumTrans() { return 0; }
KxTransition* KxParent::getTrans(int) { return nullptr; }
KxHFSM* KxParent::getMachine() {
    for (KxParent* p = getParent(); p; p = p->getParent())
        if (p->isHFSM()) return static_cast<KxHFSM*>(p);
    return nullptr;
}
bool KxParent::isPort() { return false; }
bool KxParent::isState() { return false; }
bool KxParent::isHFSM() { return false; }
KxParent* KxParent::getParent() { return nullptr; }

// ---------------------------------------------------------------- KxState
void KxState::enter(KxBehavior* b) {
    KxHFSM* m = getMachine();
    if (!m) return;
    if (KxBehavior::Slot* s = b->slotFor(m)) s->active = this;
    traceNode(KxTraceKind::Entered, b, m, this);
    runEntryCode(b);
    m->descend(b, this);
}
void KxState::runEntryCode(KxBehavior*) {}
void KxState::runExitCode(KxBehavior*) {}

bool kxinternal::InExitCode() { return g_exitCodeDepth > 0; }
KxState** KxState::getStateHistoryPtr(KxBehavior*) { return nullptr; }
bool KxState::isComposite() { return false; }
KxParent* KxState::getInitialState() { return nullptr; }

// ---------------------------------------------------------------- KxTransition
void KxTransition::runTransitionCode(KxBehavior*) {}
KxParent* KxTransition::getTarget() { return nullptr; }
int KxTransition::getNumTriggers() { return 0; }
bool KxTransition::checkTrigger(int, KxBehavior*) { return true; }
int KxTransition::getTrigger(int) { return -1; }
int KxTransition::getKind() { return 0; }

bool KxTransition::processEvent(KxBehavior* b, int code) {
    const int n = getNumTriggers();
    int i = 0;
    while (i < n && getTrigger(i) != code) ++i;
    if (i == n) return false;
    const bool ok = checkTrigger(code, b);
    KxHFSM* m = getMachine();
    if (kxtrace::Steps()) [[unlikely]]
        traceGuard(b, m, this, getParent(), getTarget(), code, ok);
    if (!ok) return false;
    if (m) m->fire(b, this, code);
    return true;
}

// ---------------------------------------------------------------- ports and choice points
void KxPort::enter(KxBehavior*) {}
KxTransition* KxPort::getTrans() { return getTrans(0); }

void KxEntryPort::enter(KxBehavior* b) {
    KxHFSM* m = getMachine();
    if (!m) return;
    traceNode(KxTraceKind::Entered, b, m, this);
    runEntryCode(b);
    if (KxTransition* t = getTrans()) m->pass(b, this, t);
}
void KxEntryPort::runEntryCode(KxBehavior*) {}

void KxExitPort::enter(KxBehavior* b) {
    KxHFSM* m = getMachine();
    if (!m) return;
    traceNode(KxTraceKind::Entered, b, m, this);
    {
        InExit exiting;
        runExitCode(b);
    }
    if (KxTransition* t = getTrans()) m->pass(b, this, t);
}
void KxExitPort::runExitCode(KxBehavior*) {}

KxChoicePoint::~KxChoicePoint() = default;
const char* KxChoicePoint::choose(KxBehavior*) { return ""; }
KxTransition* KxChoicePoint::branchTransition(const char* name) {
    if (!name) return nullptr;
    const int n = getNumTrans();
    for (int i = 0; i < n; ++i) {
        KxTransition* t = getTrans(i);
        if (t && std::strcmp(t->getName(), name) == 0) return t;
    }
    return nullptr;
}
void KxChoicePoint::enter(KxBehavior* b) {
    KxHFSM* m = getMachine();
    if (!m) return;
    traceNode(KxTraceKind::Entered, b, m, this);
    const char* name = choose(b);
    KxTransition* t = branchTransition(name);
    if (!t) {
        if (kxtrace::On()) {
            KxTraceRecord r{KxTraceKind::NoBranch};
            r.behaviour = b;
            r.actor = b->GetInstanceName();
            r.machine = m->getName();
            r.from = getName();
            r.text = name ? name : "";
            kxtrace::Emit(r);
        }
        return;
    }
    m->pass(b, this, t);
}

// ---------------------------------------------------------------- KxBehavior
KxBehavior::KxBehavior() { ++g_liveBehaviours; }
KxBehavior::~KxBehavior() {
    // Records never outlive their behaviour, whatever path ends it.
    StopMachines();
    --g_liveBehaviours;
}
long KxBehavior::LiveCount() { return g_liveBehaviours; }

const char* KxBehavior::GetInstanceName() { return actor_ ? actor_->GetInstanceName() : ""; }

void KxBehavior::add(KxHFSM* machine) {
    if (!machine || slotFor(machine)) return;
    solo_ = nullptr;  // the slots may move
    if (slots_.empty()) firstMachine_ = machine;
    slots_.push_back({machine, machine, nullptr});
}

KxBehavior::Slot* KxBehavior::slotFor(const KxHFSM* machine) {
    for (Slot& s : slots_)
        if (s.machine == machine) return &s;
    return nullptr;
}

KxHFSM* KxBehavior::GetMachine(int i) const {
    return (i >= 0 && i < GetNumMachines()) ? slots_[i].machine : nullptr;
}

KxParent* KxBehavior::GetActiveState(const KxHFSM* machine) const {
    for (const Slot& s : slots_)
        if (s.machine == machine) return s.active;
    return nullptr;
}

void KxBehavior::StartMachines() {
    if (started_) return;
    started_ = true;
    for (size_t i = 0; i < slots_.size(); ++i) {
        KxHFSM* m = slots_[i].machine;
        m->addRecord(this);
        m->initActor(this);
        m->startMachine(this);
    }
    if (slots_.size() == 1 && !stopped_) solo_ = slots_.data();
}

void KxBehavior::StopMachines() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    solo_ = nullptr;
    for (Slot& s : slots_) {
        s.machine->removeRecord(this);
        s.active = s.machine;
        s.record = nullptr;
        if (s.machine == firstMachine_) firstRecord_ = nullptr;
    }
}

// ---------------------------------------------------------------- KxHFSM: the engine
namespace {
long g_liveRecords = 0;
}
KxHFSM::KxHFSM() = default;

void KxHFSM::NoteRecord(KxHFSM* m, KxBehavior* b, bool added) {
    g_liveRecords += added ? 1 : -1;
    if (!kxtrace::On()) return;
    KxTraceRecord r{added ? KxTraceKind::RecordAdded : KxTraceKind::RecordRemoved};
    r.behaviour = b;
    r.actor = b ? b->GetInstanceName() : "";
    r.machine = nameOf(m);
    kxtrace::Emit(r);
}
long KxHFSM::LiveRecordCount() { return g_liveRecords; }
KxHFSM::~KxHFSM() = default;

bool KxHFSM::deliver(KxBehavior* b, KxEvent* e) {
    KxBehavior::Slot* slot = b->slotFor(this);
    if (!slot || !e) return false;
    KxEvent* previous = b->event_;
    b->event_ = e;
    const bool fired = deliverIn(b, *slot, e->GetCode());
    b->event_ = previous;
    return fired;
}

// The hot path of every delivery: inlined into KxBehavior::processEvent.
__attribute__((always_inline)) inline bool KxHFSM::deliverIn(KxBehavior* b, KxBehavior::Slot& slot, int code) {
    if (kxtrace::Steps()) [[unlikely]] {
        KxTraceRecord r{KxTraceKind::Offered};
        r.behaviour = b;
        r.actor = b->GetInstanceName();
        r.machine = getName();
        r.to = nameOf(slot.active);
        r.code = code;
        kxtrace::Emit(r);
    }
    KxParent* active = slot.active;
    if (active == this) return false;
    if (const KxParent::Structure* st = active ? active->GetStructure() : nullptr; st && st->offers) [[likely]] {
        const KxParent::OfferSlot* o = PlannedOffer(*st, code);
        if (!o) return false;
        for (KxTransition* const* t = st->offers + o->start; t != st->offers + o->start + o->count; ++t)
            if (offerMatched(b, slot, *t, code)) return true;
        return false;
    }
    const std::uint64_t bit = KxParent::CodeBit(code);
    for (KxParent* n = active; n && n != this;) {
        if (const KxParent::Structure* st = n->GetStructure()) {
            // Only the transitions whose table holds the code are offered, in their order.
            if (st->codeMask & bit)
                for (int k = 0; k < st->triggerCount; ++k)
                    if (st->triggers[k].code == code && offerMatched(b, slot, st->trans[st->triggers[k].transition], code))
                        return true;
            n = st->parent;
            continue;
        }
        const int count = n->getNumTrans();
        for (int i = 0; i < count; ++i) {
            KxTransition* t = n->getTrans(i);
            if (t && offer(b, slot, t, code)) return true;
        }
        n = n->getParent();
    }
    return false;
}

bool KxHFSM::offer(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t, int code) {
    const KxTransition::Table* table = t->GetTable();
    if (!table) return t->processEvent(b, code);
    int i = 0;
    while (i < table->count && table->codes[i] != code) ++i;
    if (i == table->count) return false;
    return offerMatched(b, slot, t, code);
}

__attribute__((always_inline)) inline bool KxHFSM::offerMatched(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t,
                                                               int code) {
    const KxTransition::Table* table = &t->table_;  // published by every transition a structure lists
    const bool ok = !table->guard || t->checkTrigger(code, b);
    if (kxtrace::Steps()) [[unlikely]] {
        traceGuard(b, this, t, table->source, table->target, code, ok);
        if (ok) fireIn(b, slot, t, code);
        return ok;
    }
    if (!ok) return false;
    fireUntraced<true>(b, slot, t, code);
    return true;
}

// What fireIn does, by the transition's plan where it has one: the action alone, and a
// firing between sibling states, here; the other plans in firePath. Of the trace it writes
// only the firing: the steps are not traced here.
template <bool kFirings>
__attribute__((always_inline)) inline void KxHFSM::fireUntraced(KxBehavior* b, KxBehavior::Slot& slot,
                                                               KxTransition* t, int code) {
    if (t->shape_ == KxTransition::Shape::Internal) {
        if constexpr (kFirings) tracePlannedFiring(b, this, t, t->table_, code);
        if (t->table_.action) t->runTransitionCode(b);
        return;
    }
    if (t->shape_ == KxTransition::Shape::Sibling && slot.active == t->table_.source) {
        if constexpr (kFirings) tracePlannedFiring(b, this, t, t->table_, code);
        // exitUpTo leaves the source alone, enterTarget enters the target alone.
        if (t->sourceExitCode_) {
            InExit exiting;
            static_cast<KxState*>(t->table_.source)->runExitCode(b);
        }
        slot.active = t->plannedTop_;
        if (t->table_.action) t->runTransitionCode(b);
        slot.active = t->path_[0];
        if (t->pathEntryCode_) t->path_[0]->runEntryCode(b);
        return;
    }
    firePath<kFirings>(b, slot, t, code);
}

template <bool kFirings>
__attribute__((always_inline)) inline void KxHFSM::firePath(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t, int code) {
    if (t->shape_ == KxTransition::Shape::Walk) {
        fireIn(b, slot, t, code);
        return;
    }
    if constexpr (kFirings) tracePlannedFiring(b, this, t, t->table_, code);
    exitUpTo(b, slot, t->plannedTop_);
    if (t->table_.action) t->runTransitionCode(b);
    for (int i = 0; i < t->pathCount_; ++i) {
        KxState* x = t->path_[i];
        slot.active = x;
        if (t->pathEntryCode_ & (1u << i)) x->runEntryCode(b);
    }
}

// One machine's untraced delivery from a planned state: the transitions planned for the code,
// offered in order with the event at hand. Whether a delivery is traced is settled when it
// starts: only the host and tests set the sink, and never inside a delivery. (A traced
// delivery whose steps no sink takes reads the plan in deliverIn.)
// A delivery whose plan is one internal transition without a guard: its action.
__attribute__((noinline)) void KxHFSM::runPlannedAction(KxBehavior* b, KxEvent* e, KxTransition* t) {
    KxEvent* previous = b->event_;
    b->event_ = e;
    if (t->table_.action) t->runTransitionCode(b);
    b->event_ = previous;
}

__attribute__((noinline)) void KxHFSM::offerPlanned(KxBehavior* b, KxBehavior::Slot& slot, KxEvent* e,
                                                    KxTransition* const* offers, int count, int code) {
    KxEvent* previous = b->event_;
    b->event_ = e;
    for (KxTransition* const* end = offers + count; offers != end; ++offers) {
        KxTransition* t = *offers;
        if (t->table_.guard && !t->checkTrigger(code, b)) continue;
        slot.machine->fireUntraced<false>(b, slot, t, code);
        break;
    }
    b->event_ = previous;
}

void KxHFSM::PlanDelivery(KxParent* node) {
    if (!node || !node->published_ || node->getNodeType() != KxNodeType::State) return;
    // Every (code, transition) pair in the order the parent walk offers them.
    struct Pair {
        int code;
        KxTransition* t;
    };
    std::vector<Pair> pairs;
    for (const KxParent* n = node; n && n != this;) {
        const KxParent::Structure* st = n->GetStructure();
        if (!st) return;  // a node of its own making: keep the walk
        for (int k = 0; k < st->triggerCount; ++k) {
            KxTransition* t = st->trans[st->triggers[k].transition];
            if (!t || !t->GetTable()) return;
            pairs.push_back({st->triggers[k].code, t});
        }
        n = st->parent;
    }
    auto* plan = new (std::nothrow) KxParent::Plan();
    if (!plan) return;
    // Codes in order of first appearance, each with its transitions in offer order.
    std::vector<int> codes;
    std::size_t hashed = 0;
    unsigned direct = 0;  // one past the highest code found by index
    for (const Pair& p : pairs) {
        if (std::find(codes.begin(), codes.end(), p.code) != codes.end()) continue;
        codes.push_back(p.code);
        if (p.code >= 0 && p.code < KxParent::kDirectCodes)
            direct = std::max(direct, static_cast<unsigned>(p.code) + 1);
        else
            ++hashed;
    }
    unsigned size = 1;
    while (size < 2 * hashed) size *= 2;
    plan->direct.assign(direct, KxParent::OfferSlot{0, 0, 0, false});
    plan->slots.assign(size, KxParent::OfferSlot{0, 0, 0, false});
    for (const Pair& p : pairs) planFiring(p.t);
    plan->offers.reserve(pairs.size() + 1);  // never null: a plan offering nothing is still a plan
    std::uint64_t mask = 0;
    for (int code : codes) {
        const std::size_t start = plan->offers.size();
        for (const Pair& p : pairs) {
            if (p.code != code) continue;
            plan->offers.push_back(p.t);
            if (!p.t->table_.guard) break;  // it fires: the later ones are never offered
        }
        if (plan->offers.size() > 0xffff) {  // far beyond any layout; keep the walk
            delete plan;
            return;
        }
        KxTransition* first = plan->offers[start];
        const KxParent::OfferSlot entry{code, static_cast<std::uint16_t>(start),
                                        static_cast<std::uint16_t>(plan->offers.size() - start),
                                        !first->table_.guard && first->shape_ == KxTransition::Shape::Internal};
        if (code >= 0 && code < KxParent::kDirectCodes) {
            plan->direct[code] = entry;
            continue;
        }
        unsigned i = KxParent::CodeSlot(code) & (size - 1);
        while (plan->slots[i].count) i = (i + 1) & (size - 1);
        plan->slots[i] = entry;
        mask |= KxParent::CodeBit(code);
    }
    delete node->plan_;
    node->plan_ = plan;
    KxParent::Structure& st = node->structure_;
    st.offerDirect = plan->direct.data();
    st.offerDirectCount = direct;
    st.offerMask = mask;
    st.offerSlots = plan->slots.data();
    st.offerSlotMask = size - 1;
    st.offers = plan->offers.data();
}

// The same answers fireIn and enterTarget give for this transition, worked out once.
void KxHFSM::planFiring(KxTransition* t) {
    const KxTransition::Table* table = t->GetTable();
    if (!table || t->shape_ != KxTransition::Shape::Walk) return;
    KxParent* source = table->source;
    KxParent* target = table->target;
    if (table->kind == 2 || !target || !source) {
        t->shape_ = KxTransition::Shape::Internal;
        return;
    }
    // Only a plain target state is entered the same way every time.
    const KxParent::Structure* ts = target->GetStructure();
    if (target->getNodeType() != KxNodeType::State || !ts || ts->composite) return;
    KxParent* top = t->plannedTop_;
    if (!top) {
        top = table->kind == 1 ? parentOf(source) : commonComposite(location(source), location(target), this);
        if (!top) top = this;
    }
    // enterChain's states from top down to the target's parent, then the target.
    KxState* path[kMaxEntryDepth + 1];
    int n = 0;
    path[n++] = static_cast<KxState*>(target);
    for (KxParent* x = ts->parent; x && x != top && x != this && n <= kMaxEntryDepth; x = parentOf(x))
        if (x->getNodeType() == KxNodeType::State) path[n++] = static_cast<KxState*>(x);
    if (n > KxTransition::kMaxPath) return;
    std::uint8_t entryCode = 0;
    for (int i = 0; i < n; ++i) {
        const KxParent::Structure* st = path[n - 1 - i]->GetStructure();
        if (!st) return;
        t->path_[i] = path[n - 1 - i];
        if (st->entryCode) entryCode |= static_cast<std::uint8_t>(1u << i);
    }
    // Left from the source itself, a plain state just inside top, the exits are the source's
    // alone and write no history; with the target alone to enter, the firing is a sibling's.
    const KxParent::Structure* ss = source->GetStructure();
    const bool exitsSourceOnly =
        source->getNodeType() == KxNodeType::State && ss && !ss->composite && ss->parent == top;
    t->sourceExitCode_ = !ss || ss->exitCode;
    t->plannedTop_ = top;
    t->pathCount_ = static_cast<std::uint8_t>(n);
    t->pathEntryCode_ = entryCode;
    t->shape_ = exitsSourceOnly && n == 1 ? KxTransition::Shape::Sibling : KxTransition::Shape::Path;
}

void KxHFSM::startAt(KxBehavior* b, KxParent* initial) {
    KxBehavior::Slot* slot = b->slotFor(this);
    if (!slot || !initial) return;
    slot->active = this;
    enterTarget(b, *slot, this, initial);
}

void KxHFSM::fire(KxBehavior* b, KxTransition* t, int code) {
    if (KxBehavior::Slot* slot = b->slotFor(this)) fireIn(b, *slot, t, code);
}

__attribute__((noinline)) void KxHFSM::fireIn(KxBehavior* b, KxBehavior::Slot& slot, KxTransition* t, int code) {
    const KxTransition::Table* table = t->GetTable();
    const int kind = table ? table->kind : t->getKind();
    KxParent* source = table ? table->source : t->getParent();
    KxParent* target = table ? table->target : t->getTarget();
    if (kxtrace::On()) [[unlikely]]
        traceFired(b, this, t, source, target, code, kind);
    const bool action = !table || table->action;
    if (kind == 2 || !target || !source) {
        if (action) t->runTransitionCode(b);
        return;
    }
    KxParent* top = table ? t->plannedTop_ : nullptr;
    if (!top) {
        if (kind == 1) {
            top = parentOf(source);
            if (!top) top = this;
        } else {
            top = commonComposite(location(source), location(target), this);
        }
        if (table) t->plannedTop_ = top;  // the layout is fixed, so the answer is too
    }
    exitUpTo(b, slot, top);
    if (action) t->runTransitionCode(b);
    enterTarget(b, slot, top, target);
}

void KxHFSM::pass(KxBehavior* b, KxParent* from, KxTransition* t) {
    if (KxBehavior::Slot* slot = b->slotFor(this)) passIn(b, *slot, from, t);
}

void KxHFSM::passIn(KxBehavior* b, KxBehavior::Slot& slot, KxParent* from, KxTransition* t) {
    DepthGuard depth;
    if (!depth.ok) {
        KxPlatformMessage("machine %s: ports and choice points lead round in a circle at %s", getName(),
                          from->getName());
        return;
    }
    const KxTransition::Table* table = t->GetTable();
    KxParent* target = table ? table->target : t->getTarget();
    if (kxtrace::On()) [[unlikely]] {
        KxEvent* e = b->getEvent();
        traceFired(b, this, t, from, target, e ? e->GetCode() : -1, table ? table->kind : t->getKind());
    }
    if (!target) {
        t->runTransitionCode(b);
        return;
    }
    KxParent* top = table ? t->plannedTop_ : nullptr;
    if (!top) {
        top = commonComposite(location(from), location(target), this);
        if (table) t->plannedTop_ = top;
    }
    exitUpTo(b, slot, top);
    t->runTransitionCode(b);
    enterTarget(b, slot, top, target);
}

void KxHFSM::descend(KxBehavior* b, KxState* composite) {
    if (KxBehavior::Slot* slot = b->slotFor(this)) descendIn(b, *slot, composite);
}

void KxHFSM::descendIn(KxBehavior* b, KxBehavior::Slot& slot, KxState* composite) {
    if (!isComposite(composite)) return;
    KxState** history = composite->getStateHistoryPtr(b);
    KxParent* next = (history && *history && *history != composite && containsNode(composite, *history))
                         ? static_cast<KxParent*>(*history)
                         : composite->getInitialState();
    if (!next) return;
    enterTarget(b, slot, composite, next);
}

// What KxState::enter does, with the slot at hand.
void KxHFSM::enterState(KxBehavior* b, KxBehavior::Slot& slot, KxState* s) {
    slot.active = s;
    traceNode(KxTraceKind::Entered, b, this, s);
    const KxParent::Structure* st = s->GetStructure();
    if (!st || st->entryCode) s->runEntryCode(b);
    if (st ? st->composite : s->isComposite()) descendIn(b, slot, s);
}

__attribute__((always_inline)) inline void KxHFSM::exitUpTo(KxBehavior* b, KxBehavior::Slot& slot, KxParent* stop) {
    KxState* leftChild = nullptr;
    // The active node is always a state or the machine itself.
    while (slot.active && slot.active != stop && slot.active != this) {
        KxState* s = static_cast<KxState*>(slot.active);
        const KxParent::Structure* st = s->GetStructure();
        // The slot is written before the composite's own exit code, which may still clear it.
        if (leftChild && (st ? st->composite : s->isComposite()))
            if (KxState** history = s->getStateHistoryPtr(b)) *history = leftChild;
        traceNode(KxTraceKind::Left, b, this, s);
        if (!st || st->exitCode) {
            InExit exiting;
            s->runExitCode(b);
        }
        leftChild = s;
        KxParent* parent = st ? st->parent : s->getParent();
        slot.active = parent ? parent : this;
    }
}

void KxHFSM::enterChain(KxBehavior* b, KxBehavior::Slot& slot, KxParent* from, KxParent* to) {
    if (to == from) return;
    KxParent* path[kMaxEntryDepth];
    int n = 0;
    for (KxParent* x = to; x && x != from && x != this && n < kMaxEntryDepth; x = parentOf(x)) path[n++] = x;
    while (n > 0) {
        KxParent* x = path[--n];
        if (x->getNodeType() != KxNodeType::State) continue;
        slot.active = x;
        traceNode(KxTraceKind::Entered, b, this, x);
        const KxParent::Structure* st = x->GetStructure();
        if (!st || st->entryCode) static_cast<KxState*>(x)->runEntryCode(b);
    }
}

// Recursion through ports and choice points is bounded in passIn; composites nest only as
// deep as the layout.
void KxHFSM::enterTarget(KxBehavior* b, KxBehavior::Slot& slot, KxParent* from, KxParent* target) {
    switch (target->getNodeType()) {
    case KxNodeType::State: {
        auto* state = static_cast<KxState*>(target);
        if (state == from) {  // a composite's transition to itself: only its default descent
            descendIn(b, slot, state);
            return;
        }
        enterChain(b, slot, from, parentOf(state));
        enterState(b, slot, state);
        return;
    }
    case KxNodeType::EntryPort:
    case KxNodeType::ExitPort:
        enterChain(b, slot, from, location(target));
        static_cast<KxPort*>(target)->enter(b);
        return;
    case KxNodeType::ChoicePoint:
        enterChain(b, slot, from, location(target));
        static_cast<KxChoicePoint*>(target)->enter(b);
        return;
    default: return;
    }
}

// ---------------------------------------------------------------- KxBehavior: delivery
void KxBehavior::processEvent(KxEvent* e) {
    // The common case, one started machine resting in a planned state with nothing traced:
    // a code it offers nothing for costs a lookup and runs no plug-in code, so the event
    // need not be set for it. A traced delivery goes to each machine in turn, and reads the
    // plan there unless its steps are traced.
    if (Slot* s = solo_; s && e && !kxtrace::On()) [[likely]] {
        // Only states have plans: a machine resting in itself takes the general path.
        if (const KxParent::Structure* st = s->active->GetPlanned()) [[likely]] {
            if (const KxParent::OfferSlot* o = KxHFSM::PlannedOffer(*st, e->GetCode())) {
                if (o->actionOnly)
                    KxHFSM::runPlannedAction(this, e, st->offers[o->start]);
                else
                    KxHFSM::offerPlanned(this, *s, e, st->offers + o->start, o->count, o->code);
            }
            return;
        }
    }
    if (!IsStarted() || !e) return;
    deliverToAll(e);
}

__attribute__((noinline)) void KxBehavior::deliverToAll(KxEvent* e) {
    KxEvent* previous = event_;
    event_ = e;
    const int code = e->GetCode();
    // Machines are added only while the behaviour is built, so the slots stay put here.
    for (Slot *s = slots_.data(), *end = s + slots_.size(); s != end; ++s) s->machine->deliverIn(this, *s, code);
    event_ = previous;
}
