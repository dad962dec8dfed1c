#pragma once
// The game flow's fixture, with its code linked in: the game-flow actor in a host game whose
// level directory is the test's own, a listening behaviour for the test levels' units, and
// the road of a load from the request until play again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "Harness.h"
#include "TraceText.h"
#include "flow/GameFlow.h"
#include "flow/CameraStations.h"
#include "flow/GameFlowBehavior.h"
#include "flow/GameFlowNodes.h"
#include "flow/InputMachine.h"
#include "flow/Progress.h"
#include "flow/SharedOps.h"
#include "flow/RunSnapshot.h"
#include "flow/SpaceLoading.h"
#include "frame/Frame.h"
#include "host/Game.h"
#include "interface/ControlPanel.h"
#include "ni/NiLight.h"
#include "ni/NiProperty.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxUtil.h"
#include "stagecore/Localize.h"
#include "statecore/Statecore.h"


namespace gameflow_test_support {

namespace fs = std::filesystem;
using namespace gameflow;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

inline const std::string kData = KX_DATA_DIR;
inline frame::Unloader<GameFlowBehavior::Machines> g_unloader;
inline constexpr float kDt = 1.0f / 30.0f;

// ---------------------------------------------------------------- a listening behaviour

// What the units of the test levels heard: "<actor> hears <attribute>" for every 25, and,
// for the witness in the start level only, "gone <actor>" for every 24.
inline Lines g_heard;
struct ListenRecord {
    int unused = 0;
};
inline void hear(ListenRecord&, KxBehavior* b) {
    const std::string self = b->getActor()->GetInstanceName();
    if (auto* a = KxEventCast<KxAttributeEvent>(b->getEvent())) g_heard.push_back(self + " hears " + a->GetAttributeName());
    if (auto* g = KxEventCast<KxActorNoticeEvent>(b->getEvent()); g && self == "witness" && g->GetActor())
        g_heard.push_back(std::string("gone ") + g->GetActor()->GetInstanceName());
}
// Polls each listener got.
inline std::map<std::string, int> g_polls;
inline bool countPoll(ListenRecord&, KxBehavior* b, int) {
    ++g_polls[b->getActor()->GetInstanceName()];
    return false;
}
using ListenRow = frame::Rows<ListenRecord>;
inline const frame::Layout<ListenRecord> kListenLayout{
    "ListenMachine",
    "Listening",
    {ListenRow::state("Listening", frame::Top)},
    {{"Listening", {25, 24}, nullptr, hear, "Listening", frame::Internal},
     {"Listening", {0}, countPoll, nullptr, "Listening", frame::Internal}},
};
class ListenMachine final : public frame::Machine<ListenRecord> {
public:
    ListenMachine() : Machine(kListenLayout) {}
};
class ListenBehavior final : public frame::Behavior<ListenMachine> {
public:
    ListenBehavior() : Behavior("listener") {}
};
inline frame::Unloader<ListenBehavior::Machines> g_listenUnloader;

inline KxBehavior* makeBehaviour(const char* name, void* plugins) {
    if (std::strcmp(name, "listener") == 0) return frame::create<ListenBehavior>();
    return static_cast<host::PluginSet*>(plugins)->CreateBehavior(name);
}

class GameFlowScene : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxspace");
        fs::create_directories(dir_ / "levels");
        KxInfo::Clear(ConfigState);
        KxInfo::Clear(GameState);
        Localize::Clear();
        std::string error;
        ASSERT_TRUE(KxInfo::Load(ConfigState, kData + "/config/ConfigState.txt", error)) << error;
        KxInfo::SetFile(GameState, (dir_ / "GameState.txt").string());
        g_heard.clear();
        g_polls.clear();
    }
    void TearDown() override {
        if (flow_) {
            KxEventManager::SendEvent(flow_, new KxEvent(23));
            KxEventManager::Drain();
        }
        game_.reset();
        flow_ = nullptr;
        KxDirector::instance()->Reset();
        KxInfo::Clear(ConfigState);
        KxInfo::Clear(GameState);
        KxInfo::SetFile(GameState, "");
        Localize::Clear();
        fs::remove_all(dir_);
    }
    void level(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / "levels" / (name + ".lvl")) << text;
    }
    // The start level (the game-flow actor and a witness of every removal) in a host game
    // whose level directory is this test's and whose clock starts at clockStart.
    void start(long long clockStart = kxcrt::kDefaultClockStart) {
        host::GameOptions options{"", kData, kDt, 0};
        options.clockStart = clockStart;
        game_ = std::make_unique<host::Game>(options);
        std::string error;
        ASSERT_TRUE(game_->Plugins().LoadFile(testing_support::TestPluginDir() + "/idle.so", error)) << error;
        KxSpace::SetBehaviorFactory(makeBehaviour, &game_->Plugins());
        KxSpace::SetLevelDirectory((dir_ / "levels").string());
        level("start", "space Start\nactor TESTENV ground -\nend\nactor TESTIDLE witness listener\nend\n");
        ASSERT_TRUE(game_->LoadLevel((dir_ / "levels" / "start.lvl").string(), error)) << error;
        flow_ = new KxActor("TESTIDLE", "flow");
        flow_->AddBehavior(new GameFlowBehavior());
        game_->Space()->InsertActor(flow_);
        KxEventManager::Drain();
        ASSERT_TRUE(currentSpace);
    }
    void step(int n = 1) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    GameFlowRecord& record() { return *frame::singleton<GameFlowMachine>()->lookupRecord(flow_->GetBehavior(0)); }
    const char* flowState() const {
        KxBehavior* b = flow_->GetBehavior(0);
        return b->GetActiveState(b->GetMachine(2))->getName();
    }
    // The road of a load: the puzzle loading state, from the request until play again.
    // Answers the updates it took; fails the test after limit.
    int loadThroughTheRoad(int code, int limit = 200) {
        KxEventManager::SendEvent(flow_, new KxEvent(code));
        KxEventManager::Drain();
        EXPECT_STREQ(flowState(), "PuzzleLoadingState");
        for (int i = 1; i <= limit; ++i) {
            step();
            if (std::strcmp(flowState(), "PuzzleLoadingState") != 0) return i;
        }
        ADD_FAILURE() << "the load did not end";
        return limit;
    }
    // The first load: the load request with "AutoLoadPuzzle" naming the space.
    int loadFirst(const char* name) {
        KxInfo::Set(ConfigState, "AutoLoadPuzzle", name);
        return loadThroughTheRoad(18);
    }
    // A load as the reload command makes it, to the portal record's target.
    int loadNext(const char* name) {
        portalRecord.targetSpace = name;
        return loadThroughTheRoad(50105);
    }
    // A staged load run directly, each step drained.
    void loadDirectly(const char* name) {
        ASSERT_TRUE(ReadSpacePuzInfo(name));
        for (int i = 0; i < 100 && !LoadSpace(); ++i) KxEventManager::Drain();
        LoadSpaceMisc();
        KxEventManager::Drain();
    }
    std::vector<std::string> actorNames() const {
        std::vector<std::string> out;
        int it = 0;
        while (KxActor* a = currentSpace->GetNextActor(nullptr, it)) out.emplace_back(a->GetInstanceName());
        return out;
    }
    KxActor* actor(const char* name) const { return currentSpace->GetActorByInstanceName(name); }
    Lines heard(const std::string& prefix) const {
        Lines out;
        for (const std::string& h : g_heard)
            if (h.rfind(prefix, 0) == 0) out.push_back(h);
        return out;
    }

    void go() {
        KxEventManager::SendEvent(flow_, new KxEvent(50000));
        KxEventManager::Drain();
    }
    KxBehavior* behaviour() const { return flow_->GetBehavior(0); }

    fs::path dir_;
    std::unique_ptr<host::Game> game_;
    NiPointer<KxActor> flow_;
};

}  // namespace gameflow_test_support
