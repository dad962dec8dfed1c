// Space loading, the run snapshot and the default lights, with the game flow's code linked
// in, on the game-flow actor of a host game: a space loads in its stages behind the loading
// screen, its actors are prepared and hear their attributes, the old space's actors end, the
// solved layout plays back, the portal door leads on, Stop's poll puts every unit back, and
// bad levels are reported and survived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "Harness.h"
#include "TraceText.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowBehavior.h"
#include "flow/RunSnapshot.h"
#include "flow/SpaceLoading.h"
#include "frame/Frame.h"
#include "host/Game.h"
#include "interface/ControlPanel.h"
#include "ni/NiLight.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxUtil.h"
#include "stagecore/Localize.h"
#include "statecore/Statecore.h"

namespace fs = std::filesystem;
using namespace gameflow;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;
frame::Unloader<GameFlowBehavior::Machines> g_unloader;
constexpr float kDt = 1.0f / 30.0f;

// ---------------------------------------------------------------- a listening behaviour

// What the units of the test levels heard: "<actor> hears <attribute>" for every 25, and,
// for the witness in the start level only, "gone <actor>" for every 24.
Lines g_heard;
struct ListenRecord {
    int unused = 0;
};
void hear(ListenRecord&, KxBehavior* b) {
    const std::string self = b->getActor()->GetInstanceName();
    if (auto* a = KxEventCast<KxAttributeEvent>(b->getEvent())) g_heard.push_back(self + " hears " + a->GetAttributeName());
    if (auto* g = KxEventCast<KxActorNoticeEvent>(b->getEvent()); g && self == "witness" && g->GetActor())
        g_heard.push_back(std::string("gone ") + g->GetActor()->GetInstanceName());
}
// Polls each listener got.
std::map<std::string, int> g_polls;
bool countPoll(ListenRecord&, KxBehavior* b, int) {
    ++g_polls[b->getActor()->GetInstanceName()];
    return false;
}
using ListenRow = frame::Rows<ListenRecord>;
const frame::Layout<ListenRecord> kListenLayout{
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
frame::Unloader<ListenBehavior::Machines> g_listenUnloader;

KxBehavior* makeBehaviour(const char* name, void* plugins) {
    if (std::strcmp(name, "listener") == 0) return frame::create<ListenBehavior>();
    return static_cast<host::PluginSet*>(plugins)->CreateBehavior(name);
}

// ---------------------------------------------------------------- the levels

// The workshop: a floor, a shelf with a box on its seat, a belt between them, a crew member
// and the door to the yard; every unit listens.
const char* kWorkshop =
    "space MainSpace\n"
    "option Training 0\n"
    "actor TESTENV floor -\nend\n"
    "actor TESTUNIT shelf listener\n  at 10 0 0\n  attr Kind s shelf\n  attr Size i 2\nend\n"
    "actor TESTUNIT box listener\n  at 0 0 5\n  attr Weight i 3\n  carrier shelf seat\nend\n"
    "actor CN6901 belt1 listener\n  attr Actor1 s shelf\n  attr Actor2 s box\nend\n"
    "actor R4411 crew1 listener\n  at 50 0 0\nend\n"
    "actor TESTUNIT door listener\n  at 0 -150 0\n  attr Tagname s door\n  attr UI_Select s Portal_gf_yard\nend\n";
const char* kYard =
    "space MainSpace\n"
    "actor TESTUNIT crate1 listener\n  at 20 0 0\n  attr Weight i 5\nend\n"
    "actor TESTUNIT crate2 listener\nend\n";

class SpaceLoad : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kxspace-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "levels");
        KxInfo::Clear(ConfigState);
        KxInfo::Clear(GameState);
        Localize::Clear();
        std::string error;
        ASSERT_TRUE(KxInfo::Load(ConfigState, kData + "/config/ConfigState.txt", error)) << error;
        KxInfo::SetFile(GameState, (dir_ / "GameState.txt").string());
        level("gf_workshop", kWorkshop);
        level("gf_yard", kYard);
        level("gf_empty", "space MainSpace\n");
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
    // whose level directory is this test's.
    void start() {
        game_ = std::make_unique<host::Game>(host::GameOptions{"", kData, kDt, 0});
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

    fs::path dir_;
    std::unique_ptr<host::Game> game_;
    NiPointer<KxActor> flow_;
};

