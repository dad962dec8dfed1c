#pragma once
// The behaviour plug-in frame, written once for every plug-in.
//
// A plug-in states its behaviour name, its machines in order, its records and one layout
// table per machine; this file supplies the node classes that read those tables, the machine
// singletons, the record map with its four operations, and the three exports.
//
//   struct BikeRecord { KxState* stateHistory = nullptr; ... };
//   const frame::Layout<BikeRecord> kBikeLayout{ "SpinnerBikeMachine", "BikeSetupState",
//       { /* nodes */ }, { /* transitions */ }, initBike };
//   class SpinnerBikeMachine : public frame::Machine<BikeRecord> { ... (kBikeLayout) };
//   class SpinnerBikeBehavior : public frame::Behavior<SpinnerBikeMachine> { kName = "spinner_bike" };
//   KX_BEHAVIOR_PLUGIN(SpinnerBikeBehavior)
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "EventCodes.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxEvent.h"
#include "statecore/Statecore.h"

namespace frame {

enum Kind { External = 0, Reentry = 1, Internal = 2 };

// The parent name of the machine's top-level states.
inline constexpr const char* Top = "";

template <class R>
using Guard = bool (*)(R& record, KxBehavior* b, int code);
template <class R>
using Action = void (*)(R& record, KxBehavior* b);
template <class R>
using Choose = const char* (*)(R& record, KxBehavior* b);

// A transition's trigger table: 1 to 14 codes (none for port and branch transitions).
struct Triggers {
    static constexpr int kMax = 14;
    int codes[kMax] = {};
    int count = 0;
    Triggers() = default;
    Triggers(std::initializer_list<int> list) {
        for (int c : list)
            if (count < kMax) codes[count++] = c;
            else count = kMax + 1;  // reported by the layout check
    }
};

enum class NodeKind { State, Composite, EntryPort, ExitPort, Choice };

template <class R>
struct NodeRow {
    NodeKind kind;
    const char* name;
    const char* parent;
    Action<R> entry = nullptr;   // states: entry code; entry ports: port code
    Action<R> exit = nullptr;    // states: exit code; exit ports: port code
    KxState* R::*history = nullptr;  // composites: the record's history slot
    const char* initial = nullptr;   // composites: entered when there is no history
    Choose<R> choose = nullptr;      // choice points
};

template <class R>
struct Rows {
    static NodeRow<R> state(const char* name, const char* parent, Action<R> entry = nullptr,
                            Action<R> exit = nullptr) {
        return {NodeKind::State, name, parent, entry, exit};
    }
    static NodeRow<R> composite(const char* name, const char* parent, KxState* R::*history,
                                const char* initial = nullptr, Action<R> entry = nullptr,
                                Action<R> exit = nullptr) {
        return {NodeKind::Composite, name, parent, entry, exit, history, initial};
    }
    static NodeRow<R> entryPort(const char* name, const char* composite, Action<R> code = nullptr) {
        return {NodeKind::EntryPort, name, composite, code};
    }
    static NodeRow<R> exitPort(const char* name, const char* composite, Action<R> code = nullptr) {
        return {NodeKind::ExitPort, name, composite, nullptr, code};
    }
    static NodeRow<R> choice(const char* name, const char* composite, Choose<R> choose) {
        return {NodeKind::Choice, name, composite, nullptr, nullptr, nullptr, nullptr, choose};
    }
};

template <class R>
struct TransRow {
    const char* source;
    Triggers triggers;
    Guard<R> guard;
    Action<R> action;
    const char* target;
    Kind kind = External;
    const char* name = nullptr;  // a choice point's branch name; otherwise for the trace only
};

template <class R>
struct Layout {
    const char* machineName;
    const char* initial;  // the node startMachine enters
    std::vector<NodeRow<R>> nodes;
    std::vector<TransRow<R>> transitions;
    Action<R> init = nullptr;  // initActor's own work, after the history slots are cleared
};

template <class R>
class Machine;

namespace detail {

template <class R>
class TableTransition final : public KxTransition {
public:
    TableTransition(Machine<R>* m, const TransRow<R>& row) : machine_(m), row_(row) {
        setName(row.name ? row.name : (std::string(row.source) + ">" + row.target).c_str());
    }
    KxHFSM* getMachine() override { return machine_; }
    KxParent* getParent() override { return source_; }
    KxParent* getTarget() override { return target_; }
    int getKind() override { return row_.kind; }
    int getNumTriggers() override { return row_.triggers.count; }
    int getTrigger(int i) override { return (i >= 0 && i < row_.triggers.count) ? row_.triggers.codes[i] : -1; }
    bool checkTrigger(int code, KxBehavior* b) override {
        if (!row_.guard) return true;
        R* r = machine_->lookupRecord(b);
        return r && row_.guard(*r, b, code);
    }
    void runTransitionCode(KxBehavior* b) override {
        if (!row_.action) return;
        if (R* r = machine_->lookupRecord(b)) row_.action(*r, b);
    }
    void link(KxParent* source, KxParent* target) {
        source_ = source;
        target_ = target;
    }
    const TransRow<R>& row() const { return row_; }

private:
    Machine<R>* machine_;
    TransRow<R> row_;
    KxParent* source_ = nullptr;
    KxParent* target_ = nullptr;
};

// What every table node keeps: its parent and outgoing transitions.
template <class R, class Base>
class TableNode : public Base {
public:
    TableNode(Machine<R>* m, const NodeRow<R>& row) : machine_(m), row_(row) { this->setName(row.name); }
    KxHFSM* getMachine() override { return machine_; }
    KxParent* getParent() override { return parent_; }
    int getNumTrans() override { return static_cast<int>(trans_.size()); }
    KxTransition* getTrans(int i) override {
        return (i >= 0 && i < static_cast<int>(trans_.size())) ? trans_[i] : nullptr;
    }
    void setParent(KxParent* p) { parent_ = p; }
    void addTrans(KxTransition* t) { trans_.push_back(t); }
    KxTransition* const* transitions() const { return trans_.data(); }
    std::vector<KxParent::Trigger>& triggerList() { return triggers_; }
    const NodeRow<R>& row() const { return row_; }

protected:
    void run(Action<R> fn, KxBehavior* b) {
        if (!fn) return;
        if (R* r = machine_->lookupRecord(b)) fn(*r, b);
    }
    Machine<R>* machine_;
    NodeRow<R> row_;
    KxParent* parent_ = nullptr;
    std::vector<KxTransition*> trans_;
    std::vector<KxParent::Trigger> triggers_;
};

template <class R>
class TableState final : public TableNode<R, KxState> {
public:
    using TableNode<R, KxState>::TableNode;
    void runEntryCode(KxBehavior* b) override { this->run(this->row_.entry, b); }
    void runExitCode(KxBehavior* b) override { this->run(this->row_.exit, b); }
    bool isComposite() override { return this->row_.kind == NodeKind::Composite; }
    KxParent* getInitialState() override { return initial_; }
    KxState** getStateHistoryPtr(KxBehavior* b) override {
        if (!this->row_.history) return nullptr;
        R* r = this->machine_->lookupRecord(b);
        return r ? &(r->*(this->row_.history)) : nullptr;
    }
    void setInitial(KxParent* n) { initial_ = n; }

private:
    KxParent* initial_ = nullptr;
};

template <class R>
class TableEntryPort final : public TableNode<R, KxEntryPort> {
public:
    using TableNode<R, KxEntryPort>::TableNode;
    using KxPort::getTrans;
    using TableNode<R, KxEntryPort>::getTrans;
    void runEntryCode(KxBehavior* b) override { this->run(this->row_.entry, b); }
};

template <class R>
class TableExitPort final : public TableNode<R, KxExitPort> {
public:
    using TableNode<R, KxExitPort>::TableNode;
    using KxPort::getTrans;
    using TableNode<R, KxExitPort>::getTrans;
    void runExitCode(KxBehavior* b) override { this->run(this->row_.exit, b); }
};

template <class R>
class TableChoice final : public TableNode<R, KxChoicePoint> {
public:
    using TableNode<R, KxChoicePoint>::TableNode;
    const char* choose(KxBehavior* b) override {
        if (!this->row_.choose) return "";
        R* r = this->machine_->lookupRecord(b);
        const char* name = r ? this->row_.choose(*r, b) : nullptr;
        return name ? name : "";
    }
};

}  // namespace detail

// A machine singleton: its nodes are built from the layout once, and each actor's data is
// a record R in the map, created and removed by the framework's record operations.
template <class R>
class Machine : public KxHFSM {
public:
    explicit Machine(const Layout<R>& layout) : layout_(layout) {
        setName(layout.machineName);
        build();
    }
    ~Machine() override {
        // A record's members may hold the last reference to another actor of this machine,
        // whose removal comes back here: the map is emptied before a record is freed.
        std::vector<Entry> records;
        records.swap(records_);
        for (auto& [b, r] : records) {
            delete r;
            NoteRecord(this, b, false);
        }
        // Nodes go in reverse order of construction.
        while (!nodes_.empty()) nodes_.pop_back();
    }

