// Fuzzes the behaviour plug-ins with hostile event sequences. Every plug-in of the plug-in
// directory is loaded once; each input picks one, builds its actors from the project's models
// (the models whose behaviour it is, or a bare actor given the behaviour) beside a few
// actors of other models, then plays a sequence drawn from the input: events of the event
// table (common/EventCodes.h) and a few codes outside it, each in one of the platform's event
// classes with typed payloads, hostile ones included (null actors, removed actors, nodes the
// model lacks, another space, a class the code never comes in); actor removals and additions,
// Go, Reset and updates. The input ends as a run does: 23 to everyone, every actor removed,
// the behaviours destroyed. Besides the sanitizers a looping queue, a dropped event, and a
// record, behaviour or event left behind abort the run.
//
// Every 200th sequence (KX_FUZZ_UNLOAD_EVERY=N changes it; 0 never) the game also ends as
// the host ends it: a child process unloads every plug-in and tears the platform down as the
// host does at exit, so that anything a plug-in left behind that still needs its code crashes
// there. The unload happens in a child because libFuzzer keeps reading the plug-ins' coverage
// counters, which an unload would unmap.
// Some inputs run with a trace sink installed, so that the trace paths are fuzzed too; the
// rest run without one, as a play without a trace does.
//
//   build/fuzz/behaviour_fuzz -max_total_time=60 build/fuzz/behaviour_corpus
//   KX_FUZZ_PLUGIN=R4401 build/fuzz/behaviour_fuzz -runs=100000 CORPUS   # one plug-in only
//   build/fuzz/behaviour_fuzz CRASH_FILE   # replays one input (with the same KX_FUZZ_PLUGIN)
//   KX_FUZZ_UNLOAD_EVERY=1 build/fuzz/behaviour_fuzz CRASH_FILE   # replays a failed unload
//   KX_FUZZ_TRACE=1 build/fuzz/behaviour_fuzz CRASH_FILE   # every input traced: names the
//                                                          # machine of a record left behind
//
// KX_FUZZ_PLUGIN names a plug-in by its file ("R4401" or "R4401.so") or by its behaviour.
// At exit the fuzzer prints how many sequences each plug-in played:
//   behaviour_fuzz: sequences NAME COUNT
#include <fuzzer/FuzzedDataProvider.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/Game.h"
#include "host/PluginLibrary.h"
#include "ni/NiNode.h"
#include "ni/NiRefObject.h"
#include "rootcore/KxEvent.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUpdate.h"
#include "statecore/Statecore.h"