// ---------------------------------------------------------------- the staged load

TEST_F(SpaceLoad, ASpaceLoadsOneRecordPerUpdateBehindTheLoadingScreen) {
    start();
    TraceText trace({.guards = false});
    KxInfo::Set(ConfigState, "AutoLoadPuzzle", "gf_workshop");
    KxEventManager::SendEvent(flow_, new KxEvent(18));
    KxEventManager::Drain();
    ASSERT_STREQ(flowState(), "PuzzleLoadingState");
    // The wait, the fade-out and the stages run until the layout is read.
    for (int updates = 0; spaceLoadStep != kLayoutRead && updates < 200; ++updates) step();
    ASSERT_EQ(spaceLoadStep, kLayoutRead);
    EXPECT_TRUE(messageWindow->shown) << "the loading screen is up";
    // One update empties the space and holds it; then each update brings in one record.
    step();
    EXPECT_EQ(spaceLoadStep, 0);
    EXPECT_TRUE(currentSpace->holdFlag);
    EXPECT_TRUE(currentSpace->GetAppCulled());
    EXPECT_EQ(currentSpace->GetNumActors(), 0);
    for (int records = 1; records <= 6; ++records) {
        step();
        ASSERT_EQ(currentSpace->GetNumActors(), records);
        int it = records - 1;
        KxActor* latest = currentSpace->GetNextActor(nullptr, it);
        EXPECT_TRUE(latest->GetAppCulled()) << latest->GetInstanceName() << " waits hidden";
        EXPECT_EQ(snapshotOf(latest), nullptr) << "prepared only at the end";
    }
    EXPECT_EQ(g_polls["shelf"], 0) << "the held space stands still";
    EXPECT_TRUE(g_heard.empty()) << "nothing is told before the end";
    step();  // the solved layout's step: not a mission, nothing read
    EXPECT_EQ(spaceLoadStep, 7);
    step();  // the end: shown, prepared, told; then play
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_FALSE(currentSpace->holdFlag);
    EXPECT_FALSE(currentSpace->GetAppCulled());
    EXPECT_FALSE(messageWindow->shown);
    EXPECT_TRUE(controlPanel->isShown());
    for (const std::string& name : actorNames()) {
        EXPECT_FALSE(actor(name.c_str())->GetAppCulled()) << name;
        EXPECT_TRUE(snapshotOf(actor(name.c_str()))) << name;
    }
    EXPECT_EQ(actorNames(), (std::vector<std::string>{"floor", "shelf", "box", "belt1", "crew1", "door"}));
    EXPECT_EQ(crewTypeList, std::vector<std::string>{"R4411"});
    EXPECT_EQ(currentSpaceName, "GF_WORKSHOP");
    EXPECT_TRUE(currentSpace->IsOption("Training"));

    // The trace of the road: what the screen did, in order.
    const Lines expected{
        "enter PuzzleLoadingState",
        "director fadeout screen 2 0 0 0",
        "director faded screen",
        "director background view 0 0 0",
        "ui text MessageText \"[color 1 1 0][color 1 1 1]GF_WORKSHOP\"",
        "director fadein screen 0.0199999996 0 0 0",
        "director faded screen",
        "exit PuzzleLoadingState",
        "send * @94",
        "director viewport view 0 1 1 0.191666663",
        "enter PlayIdleState",
    };
    Lines got;
    for (const std::string& l : trace.Lines())
        if (l == "enter PuzzleLoadingState" || l == "exit PuzzleLoadingState" || l == "enter PlayIdleState" ||
            l == "send * @94" || l.rfind("director", 0) == 0 || l.rfind("ui text MessageText", 0) == 0)
            got.push_back(l);
    EXPECT_EQ(got, expected);
}

