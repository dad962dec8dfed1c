#pragma once
// The crew scenarios' fixture: a level through the game host with the real crew plug-in,
// and a trace that stamps each line with the time of its update.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CrewMachine.h"
#include "Harness.h"
#include "TimedTrace.h"
#include "TraceText.h"
#include "host/Game.h"
#include "ni/NiProperty.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUpdate.h"
#include "statecore/Statecore.h"

namespace crew_test_support {

using testing_support::PluginDir;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

inline const std::string kData = KX_DATA_DIR;

using testing_support::TimedTrace;

inline Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline bool contains(const std::string& l, const char* part) { return l.find(part) != std::string::npos; }

// What a scenario shows: nodes entered and left, skills, camera calls and the events the
// actors send (not the timer, not the steps: those are looked at by themselves).
inline bool lifeLine(const std::string& l) {
    if (contains(l, ": enter ") || contains(l, ": exit ") || contains(l, ": skill ") || contains(l, ": camera ") ||
        contains(l, ": nobranch "))
        return true;
    return contains(l, ": send ") && !contains(l, " @56") && !contains(l, " @64");
}

inline std::string dump(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "        \"" + l + "\",\n";
    return s;
}
// A trace compared whole; on a difference the trace got is printed as it would be written.
#define EXPECT_TRACE(got, ...)                                  \
    do {                                                        \
        const Lines got_ = got;                                 \
        const Lines want_ = __VA_ARGS__;                        \
        EXPECT_EQ(got_, want_) << "trace got:\n" << dump(got_); \
    } while (0)

// A level of data/levels through the game host, with the crew plug-in and the plug-ins a
// test names.
// Every actor is announced as placed (17) after loading, as the framework does for what it
// places; events of units that are not built yet are injected at their time.
class CrewSceneBase : public ::testing::Test {
public:
    explicit CrewSceneBase(std::vector<std::string> libraries) : libraries_(std::move(libraries)) {}
    // Seconds of the run so far.
    double now() const { return game_->UpdatesDone() / 30.0; }

protected:
    void SetUp() override {
        // The platform keeps the timer's phase for the last space it updated, known by its
        // address: a new game's space made where the last one was would go on with that
        // phase. One update of a space of our own, kept until the game has made its space,
        // starts every scenario with a fresh phase.
        phaseReset_ = new KxSpace();
        KxUpdateSpace(phaseReset_, 1.0f / 30.0f);
        KxDirector::instance()->Reset();
        KxIcam::CleanUp();
        game_ = std::make_unique<host::Game>(host::GameOptions{PluginDir(), kData, 1.0f / 30.0f, 0});
        std::string error;
        for (const std::string& lib : libraries_)
            ASSERT_TRUE(game_->Plugins().LoadFile(PluginDir() + "/" + lib, error)) << error;
    }
    void TearDown() override {
        if (game_) game_->Shutdown();
        // Nothing may be sent to an actor that is gone, on any path, shutdown included.
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
        trace_.reset();
        game_.reset();
        phaseReset_ = nullptr;
        KxIcam::CleanUp();
    }
    // Loads the level and its script (when it has one) and starts the trace.
    void load(const char* level, bool script = true) {
        trace_ = std::make_unique<TimedTrace>(*game_);
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(kData + "/levels/" + level + ".lvl", error)) << error;
        if (script) {
            ASSERT_TRUE(game_->LoadScript(kData + "/levels/" + level + ".script", error)) << error;
        }
        phaseReset_ = nullptr;
    }
    KxSpace* space() { return game_->Space(); }
    KxActor* actor(const char* name) { return space()->GetActorByInstanceName(name); }
    // Runs until the time (seconds), calling at() before each update.
    void runUntil(double seconds) {
        std::string error;
        while (now() < seconds - 1e-6) {
            if (at) at(now());
            ASSERT_TRUE(game_->Step(error)) << error;
        }
    }
    // One framework event to an actor, run to completion.
    void send(KxActor* to, KxEvent* e) {
        KxEventManager::SendEvent(to, e);
        KxEventManager::Drain();
    }
    std::string state(const char* name) {
        KxBehavior* b = actor(name)->GetBehavior(0);
        KxParent* s = b ? b->GetActiveState(b->GetMachine(0)) : nullptr;
        return s ? s->getName() : "(none)";
    }
    crew::CrewRecord* record(const char* name) {
        KxBehavior* b = actor(name)->GetBehavior(0);
        return static_cast<frame::Machine<crew::CrewRecord>*>(b->GetMachine(0))->lookupRecord(b);
    }
    // A unit that no plug-in drives yet, with named nodes at heights.
    KxActor* unit(const char* type, const char* name, const NiPoint3& at, float turn = 0.0f,
                  std::initializer_list<std::pair<const char*, NiPoint3>> nodes = {}) {
        NiPointer<KxActor> u = new KxUnit(type, name);
        u->SetTranslate(at);
        u->SetRotate(NiMatrix3(5, turn));
        for (const auto& [node, where] : nodes) {
            NiNode* n = new NiNode(node);
            n->SetTranslate(where);
            u->AttachChild(n);
        }
        space()->InsertActor(u);
        return u;
    }
    Lines life() const { return trace_->Stamped(lifeLine); }
    Lines lines(const std::function<bool(const std::string&)>& keep) const { return trace_->Stamped(keep); }

    std::vector<std::string> libraries_;
    std::unique_ptr<host::Game> game_;
    std::unique_ptr<TimedTrace> trace_;
    std::function<void(double)> at;
    NiPointer<KxSpace> phaseReset_;
};

}  // namespace crew_test_support