namespace {

struct Plugin {
    std::string library;    // the file's name without ".so"
    std::string behaviour;
    std::vector<std::string> types;  // models whose behaviour it is
    long sequences = 0;
};

host::Game* g_game = nullptr;  // lives for the whole process: directories, the plug-ins
std::vector<Plugin> g_plugins;
std::vector<Plugin*> g_playing;    // the plug-ins the inputs pick from: all, or the pinned one
std::vector<std::string> g_types;  // every model of the project
std::vector<int> g_codes;          // the event table
// Every so many sequences the plug-ins are unloaded (in a child): a fork costs as much as
// a couple of hundred sequences, so the count is the process's, not the input's choice.
long g_unloadEvery = 200, g_sinceUnload = 0;
bool g_traceAll = false;  // KX_FUZZ_TRACE=1: every input with the trace sink (a replay's diagnosis)

[[noreturn]] void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "behaviour_fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Counts the records the machines make and free, as the trace tells them, by machine.
class RecordCount : public KxTraceSink {
public:
    void Record(const KxTraceRecord& r) override {
        if (r.kind == KxTraceKind::RecordAdded) ++live[r.machine ? r.machine : "?"];
        else if (r.kind == KxTraceKind::RecordRemoved) --live[r.machine ? r.machine : "?"];
    }
    // The machines with records left, or empty.
    std::string Left() const {
        std::string out;
        for (const auto& [machine, n] : live)
            if (n != 0) out += " " + machine + " " + std::to_string(n);
        return out;
    }
    std::map<std::string, long> live;
};

std::vector<int> readEventTable(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::vector<int> codes;
    static const std::regex entry(R"(EventEnum\s+EV_\w+\s*=\s*(\d+)\s*;)");
    for (std::sregex_iterator it(s.begin(), s.end(), entry), end; it != end; ++it) codes.push_back(std::stoi((*it)[1]));
    return codes;
}

void printCounts() {
    for (const Plugin& p : g_plugins)
        if (p.sequences > 0) std::fprintf(stderr, "behaviour_fuzz: sequences %s %ld\n", p.library.c_str(), p.sequences);
}

void setUp() {
    const std::string data = KX_FUZZ_DATA_DIR;
    g_game = new host::Game(host::GameOptions{KX_FUZZ_PLUGIN_DIR, data, 1.0f / 30.0f, 0});
    std::string error;
    std::vector<std::string> warnings;
    if (!g_game->LoadPlugins(error, &warnings)) fault("the plug-ins do not load", error);
    std::string ignored;
    g_game->LoadSettings(ignored);
    for (const auto& lib : g_game->Plugins().Libraries())
        for (int i = 0; i < lib->NumBehaviors(); ++i)
            if (KxBehavior* b = lib->CreateBehavior(i)) {
                g_plugins.push_back({std::filesystem::path(lib->Path()).stem().string(), b->getName(), {}});
                delete b;
            }
    for (const auto& e : std::filesystem::directory_iterator(data + "/models")) {
        const std::string type = e.path().filename().string();
        const KxModel* model = KxModelLibrary::Get(type, error);
        if (!model) continue;
        g_types.push_back(type);
        for (Plugin& p : g_plugins)
            if (p.behaviour == model->behaviour) p.types.push_back(type);
    }
    g_codes = readEventTable(std::string(KX_FUZZ_SOURCE_DIR) + "/common/EventCodes.h");
    if (g_plugins.empty() || g_types.empty() || g_codes.size() < 50) fault("no plug-ins, models or event table", data);
    std::string pin = std::getenv("KX_FUZZ_PLUGIN") ? std::getenv("KX_FUZZ_PLUGIN") : "";
    if (pin.size() > 3 && pin.compare(pin.size() - 3, 3, ".so") == 0) pin.resize(pin.size() - 3);
    for (Plugin& p : g_plugins)
        if (pin.empty() || p.library == pin || p.behaviour == pin) g_playing.push_back(&p);
    if (g_playing.empty()) fault("KX_FUZZ_PLUGIN names no loaded plug-in", pin);
    if (const char* every = std::getenv("KX_FUZZ_UNLOAD_EVERY")) g_unloadEvery = std::atol(every);
    g_traceAll = std::getenv("KX_FUZZ_TRACE") && std::string(std::getenv("KX_FUZZ_TRACE")) == "1";
    std::atexit(printCounts);
}

// One input's world: a space in the scene, its actors, the actors removed so far (kept
// alive, as a stale payload would be) and a node no model has.
struct World {
    NiPointer<KxSpace> space, other;
    std::vector<NiPointer<KxActor>> removed;
    NiPointer<NiNode> stray = new NiNode("stray");
    int made = 0;

    KxActor* actorAt(FuzzedDataProvider& in) const {
        const int n = space->GetNumActors();
        if (n == 0) return nullptr;
        int it = in.ConsumeIntegralInRange(0, n - 1);
        return space->GetNextActor(nullptr, it);
    }
    // A payload actor: one of the space, a removed one, one of another space, or null.
    KxActor* payloadActor(FuzzedDataProvider& in) const {
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: return nullptr;
        case 1: return removed.empty() ? nullptr : removed[in.ConsumeIntegralInRange<std::size_t>(0, removed.size() - 1)].get();
        case 2: {
            int it = 0;
            return other->GetNextActor(nullptr, it);
        }
        default: return actorAt(in);
        }
    }
    // A payload node: one of an actor's nodes, a node no model has, or null.
    NiAVObject* payloadNode(FuzzedDataProvider& in, KxActor* owner) const {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: return nullptr;
        case 1: return stray;
        default: {
            if (!owner || owner->GetArrayCount() == 0) return owner;
            NiAVObject* n = owner->GetAt(in.ConsumeIntegralInRange<unsigned>(0, owner->GetArrayCount() - 1));
            return n ? n : owner;
        }
        }
    }

    void add(const Plugin& p, FuzzedDataProvider& in) {
        const std::string name = "fuzz" + std::to_string(made++);
        if (!p.types.empty()) {
            space->AddActor(p.types[in.ConsumeIntegralInRange<std::size_t>(0, p.types.size() - 1)].c_str(), name.c_str());
            return;
        }
        KxBehavior* b = g_game->Plugins().CreateBehavior(p.behaviour.c_str());
        if (!b) return;
        NiPointer<KxActor> a = new KxActor("FUZZ", name.c_str());
        a->AddBehavior(b);
        space->InsertActor(a);
    }
};