// The game's own space runs in the host's update beside the start level: its actors are
// polled, the clock and the timer advance once per update, and a held space stands still.
TEST_F(SpaceLoad, TheGamesSpaceRunsInTheHostsUpdateAndStandsStillWhileHeld) {
    start();
    loadFirst("gf_yard");
    g_polls.clear();
    TraceText trace({.guards = false});
    const float clock = KxDirector::instance()->clock;
    step(30);
    EXPECT_NEAR(KxDirector::instance()->clock - clock, 1.0f, 1e-4f);
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "send * @56"), 10);
    EXPECT_EQ(g_polls["crate1"], 30);
    EXPECT_EQ(g_polls["witness"], 30);
    currentSpace->holdFlag = true;
    const float elapsed = currentSpace->elapsedTime;
    step(5);
    EXPECT_EQ(g_polls["crate1"], 30);
    EXPECT_EQ(g_polls["witness"], 35);
    EXPECT_EQ(currentSpace->elapsedTime, elapsed);
    currentSpace->holdFlag = false;
    step();
    EXPECT_EQ(g_polls["crate1"], 31);
}

// Every actor hears each of its attributes exactly once when the load ends.
TEST_F(SpaceLoad, EveryActorOfALoadHearsEachOfItsAttributesOnce) {
    start();
    loadFirst("gf_workshop");
    EXPECT_EQ(heard("shelf "), (Lines{"shelf hears Kind", "shelf hears Size"}));
    EXPECT_EQ(heard("box "), (Lines{"box hears Weight"}));
    EXPECT_EQ(heard("belt1 "), (Lines{"belt1 hears Actor1", "belt1 hears Actor2"}));
    EXPECT_EQ(heard("door "), (Lines{"door hears Tagname", "door hears UI_Select"}));
    EXPECT_TRUE(heard("crew1 ").empty());
    step(10);
    EXPECT_EQ(g_heard.size(), 7u) << "and nothing more afterwards";
}

// The record of a prepared actor: its own box (not what hangs on it) and a clean pose.
TEST_F(SpaceLoad, APreparedActorCarriesItsOwnBoxAndAnEmptyPose) {
    start();
    loadFirst("gf_workshop");
    const ActorSnapshotData* shelf = snapshotOf(actor("shelf"));
    ASSERT_TRUE(shelf);
    EXPECT_EQ(shelf->stats.boundMin, NiPoint3(-10, -10, 0));
    EXPECT_EQ(shelf->stats.boundMax, NiPoint3(10, 10, 20)) << "the box on its seat is not its own";
    EXPECT_EQ(shelf->stats.volumes, 1);
    EXPECT_EQ(shelf->stats.actors, 2);
    EXPECT_EQ(shelf->stats.nodes, 16);
    EXPECT_FALSE(shelf->atSolutionPose);
    EXPECT_EQ(shelf->carrierActor, 0u);
    EXPECT_EQ(shelf->carrierNode, nullptr);
    EXPECT_FALSE(shelf->nestedSelected);
    EXPECT_EQ(shelf->selectionBox.get(), nullptr);
    EXPECT_TRUE(snapshotOf(actor("belt1"))) << "connections too";

    // A nameless actor gets a name; a second preparation keeps the record it has.
    NiPointer<KxActor> nameless = new KxActor("TESTUNIT", "");
    nameless->SetName(nullptr);
    prepareActor(nameless, currentSpace);
    EXPECT_EQ(std::string(nameless->GetName()).rfind("Actor", 0), 0u);
    ActorSnapshotData* first = snapshotOf(nameless);
    prepareActor(nameless, currentSpace);
    EXPECT_EQ(snapshotOf(nameless), first);
    EXPECT_EQ(nameless->GetExtraDataCount(), 1u);
}

