#include "statecore/Statecore.h"

#include <cstring>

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

struct DepthGuard {
    bool ok;
    DepthGuard() : ok(++g_entryDepth <= kMaxEntryDepth) {}
    ~DepthGuard() { --g_entryDepth; }
};

bool isCompositeOrMachine(KxParent* n) {
    KxNodeType t = n->getNodeType();
    return t == KxNodeType::Machine || (t == KxNodeType::State && static_cast<KxState*>(n)->isComposite());
}

bool containsNode(KxParent* outer, KxParent* n) {
    for (; n; n = n->getParent())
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
        return c ? c->getParent() : nullptr;
    }
    case KxNodeType::Transition: return n->getParent();
    default: return n;
    }
}

// The innermost composite (a composite contains itself) or the machine holding both.
KxParent* commonComposite(KxParent* a, KxParent* b, KxHFSM* machine) {
    for (KxParent* x = a; x; x = x->getParent())
        if (isCompositeOrMachine(x) && containsNode(x, b)) return x;
    return machine;
}

const char* nameOf(KxParent* n) { return n ? n->getName() : ""; }

void traceNode(KxTraceKind kind, KxBehavior* b, KxHFSM* m, KxParent* node, EventEnum code = -1) {
    if (!kxtrace::On()) return;
    KxTraceRecord r{kind};
    r.behaviour = b;
    r.actor = b->GetInstanceName();
    r.machine = nameOf(m);
    (kind == KxTraceKind::Left ? r.from : r.to) = nameOf(node);
    KxEvent* e = b->getEvent();
    r.code = code >= 0 ? code : (e ? e->GetCode() : -1);
    kxtrace::Emit(r);
}
}  // namespace

// ---------------------------------------------------------------- KxParent
KxParent::KxParent() { ++g_liveNodes; }
KxParent::~KxParent() { --g_liveNodes; }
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
    if (kxtrace::On()) {
        KxTraceRecord r{KxTraceKind::Guard};
        r.behaviour = b;
        r.actor = b->GetInstanceName();
        r.machine = nameOf(m);
        r.from = nameOf(getParent());
        r.to = nameOf(getTarget());
        r.text = getName();
        r.code = code;
        r.number = ok ? 1 : 0;
        kxtrace::Emit(r);
    }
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
    runExitCode(b);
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
    slots_.push_back({machine, machine});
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
}

void KxBehavior::StopMachines() {
    if (!started_ || stopped_) return;
    stopped_ = true;
    for (Slot& s : slots_) {
        s.machine->removeRecord(this);
        s.active = s.machine;
    }
}

void KxBehavior::processEvent(KxEvent* e) {
    if (!IsStarted() || !e) return;
    KxEvent* previous = event_;
    event_ = e;
    for (size_t i = 0; i < slots_.size(); ++i) slots_[i].machine->deliver(this, e);
    event_ = previous;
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
    if (!slot) return false;
    const int code = e->GetCode();
    if (kxtrace::On()) {
        KxTraceRecord r{KxTraceKind::Offered};
        r.behaviour = b;
        r.actor = b->GetInstanceName();
        r.machine = getName();
        r.to = nameOf(slot->active);
        r.code = code;
        kxtrace::Emit(r);
    }
    for (KxParent* n = slot->active; n && n != this; n = n->getParent()) {
        const int count = n->getNumTrans();
        for (int i = 0; i < count; ++i) {
            KxTransition* t = n->getTrans(i);
            if (t && t->processEvent(b, code)) return true;
        }
    }
    return false;
}

void KxHFSM::startAt(KxBehavior* b, KxParent* initial) {
    KxBehavior::Slot* slot = b->slotFor(this);
    if (!slot || !initial) return;
    slot->active = this;
    enterTarget(b, *slot, this, initial);
}