    // False when the layout names a node that does not exist or breaks a rule; the frame
    // then refuses to create behaviour objects.
    bool valid() const { return error_.empty(); }
    const std::string& layoutError() const { return error_; }

    // The behaviour's record; null when it has none.
    R* lookupRecord(KxBehavior* b) {
        if (!b) return nullptr;
        if (void* hint = b->GetRecordHint(this)) return static_cast<R*>(hint);
        auto it = find(b);
        return it == records_.end() ? nullptr : it->second;
    }
    std::size_t recordCount() const { return records_.size(); }
    // A node by name, for tests and tools; null when absent.
    KxParent* node(const char* name) const {
        auto it = byName_.find(name ? name : "");
        return it == byName_.end() ? nullptr : it->second;
    }
    int nodeCount() const { return static_cast<int>(nodes_.size()); }
    KxParent* nodeAt(int i) const { return (i >= 0 && i < nodeCount()) ? nodes_[i].get() : nullptr; }

    void addRecord(KxBehavior* b) override {
        if (!b || find(b) != records_.end()) return;
        R* r = new (std::nothrow) R();
        if (!r) return;
        records_.insert(std::lower_bound(records_.begin(), records_.end(), b, byBehaviour), {b, r});
        b->SetRecordHint(this, r);
        NoteRecord(this, b, true);
    }
    void initActor(KxBehavior* b) override {
        R* r = lookupRecord(b);
        if (!r) return;
        for (KxState* R::*slot : historySlots_) r->*slot = nullptr;
        if (layout_.init) layout_.init(*r, b);
    }
    void startMachine(KxBehavior* b) override {
        if (!lookupRecord(b)) return;
        startAt(b, initial_);
    }
    void removeRecord(KxBehavior* b) override {
        auto it = find(b);
        if (it == records_.end()) return;
        b->SetRecordHint(this, nullptr);
        // Out of the map before it is freed: freeing it may remove another actor of this
        // machine, whose own removeRecord changes the map under an iterator held here.
        R* r = it->second;
        records_.erase(it);
        delete r;
        NoteRecord(this, b, false);
    }

private:
    void fail(const std::string& what) {
        if (error_.empty()) error_ = std::string("layout of ") + layout_.machineName + ": " + what;
    }