TEST_F(SpaceLoad, ALayoutWithoutActorsTakesThreeSteps) {
    start();
    ASSERT_TRUE(ReadSpacePuzInfo("gf_empty"));
    EXPECT_FALSE(LoadSpace());  // the unload
    EXPECT_FALSE(LoadSpace());  // the solved layout
    EXPECT_TRUE(LoadSpace());   // the end
    EXPECT_TRUE(LoadSpace()) << "the last step repeats";
}

// The old space's actors leave one by one (24 for each), the held ones end once the new
// layout is in, the next space loads in the same run, and at the end of it all nothing the
// loads made is left.
TEST_F(SpaceLoad, TheOldSpaceEndsAndTheNextLoadsInTheSameRunLeavingNothing) {
    start();
    // A space keeps its collision and dynamics caches from its first updates with actors on;
    // the counts are taken once they exist.
    loadFirst("gf_yard");
    loadNext("gf_empty");
    const long objects = NiRefObject::LiveCount(), events = KxEvent::LiveCount();
    const long records = KxHFSM::LiveRecordCount(), behaviours = KxBehavior::LiveCount();
    loadNext("gf_workshop");
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours + 5) << "the five listening actors";
    ASSERT_TRUE(FindPortalDoor(currentSpace));
    EXPECT_EQ(portalRecord.targetSpace, "gf_yard");

    g_heard.clear();
    TraceText trace({.guards = false});
    KxEventManager::SendEvent(flow_, new KxEvent(50105));
    KxEventManager::Drain();
    for (int i = 0; i < 300 && spaceLoadStep != 0; ++i) step();
    ASSERT_EQ(spaceLoadStep, 0);
    // The unload: every actor announced, the connection gone, the others held for reuse.
    EXPECT_EQ(heard("gone "), (Lines{"gone floor", "gone shelf", "gone box", "gone belt1", "gone crew1", "gone door"}));
    EXPECT_EQ(reusableActors.size(), 5u);
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours + 4) << "the belt ended with its last reference";
    for (int i = 0; i < 100 && std::strcmp(flowState(), "PuzzleLoadingState") == 0; ++i) step();
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_TRUE(reusableActors.empty());
    EXPECT_EQ(actorNames(), (std::vector<std::string>{"crate1", "crate2"}));
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours + 2) << "the held ones ended";
    EXPECT_TRUE(crewTypeList.empty());
    Lines flight;
    for (const std::string& l : trace.Lines())
        if (l.rfind("director camera", 0) == 0 || l.rfind("director align", 0) == 0) flight.push_back(l);
    EXPECT_EQ(flight, (Lines{"director align camera 0 -150 10 3"})) << "the camera flew to the door";

    loadNext("gf_empty");
    EXPECT_EQ(currentSpace->GetNumActors(), 0);
    EXPECT_EQ(NiRefObject::LiveCount(), objects);
    EXPECT_EQ(KxEvent::LiveCount(), events);
    EXPECT_EQ(KxHFSM::LiveRecordCount(), records);
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours);
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

// ---------------------------------------------------------------- solution playback