void KxHFSM::fire(KxBehavior* b, KxTransition* t, int code) {
    KxBehavior::Slot* slot = b->slotFor(this);
    if (!slot) return;
    const int kind = t->getKind();
    KxParent* source = t->getParent();
    KxParent* target = t->getTarget();
    if (kxtrace::On()) {
        KxTraceRecord r{KxTraceKind::Fired};
        r.behaviour = b;
        r.actor = b->GetInstanceName();
        r.machine = getName();
        r.from = nameOf(source);
        r.to = nameOf(target);
        r.text = t->getName();
        r.code = code;
        r.number = kind;
        kxtrace::Emit(r);
    }
    if (kind == 2 || !target || !source) {
        t->runTransitionCode(b);
        return;
    }
    KxParent* top;
    if (kind == 1) {
        top = source->getParent();
        if (!top) top = this;
    } else {
        top = commonComposite(location(source), location(target), this);
    }
    exitUpTo(b, *slot, top);
    t->runTransitionCode(b);
    enterTarget(b, *slot, top, target);
}

void KxHFSM::pass(KxBehavior* b, KxParent* from, KxTransition* t) {
    KxBehavior::Slot* slot = b->slotFor(this);
    if (!slot) return;
    DepthGuard depth;
    if (!depth.ok) {
        KxPlatformMessage("machine %s: ports and choice points lead round in a circle at %s", getName(),
                            from->getName());
        return;
    }
    KxParent* target = t->getTarget();
    if (kxtrace::On()) {
        KxTraceRecord r{KxTraceKind::Fired};
        r.behaviour = b;
        r.actor = b->GetInstanceName();
        r.machine = getName();
        r.from = nameOf(from);
        r.to = nameOf(target);
        r.text = t->getName();
        KxEvent* e = b->getEvent();
        r.code = e ? e->GetCode() : -1;
        r.number = t->getKind();
        kxtrace::Emit(r);
    }
    if (!target) {
        t->runTransitionCode(b);
        return;
    }
    KxParent* top = commonComposite(location(from), location(target), this);
    exitUpTo(b, *slot, top);
    t->runTransitionCode(b);
    enterTarget(b, *slot, top, target);
}

void KxHFSM::descend(KxBehavior* b, KxState* composite) {
    if (!composite->isComposite()) return;
    KxBehavior::Slot* slot = b->slotFor(this);
    if (!slot) return;
    KxState** history = composite->getStateHistoryPtr(b);
    KxParent* next = (history && *history && *history != composite && containsNode(composite, *history))
                         ? static_cast<KxParent*>(*history)
                         : composite->getInitialState();
    if (!next) return;
    enterTarget(b, *slot, composite, next);
}

void KxHFSM::exitUpTo(KxBehavior* b, KxBehavior::Slot& slot, KxParent* stop) {
    KxState* leftChild = nullptr;
    while (slot.active && slot.active != stop && slot.active != this) {
        if (slot.active->getNodeType() != KxNodeType::State) break;
        KxState* s = static_cast<KxState*>(slot.active);
        // The slot is written before the composite's own exit code, which may still clear it.
        if (leftChild && s->isComposite())
            if (KxState** history = s->getStateHistoryPtr(b)) *history = leftChild;
        traceNode(KxTraceKind::Left, b, this, s);
        s->runExitCode(b);
        leftChild = s;
        KxParent* parent = s->getParent();
        slot.active = parent ? parent : this;
    }
}

void KxHFSM::enterChain(KxBehavior* b, KxBehavior::Slot& slot, KxParent* from, KxParent* to) {
    KxParent* path[kMaxEntryDepth];
    int n = 0;
    for (KxParent* x = to; x && x != from && x != this && n < kMaxEntryDepth; x = x->getParent()) path[n++] = x;
    while (n > 0) {
        KxParent* x = path[--n];
        if (x->getNodeType() != KxNodeType::State) continue;
        slot.active = x;
        traceNode(KxTraceKind::Entered, b, this, x);
        static_cast<KxState*>(x)->runEntryCode(b);
    }
}

void KxHFSM::enterTarget(KxBehavior* b, KxBehavior::Slot& slot, KxParent* from, KxParent* target) {
    DepthGuard depth;
    if (!depth.ok) {
        KxPlatformMessage("machine %s: entering %s nests too deeply", getName(), target->getName());
        return;
    }
    switch (target->getNodeType()) {
    case KxNodeType::State: {
        auto* state = static_cast<KxState*>(target);
        if (state == from) {  // a composite's transition to itself: only its default descent
            descend(b, state);
            return;
        }
        enterChain(b, slot, from, state->getParent());
        state->enter(b);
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