// A sequence's length: long enough to reach a machine's deeper states, short enough that a
// campaign plays each plug-in 10^5 times in reasonable time.
constexpr int kSteps = 48;

void drain() {
    if (!KxEventManager::Drain()) fault("the event queue looped", KxEventManager::OverflowMessage());
}

KxEvent* makeEvent(World& w, FuzzedDataProvider& in) {
    int code = g_codes[in.ConsumeIntegralInRange<std::size_t>(0, g_codes.size() - 1)];
    if (in.ConsumeIntegralInRange(0, 15) == 0) code = in.ConsumeIntegralInRange(-2, 70000);
    KxActor* actor = w.payloadActor(in);
    const NiPoint3 point(in.ConsumeFloatingPointInRange(-1000.0f, 1000.0f), in.ConsumeFloatingPointInRange(-1000.0f, 1000.0f),
                         in.ConsumeFloatingPointInRange(-1000.0f, 1000.0f));
    switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0: return new KxEvent(code);
    case 1: return new KxActorEvent(actor, code);
    case 2: return new KxActorNoticeEvent(actor, code);
    case 3: return new KxHitEvent(actor, point, w.payloadNode(in, actor), code);
    case 4: return new KxLogicalEvent(actor, in.ConsumeBool(), code);
    case 5: {
        const std::string element = in.ConsumeRandomLengthString(16), state = in.ConsumeRandomLengthString(16);
        return new KxButtonEvent(code, in.ConsumeProbability<float>(), in.ConsumeProbability<float>(), element.c_str(),
                                 state.c_str());
    }
    case 6: return new KxKeyEvent(code, in.ConsumeIntegralInRange(0, 255));
    case 7: {
        const std::string name = in.ConsumeRandomLengthString(24);
        return new KxAttributeEvent(name.c_str());
    }
    default: return new KxContactEvent(code, actor, w.payloadNode(in, actor), point, NiPoint3(0.0f, 0.0f, 1.0f));
    }
}