TEST_F(SpaceLoad, AMissionPlaysItsSolvedLayoutBackInTwoSteps) {
    level("M1010", "space MainSpace\nactor TESTUNIT lever listener\n  at 0 0 0\n  attr Tilt i 0\nend\n");
    level("M1010_SOLVED",
          "space MainSpace\nactor TESTUNIT lever listener\n  at 30 0 0\n  attr Tilt i 1\nend\n"
          "actor TESTUNIT spring listener\n  at 0 40 0\nend\n");
    start();
    loadFirst("M1010");
    ASSERT_EQ(solvedPuzInfo.actors.size(), 2u);
    EXPECT_EQ(actor("lever")->GetTranslate(), NiPoint3(0, 0, 0));

    g_heard.clear();
    TraceText trace({.guards = false});
    loadSolutionStep(flow_);
    EXPECT_EQ(stagedLoadState, 1);
    EXPECT_EQ(currentSpace->GetNumActors(), 0) << "the old actors are out";
    EXPECT_EQ(reusableActors.size(), 1u);
    step();  // the input machine's poll takes the second step
    EXPECT_EQ(stagedLoadState, 2);
    EXPECT_TRUE(reusableActors.empty());
    EXPECT_EQ(actorNames(), (std::vector<std::string>{"lever", "spring"}));
    EXPECT_EQ(actor("lever")->GetTranslate(), NiPoint3(30, 0, 0));
    for (const char* name : {"lever", "spring"}) {
        ASSERT_TRUE(snapshotOf(actor(name))) << name;
        EXPECT_TRUE(snapshotOf(actor(name))->atSolutionPose) << name;
    }
    EXPECT_EQ(heard("lever "), (Lines{"lever hears Tilt"}));
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "send * @94"), 1);
    loadSolutionStep(flow_);
    EXPECT_EQ(stagedLoadState, 2) << "played back: nothing more";
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

TEST_F(SpaceLoad, OnlyAMissionCodeReadsASolvedLayout) {
    struct Case {
        const char* name;
        bool reads;
    };
    const Case cases[] = {{"M2040", true}, {"M204", false}, {"X2040", false}, {"M20a0", false}, {"M2040x", false}};
    start();
    for (const Case& c : cases) {
        level(c.name, "space MainSpace\n");
        level(std::string(ToUpper(c.name)) + "_SOLVED", "space MainSpace\nactor TESTUNIT ghost -\nend\n");
        loadDirectly(c.name);
        EXPECT_EQ(solvedPuzInfo.actors.size(), c.reads ? 1u : 0u) << c.name;
        loadSolutionStep(flow_);
        EXPECT_EQ(stagedLoadState, c.reads ? 1 : 0) << c.name;
        stagedLoadState = 0;
    }
}

TEST_F(SpaceLoad, ABrokenSolvedLayoutIsReportedAndLeavesNoPlayback) {
    level("M1020", "space MainSpace\nactor TESTUNIT lever -\nend\n");
    level("M1020_SOLVED", "space MainSpace\nactor TESTUNIT lever -\n  at 1 2\nend\n");
    start();
    TraceText trace({.guards = false});
    loadDirectly("M1020");
    EXPECT_TRUE(solvedPuzInfo.actors.empty());
    const Lines& lines = trace.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("M1020_SOLVED.lvl:3: at X Y Z") != std::string::npos;
    }));
    loadSolutionStep(flow_);
    EXPECT_EQ(stagedLoadState, 0);
}

// ---------------------------------------------------------------- the portal and the next unit

TEST_F(SpaceLoad, ThePortalDoorNamesTheNextSpaceOnlyWhenItReadsAsOne) {
    struct Case {
        const char* tag;
        const char* select;
        bool found;
        const char* target;
    };
    const Case cases[] = {
        {"door", "Portal_gf_yard", true, "gf_yard"}, {"door", "Portal M2040", true, "M2040"},
        {"door", "Portal_", true, ""},               {"door", "Portal", true, ""},
        {"door", "Port", false, ""},                 {"door", "portal_gf_yard", false, ""},
        {"Door", "Portal_gf_yard", false, ""},       {nullptr, "Portal_gf_yard", false, ""},
        {"door", nullptr, false, ""},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag ? c.tag : "-") + " " + (c.select ? c.select : "-"));
        std::string door = "space MainSpace\nactor TESTUNIT exit -\n  at 5 6 0\n";
        if (c.tag) door += std::string("  attr Tagname s ") + c.tag + "\n";
        if (c.select) door += std::string("  attr UI_Select s \"") + c.select + "\"\n";
        level("gf_door", door + "end\n");
        loadDirectly("gf_door");
        portalRecord = PortalRecord();
        portalRecord.targetSpace = "untouched";
        EXPECT_EQ(FindPortalDoor(currentSpace), c.found);
        EXPECT_EQ(portalRecord.targetSpace, c.found ? c.target : "untouched");
        EXPECT_EQ(portalRecord.portalExitPending, c.found);
        if (c.found) {
            EXPECT_EQ(portalRecord.doorPosition, NiPoint3(5, 6, 10));
        }
    }
}