    void build();

    const Layout<R>& layout_;
    std::vector<std::unique_ptr<KxParent>> nodes_;
    std::map<std::string, KxParent*> byName_;
    std::vector<KxState* R::*> historySlots_;
    KxParent* initial_ = nullptr;
    // The record map, ordered by behaviour pointer: a sorted array, so that a level of many
    // actors looks its records up in contiguous memory.
    using Entry = std::pair<KxBehavior*, R*>;
    static bool byBehaviour(const Entry& e, const KxBehavior* b) { return e.first < b; }
    typename std::vector<Entry>::iterator find(const KxBehavior* b) {
        auto it = std::lower_bound(records_.begin(), records_.end(), b, byBehaviour);
        return (it != records_.end() && it->first == b) ? it : records_.end();
    }
    std::vector<Entry> records_;
    std::string error_;
};

template <class R>
void Machine<R>::build() {
    using namespace detail;
    auto addNode = [&](std::unique_ptr<KxParent> n, const char* name) {
        if (!name || !*name) return fail("a node without a name");
        if (!byName_.emplace(name, n.get()).second) return fail(std::string("two nodes named ") + name);
        nodes_.push_back(std::move(n));
    };
    for (const NodeRow<R>& row : layout_.nodes) {
        switch (row.kind) {
        case NodeKind::State:
        case NodeKind::Composite:
            addNode(std::make_unique<TableState<R>>(this, row), row.name);
            if (row.history) historySlots_.push_back(row.history);
            break;
        case NodeKind::EntryPort: addNode(std::make_unique<TableEntryPort<R>>(this, row), row.name); break;
        case NodeKind::ExitPort: addNode(std::make_unique<TableExitPort<R>>(this, row), row.name); break;
        case NodeKind::Choice: addNode(std::make_unique<TableChoice<R>>(this, row), row.name); break;
        }
    }
    auto composite = [&](const char* name) -> KxParent* {
        if (!name || !*name) return this;
        KxParent* p = node(name);
        if (!p || p->getNodeType() != KxNodeType::State || !static_cast<KxState*>(p)->isComposite()) {
            fail(std::string("no composite named ") + (name ? name : "(null)"));
            return nullptr;
        }
        return p;
    };
    auto withRow = [&](KxParent* n, auto fn) {
        switch (n->getNodeType()) {
        case KxNodeType::State: fn(static_cast<TableState<R>*>(n)); break;
        case KxNodeType::EntryPort: fn(static_cast<TableEntryPort<R>*>(n)); break;
        case KxNodeType::ExitPort: fn(static_cast<TableExitPort<R>*>(n)); break;
        case KxNodeType::ChoicePoint: fn(static_cast<TableChoice<R>*>(n)); break;
        default: break;
        }
    };
    for (auto& n : nodes_) {
        withRow(n.get(), [&](auto* node) {
            const NodeRow<R>& row = node->row();
            KxParent* parent = composite(row.parent);
            if (row.kind != NodeKind::State && row.kind != NodeKind::Composite && parent == this)
                fail(std::string(row.name) + " must belong to a composite");
            node->setParent(parent);
        });
    }
    for (const TransRow<R>& row : layout_.transitions) {
        KxParent* source = node(row.source);
        KxParent* target = node(row.target);
        if (!source) { fail(std::string("no source node ") + (row.source ? row.source : "(null)")); continue; }
        if (!target) { fail(std::string("no target node ") + (row.target ? row.target : "(null)")); continue; }
        const bool fromState = source->getNodeType() == KxNodeType::State;
        if (fromState && (row.triggers.count < 1 || row.triggers.count > Triggers::kMax))
            fail(std::string("a transition of ") + row.source + " needs 1 to 14 trigger codes");
        if (!fromState && row.triggers.count != 0)
            fail(std::string("the transition of ") + row.source + " is taken when passed: no trigger codes");
        if (row.kind == Internal && target != source)
            fail(std::string("an internal transition of ") + row.source + " must target its source");
        auto t = std::make_unique<TableTransition<R>>(this, row);
        t->link(source, target);
        withRow(source, [&](auto* node) { node->addTrans(t.get()); });
        nodes_.push_back(std::move(t));
    }
    for (auto& n : nodes_) {
        withRow(n.get(), [&](auto* node) {
            const NodeRow<R>& row = node->row();
            const int count = node->getNumTrans();
            if ((row.kind == NodeKind::EntryPort || row.kind == NodeKind::ExitPort) && count != 1)
                fail(std::string("port ") + row.name + " needs exactly one transition");
            if (row.kind == NodeKind::Composite && row.initial) {
                KxParent* init = this->node(row.initial);
                if (!init) fail(std::string("no initial node ") + row.initial);
                else if constexpr (requires { node->setInitial(init); }) node->setInitial(init);
            }
            if (row.kind == NodeKind::Choice && !row.choose) fail(std::string("choice point ") + row.name + " has no choose");
        });
    }
    initial_ = node(layout_.initial);
    if (!initial_) fail(std::string("no initial node ") + (layout_.initial ? layout_.initial : "(null)"));
    if (!valid()) {
        KxPlatformMessage("%s", error_.c_str());
        return;
    }
    // The relations are final now: publish them so that delivery reads plain data.
    for (auto& n : nodes_) {
        if (n->getNodeType() == KxNodeType::Transition) {
            auto* t = static_cast<TableTransition<R>*>(n.get());
            const TransRow<R>& row = t->row();
            t->PublishTable({row.triggers.codes, row.triggers.count, t->getParent(), t->getTarget(), row.kind,
                             row.guard != nullptr, row.action != nullptr});
            continue;
        }
        withRow(n.get(), [&](auto* node) {
            KxParent::Structure st;
            st.parent = node->getParent();
            st.trans = node->transitions();
            st.count = node->getNumTrans();
            st.composite = node->row().kind == NodeKind::Composite;
            st.entryCode = node->row().entry != nullptr;
            st.exitCode = node->row().exit != nullptr;
            st.codeMask = 0;
            std::vector<KxParent::Trigger>& triggers = node->triggerList();
            for (int i = 0; i < st.count; ++i) {
                const TransRow<R>& row = static_cast<TableTransition<R>*>(st.trans[i])->row();
                for (int k = 0; k < row.triggers.count; ++k) {
                    st.codeMask |= KxParent::CodeBit(row.triggers.codes[k]);
                    triggers.push_back({row.triggers.codes[k], i});
                }
            }
            st.triggers = triggers.data();
            st.triggerCount = static_cast<int>(triggers.size());
            node->PublishStructure(st);
        });
    }
    // Every parent is published now, so each state's delivery plan can be worked out.
    for (auto& n : nodes_) PlanDelivery(n.get());
}

// The singleton of machine class M in this plug-in; null until the first behaviour builds it.
template <class M>
M*& singleton() {
    static M* instance = nullptr;
    return instance;
}

template <class... Ms>
struct MachineList {};

// A plug-in's behaviour class: builds its machines on the first construction and adds the
// same machine objects, in the same order, to every behaviour object.
template <class... Ms>
class Behavior : public KxBehavior {
public:
    using Machines = MachineList<Ms...>;
    // True when every machine exists and was added.
    bool complete() const { return GetNumMachines() == static_cast<int>(sizeof...(Ms)); }

protected:
    explicit Behavior(const char* name) {
        setName(name);
        (addMachine<Ms>(), ...);
    }

private:
    template <class M>
    void addMachine() {
        M*& m = singleton<M>();
        if (!m) {
            m = new (std::nothrow) M();
            if (m && !m->valid()) {
                delete m;
                m = nullptr;
            }
        }
        if (m) add(m);
    }
};

// Destroys the machine singletons in build order when the library unloads.
template <class List>
struct Unloader;
template <class... Ms>
struct Unloader<MachineList<Ms...>> {
    ~Unloader() { (destroy<Ms>(), ...); }
    template <class M>
    static void destroy() {
        M*& m = singleton<M>();
        delete m;
        m = nullptr;
    }
};

// Creates a behaviour object; null when it cannot be allocated or its machines cannot be built.
template <class B>
KxBehavior* create() {
    B* b = new (std::nothrow) B();
    if (b && !b->complete()) {
        delete b;
        return nullptr;
    }
    return b;
}

// Exact, case-sensitive.
inline bool nameMatches(const char* asked, const char* own) { return asked && std::strcmp(asked, own) == 0; }

}  // namespace frame

// The three exports of a behaviour plug-in, and nothing else.
#define KX_BEHAVIOR_PLUGIN(BehaviorClass)                                                          \
    static frame::Unloader<BehaviorClass::Machines> kxMachineUnloader;                             \
    extern "C" __attribute__((visibility("default"))) int getNumBehaviors() { return 1; }          \
    extern "C" __attribute__((visibility("default"))) KxBehavior* getBehavior(int index) {         \
        return index == 0 ? frame::create<BehaviorClass>() : nullptr;                              \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) KxBehavior* getBehaviorByName(const char* n) { \
        return frame::nameMatches(n, BehaviorClass::kName) ? frame::create<BehaviorClass>() : nullptr; \
    }