// The end of the game, in a child: the host's teardown unloads every plug-in, then what
// is left in the scene goes; an object a plug-in made that outlived its library crashes
// there. The child's status is the parent's verdict.
void unloadInChild() {
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return;  // no child to be had: this input keeps its plug-ins
    if (pid == 0) {
        delete g_game;
        NiNode* root = KxDirector::instance()->GetSceneRoot();
        for (unsigned i = 0; i < root->GetArrayCount(); ++i) root->DetachChild(root->GetAt(i));
        KxEventManager::Drain();
        KxEventManager::Clear();
        std::fflush(stderr);
        _exit(0);  // neither libFuzzer's exit handlers nor a second leak check
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fault("unloading the plug-ins after this input failed (replay it with KX_FUZZ_UNLOAD_EVERY=1)",
              WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "status " + std::to_string(WEXITSTATUS(status)));
}

void play(Plugin& p, FuzzedDataProvider& in) {
    World w;
    w.space = new KxSpace();
    w.space->SetName(in.ConsumeBool() ? "MainSpace" : "Other");
    w.other = new KxSpace();
    w.other->SetName("Elsewhere");
    NiNode* root = KxDirector::instance()->GetSceneRoot();
    root->AttachChild(w.space);
    root->AttachChild(w.other);
    for (int i = in.ConsumeIntegralInRange(1, 3); i > 0; --i) w.add(p, in);
    for (int i = in.ConsumeIntegralInRange(0, 2); i > 0; --i)
        w.space->AddActor(g_types[in.ConsumeIntegralInRange<std::size_t>(0, g_types.size() - 1)].c_str(), nullptr);
    w.other->AddActor(g_types[in.ConsumeIntegralInRange<std::size_t>(0, g_types.size() - 1)].c_str(), "elsewhere");
    drain();
    for (int step = 0; step < kSteps && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 11)) {
        case 0: case 1: case 2: case 3: case 4: {
            KxEvent* e = makeEvent(w, in);
            switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: KxEventManager::SendEvent(nullptr, e); break;
            case 1: w.space->SendEvent(e); break;
            case 2: w.other->SendEvent(e); break;  // for the actors of another space
            default:
                if (KxActor* a = w.actorAt(in)) KxEventManager::SendEvent(a, e);
                else KxEventManager::SendEvent(nullptr, e);
            }
            break;
        }
        case 5: case 6: KxUpdateSpaces({w.space, w.other}, 1.0f / 30.0f); break;
        case 7: KxEventManager::SendEvent(nullptr, new KxEvent(43)); break;  // Go
        case 8: KxEventManager::SendEvent(nullptr, new KxEvent(59)); break;  // Reset
        case 9:
            if (KxActor* a = w.actorAt(in)) {
                w.removed.emplace_back(a);
                w.space->DelActor(a);
            }
            break;
        case 10: w.add(p, in); break;
        default:
            if (in.ConsumeBool()) w.space->running = !w.space->running;
            else w.space->holdFlag = !w.space->holdFlag;
        }
        drain();
    }
    // The end of a run, as the host ends one: the behaviours end, every actor of every space
    // in the scene leaves (a space a plug-in made too), the spaces leave the scene.
    KxEventManager::SendEvent(nullptr, new KxEvent(23));
    drain();
    std::vector<NiPointer<KxSpace>> spaces;
    for (unsigned i = 0; i < root->GetArrayCount(); ++i)
        if (KxSpace* s = NiDynamicCast<KxSpace>(root->GetAt(i))) spaces.emplace_back(s);
    for (KxSpace* s : spaces) {
        while (s->GetNumActors() > 0) {
            int it = 0;
            s->DelActor(s->GetNextActor(nullptr, it));
            drain();
        }
        root->DetachChild(s);
    }
    w.removed.clear();
    KxActorManager::ReleaseHeld();
    KxActorManager::RemoveAllBehaviors();
    drain();
    KxEventManager::Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Plugin& p = *g_playing[in.ConsumeIntegralInRange<std::size_t>(0, g_playing.size() - 1)];
    const bool traced = in.ConsumeIntegralInRange(0, 7) == 0 || g_traceAll;
    KxEventManager::ResetCounts();
    const long records = KxHFSM::LiveRecordCount(), behaviours = KxBehavior::LiveCount(), events = KxEvent::LiveCount();
    RecordCount traceCount;
    KxTraceSink* previous = traced ? kxtrace::SetSink(&traceCount) : nullptr;
    play(p, in);
    if (traced) kxtrace::SetSink(previous);
    ++p.sequences;
    if (KxEventManager::DroppedCount() != 0)
        fault("events were dropped", std::to_string(KxEventManager::DroppedCount()));
    if (KxHFSM::LiveRecordCount() != records || !traceCount.Left().empty())
        fault("records were left behind", std::to_string(KxHFSM::LiveRecordCount() - records) +
                                              (traced ? " (by machine:" + traceCount.Left() + ")" : " (KX_FUZZ_TRACE=1 names the machines)"));
    if (KxBehavior::LiveCount() != behaviours)
        fault("behaviours were left behind", std::to_string(KxBehavior::LiveCount() - behaviours));
    if (KxEvent::LiveCount() != events) fault("events were left behind", std::to_string(KxEvent::LiveCount() - events));
    if (g_unloadEvery > 0 && ++g_sinceUnload >= g_unloadEvery) {
        g_sinceUnload = 0;
        unloadInChild();
    }
    return 0;
}