TEST_F(SpaceLoad, NextUnitWalksTheEnvironmentAndTheUnitsBothWays) {
    start();
    level("gf_units", "space MainSpace\nactor TESTENV floor -\nend\nactor TESTUNIT a -\nend\nactor TESTUNIT b -\nend\n");
    loadDirectly("gf_units");
    KxActor *floor = actor("floor"), *a = actor("a"), *b = actor("b");
    struct Case {
        KxActor* selected;
        bool forward;
        KxActor* next;
    };
    const Case cases[] = {{nullptr, true, floor}, {floor, true, a}, {b, true, floor},  {nullptr, false, b},
                          {floor, false, b},      {a, false, floor}, {flow_, true, floor}};
    for (const Case& c : cases) {
        selectedActor = c.selected;
        EXPECT_EQ(NextUnit(c.forward, currentSpace), c.next);
    }
    level("gf_floor", "space MainSpace\nactor TESTENV floor -\nend\n");
    loadDirectly("gf_floor");
    selectedActor = actor("floor");
    EXPECT_EQ(NextUnit(true, currentSpace), actor("floor"));
    EXPECT_EQ(NextUnit(false, currentSpace), actor("floor"));
    selectedActor = nullptr;
    loadDirectly("gf_empty");
    EXPECT_EQ(NextUnit(true, currentSpace), nullptr);
}

// ---------------------------------------------------------------- the run snapshot

// Go records every unit's pose and carrier; the run moves, turns, drops and hangs units; the
// first poll after Stop puts each back on the node it hung on and has it hear its attributes.
TEST_F(SpaceLoad, TheFirstPollAfterStopPutsEveryUnitBackAndRetellsItsAttributes) {
    level("gf_run",
          "space MainSpace\n"
          "actor TESTENV floor -\n  attr Sky s blue\nend\n"
          "actor TESTUNIT shelf listener\n  at 10 0 0\nend\n"
          "actor TESTUNIT box listener\n  at 0 0 5\n  rotate 0 0 1 1.5\n  attr Weight i 3\n  carrier shelf seat\nend\n"
          "actor TESTUNIT ball listener\n  at -30 0 0\nend\n"
          "actor TESTUNIT hook listener\n  at 60 0 0\nend\n");
    start();
    loadFirst("gf_run");
    KxActor *shelf = actor("shelf"), *box = actor("box"), *ball = actor("ball"), *hook = actor("hook");
    ASSERT_EQ(box->attachedTo, shelf);
    const NiMatrix3 boxTurn = box->GetRotate();
    SaveUnitPoses(currentSpace);  // Go
    ASSERT_EQ(snapshotOf(box)->carrierActor, shelf->GetSerial());
    EXPECT_EQ(snapshotOf(box)->carrierNode, shelf->GetObjectByName("seat"));
    EXPECT_EQ(snapshotOf(ball)->carrierActor, 0u);

    // The run: the box falls off, the ball is moved and turned, the ball ends up hanging on
    // the hook, and a unit that came during the run has no pose.
    shelf->DetachActor(box);
    box->SetTranslate(NiPoint3(100, 100, 0));
    ball->SetTranslate(NiPoint3(1, 2, 3));
    ball->SetRotate(NiMatrix3(5, 0.7f));
    hook->AttachActor(ball, nullptr, true);
    KxActor* late = currentSpace->AddActor("TESTUNIT", "late");
    late->SetTranslate(NiPoint3(7, 7, 7));
    KxEventManager::Drain();

    g_heard.clear();
    record().poseRestorePending = true;  // Stop
    TraceText trace({.guards = false});
    step();
    EXPECT_FALSE(record().poseRestorePending);
    EXPECT_EQ(box->attachedTo, shelf);
    EXPECT_EQ(box->GetParent(), shelf->GetObjectByName("seat"));
    EXPECT_EQ(box->GetTranslate(), NiPoint3(0, 0, 5));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(box->GetRotate().m[r][c], boxTurn.m[r][c]);
    EXPECT_EQ(ball->GetTranslate(), NiPoint3(-30, 0, 0));
    EXPECT_TRUE(ball->GetRotate().m[0][0] == 1.0f && ball->GetRotate().m[0][1] == 0.0f);
    EXPECT_EQ(ball->attachedTo, hook) << "a unit that hung on nothing at Go is not taken down";
    EXPECT_EQ(late->GetTranslate(), NiPoint3(7, 7, 7)) << "no pose: it stays";
    EXPECT_NEAR(box->GetWorldTranslate().x, 10.0f, 1e-4f);

    Lines sends;
    for (const std::string& l : trace.Lines())
        if (l.rfind("send", 0) == 0 && l.find("@25") != std::string::npos) sends.push_back(l);
    EXPECT_EQ(sends, (Lines{"send box @25", "send floor @25"})) << "every unit, then the environment";
    EXPECT_EQ(g_heard, (Lines{"box hears Weight"}));

    step();
    EXPECT_EQ(g_heard.size(), 1u) << "the restore runs once";
}

TEST_F(SpaceLoad, AUnitWhoseCarrierLeftDuringTheRunStaysWhereItIs) {
    level("gf_run", "space MainSpace\nactor TESTUNIT shelf listener\nend\n"
                    "actor TESTUNIT box listener\n  at 0 0 5\n  carrier shelf seat\nend\n");
    start();
    loadFirst("gf_run");
    KxActor* box = actor("box");
    SaveUnitPoses(currentSpace);
    actor("shelf")->DetachActor(box);  // it fell off, then its carrier went
    DeleteActor(actor("shelf"), currentSpace);
    step();
    ASSERT_FALSE(actor("shelf"));
    record().poseRestorePending = true;
    step();
    EXPECT_EQ(box->attachedTo, nullptr);
    EXPECT_EQ(box->GetTranslate(), NiPoint3(0, 0, 5));
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

// ---------------------------------------------------------------- the default lights

TEST_F(SpaceLoad, ThreeDefaultLightsLightASpaceWithoutLightsOfItsOwn) {
    start();
    struct Light {
        const char* name;
        int type;
        NiPoint3 direction;
    };
    const float len = std::sqrt(0.81f + 1.0f + 2.25f);
    const Light lights[] = {{"DefaultInf1", NiLight::DIRECTIONAL, NiPoint3(-0.9f, 1.0f, -1.5f) / len},
                            {"DefaultInf2", NiLight::DIRECTIONAL, NiPoint3(0.9f, -1.0f, 1.5f) / len},
                            {"DefaultAmbient", NiLight::AMBIENT, NiPoint3::ZERO}};
    for (int i = 0; i < 3; ++i) {
        NiLight* l = defaultLights[i];
        ASSERT_TRUE(l);
        EXPECT_STREQ(l->GetName(), lights[i].name);
        EXPECT_EQ(l->GetLightType(), lights[i].type);
        EXPECT_NEAR((l->GetDirection() - lights[i].direction).Length(), 0.0f, 1e-6f);
        EXPECT_EQ(l->GetAmbientColor(), NiColor(0.1f, 0.1f, 0.1f));
        EXPECT_EQ(l->GetDiffuseColor(), NiColor(1, 1, 1));
        EXPECT_EQ(l->GetSpecularColor(), NiColor(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(l->GetParent(), currentSpace.get());
        EXPECT_TRUE(l->Illuminates(KxDirector::instance()->GetSceneRoot()));
        EXPECT_TRUE(l->GetSwitch());
    }
    // A load keeps them on while the environment brings no lights (UseEnvLights or not).
    loadFirst("gf_workshop");
    for (auto& l : defaultLights) EXPECT_TRUE(l->GetSwitch());
}

TEST_F(SpaceLoad, AnEnvironmentWithLightsSwitchesTheDefaultsOffUntilItLeaves) {
    struct Case {
        bool useEnvLights, envHasLight;
        bool defaultsOnAfterPrepare;
    };
    const Case cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.useEnvLights) + " " + std::to_string(c.envHasLight));
        KxInfo::Set(ConfigState, "UseEnvLights", c.useEnvLights);
        start();
        level("gf_lit", "space MainSpace\nactor TESTENV floor -\nend\n");
        ASSERT_TRUE(ReadSpacePuzInfo("gf_lit"));
        while (spaceLoadStep < 2) LoadSpace();  // the floor is in, not prepared yet
        KxActor* floor = actor("floor");
        NiPointer<NiLight> own = new NiLight("sun");
        if (c.envHasLight) floor->AttachChild(own);
        LoadSpace();
        EXPECT_EQ(defaultLights[0]->GetSwitch(), c.defaultsOnAfterPrepare);
        EXPECT_EQ(defaultLights[2]->GetSwitch(), c.defaultsOnAfterPrepare);
        EXPECT_EQ(own->GetSwitch(), !c.defaultsOnAfterPrepare);
        EXPECT_EQ(own->Illuminates(currentSpace), !c.defaultsOnAfterPrepare);
        removeActor(floor, currentSpace, false);
        KxEventManager::Drain();
        EXPECT_TRUE(defaultLights[1]->GetSwitch()) << "on again once the lights have gone";
        EXPECT_FALSE(own->Illuminates(currentSpace));
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- bad levels

// A space that cannot be read ends the load after the fade-in: a message names the file
// (and the line), the old space stays and play resumes with the panel back.
TEST_F(SpaceLoad, ALevelThatCannotBeReadIsReportedAndTheOldSpaceStays) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        const char* message;
    };
    const Case cases[] = {
        {"gf_missing", nullptr, "gf_missing.lvl: cannot be read"},
        {"gf_broken", "space MainSpace\nactor TESTUNIT a -\n  at 1 2 3\n  spin 4\nend\n", "gf_broken.lvl:4: at, rotate"},
        {"../gf_workshop", nullptr, "\"../gf_workshop\" is not a level name"},
    };
    start();
    loadFirst("gf_yard");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) level(c.name, c.text);
        TraceText trace({.guards = false});
        loadNext(c.name);
        EXPECT_STREQ(flowState(), "PlayIdleState");
        EXPECT_EQ(actorNames(), (std::vector<std::string>{"crate1", "crate2"}));
        EXPECT_FALSE(currentSpace->GetAppCulled());
        EXPECT_TRUE(controlPanel->isShown());
        EXPECT_FALSE(messageWindow->shown);
        const Lines& lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(c.message) != std::string::npos;
        })) << c.message;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "send * @94"), 0) << "no space was loaded";
        EXPECT_EQ(spaceLoadStep, kNothingToLoad);
        EXPECT_TRUE(LoadSpace()) << "a failed read leaves nothing to load";
    }
}

TEST_F(SpaceLoad, AnActorWhoseTypeHasNoModelIsReportedAndTheRestLoads) {
    level("gf_odd", "space MainSpace\nactor TESTUNIT a listener\nend\nactor NOSUCHTYPE ghost -\nend\n"
                    "actor TESTUNIT b listener\n  attr Colour s red\nend\n");
    start();
    TraceText trace({.guards = false});
    loadFirst("gf_odd");
    EXPECT_EQ(actorNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(heard("b "), (Lines{"b hears Colour"}));
    const Lines& lines = trace.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("gf_odd.lvl:4: a known type code") != std::string::npos;
    }));
    EXPECT_EQ(spaceLoadStep, 4) << "three records and the solved step, then the end";
}

}  // namespace
