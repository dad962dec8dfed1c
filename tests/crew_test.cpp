// The crew member (r4411, "DazudIdu") through the real plug-in, the host's game and the
// platform's physics: its machine, the main state, falling, landing and the dead ends; and
// the ground probe's functions as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "CrewMachine.h"
#include "GroundProbe.h"
#include "Harness.h"
#include "TraceText.h"
#include "data/DataFile.h"
#include "host/Game.h"
#include "ni/NiPick.h"
#include "ni/NiProperty.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"
#include "units/UnitProtocol.h"

using testing_support::PluginDir;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;

// The crew members' lives as trace lines: nodes entered and left, choices without a branch,
// skills, attributes, camera calls, and the events the actors send (the timer and the
// running crew member's steps left out). Firings are left out: the nodes entered show the
// path.
Lines life(const Lines& raw) {
    Lines out;
    for (const std::string& line : raw) {
        const std::size_t colon = line.find(": ");
        const bool byActor = colon != std::string::npos;
        const std::string body = byActor ? line.substr(colon + 2) : line;
        const auto starts = [&](const char* p) { return body.rfind(p, 0) == 0; };
        if (starts("enter ") || starts("exit ") || starts("nobranch ") || starts("skill ") || starts("attr ") ||
            starts("camera ") ||
            (starts("send ") && byActor && body.find("@56") == std::string::npos &&
             body.find("@64") == std::string::npos))
            out.push_back(line);
    }
    return out;
}

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int count(const Lines& lines, const std::string& what) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), what));
}

// The plug-in's record of a crew actor, read through the header the plug-in is built from.
crew::CrewRecord* recordOf(KxActor* a) {
    KxBehavior* b = a ? a->GetBehavior(0) : nullptr;
    if (!b || b->GetNumMachines() != 1) return nullptr;
    return static_cast<frame::Machine<crew::CrewRecord>*>(b->GetMachine(0))->lookupRecord(b);
}

int textureFrame(KxActor* a, const char* node) {
    NiAVObject* o = a->GetObjectByName(node);
    NiProperty* p = o ? o->GetProperty(NiTextureProperty::ms_iType) : nullptr;
    return p ? static_cast<NiTextureProperty*>(p)->currentFrame : -1;
}

// A game with only the crew plug-in loaded, over one of the crew levels. The other actors a
// crew member meets are made here: bare units with the type codes the senders have.
class CrewWorld : public ::testing::Test {
public:
    void SetUp() override {
        KxDirector::instance()->Reset();
        floorHeight_ = KxDirector::instance()->floorHeight;
        game_ = std::make_unique<host::Game>(host::GameOptions{PluginDir(), kData, 1.0f / 30.0f, 0});
        std::string error;
        ASSERT_TRUE(game_->Plugins().LoadFile(PluginDir() + "/r4411.so", error)) << error;
    }
    void TearDown() override {
        game_.reset();
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
        KxDirector::instance()->Reset();
        KxDirector::instance()->floorHeight = floorHeight_;
    }
    void load(const char* level) {
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(kData + "/levels/" + level + ".lvl", error)) << error;
    }
    KxSpace* space() { return game_->Space(); }
    KxActor* actor(const char* name) { return space()->GetActorByInstanceName(name); }
    void steps(int n) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    // Steps until pred holds (at most limit updates); false when it never did.
    bool stepUntil(const std::function<bool()>& pred, int limit = 300) {
        std::string error;
        for (int i = 0; i < limit; ++i) {
            if (pred()) return true;
            if (!game_->Step(error)) return false;
        }
        return pred();
    }
    // One event to one actor, run to completion as an input would be.
    void send(KxActor* to, KxEvent* e) {
        KxEventManager::SendEvent(to, e);
        KxEventManager::Drain();
    }
    void send(KxActor* to, int code) { send(to, new KxEvent(code)); }
    // A bare unit of the type, with a node named node when one is given.
    KxActor* unit(const char* type, const char* name, const NiPoint3& at, const char* node = nullptr) {
        NiPointer<KxActor> u = new KxUnit(type, name);
        u->SetTranslate(at);
        if (node) u->AttachChild(new NiNode(node));
        space()->InsertActor(u);
        return u;
    }
    bool inState(KxActor* a, const char* state) {
        KxBehavior* b = a->GetBehavior(0);
        KxParent* s = b ? b->GetActiveState(b->GetMachine(0)) : nullptr;
        return s && std::string(s->getName()) == state;
    }

    std::unique_ptr<host::Game> game_;
    float floorHeight_ = 0.0f;
};

// ---------------------------------------------------------------- the machine's structure

TEST(CrewLayout, HoldsTheThirtyNineStatesNinePortsAndFiveChoicePoints) {
    struct Node {
        const char* name;
        const char* parent;
        frame::NodeKind kind;
    };
    using K = frame::NodeKind;
    // In member order: each composite's sub-states, then its ports, then its choice point.
    const Node expected[] = {
        {"MainState", "", K::Composite},
        {"CapturedState", "MainState", K::Composite},
        {"CapturedByGuardState", "CapturedState", K::State},
        {"CapturedBySentryState", "CapturedState", K::State},
        {"CapturedByRadiationWorkerState", "CapturedState", K::State},
        {"CapturedByOverallWorkerState", "CapturedState", K::State},
        {"CapturedByHandcartWorkerState", "CapturedState", K::State},
        {"CapturedByFollowerState", "CapturedState", K::State},
        {"CapturedBySharkState", "CapturedState", K::State},
        {"CapturedEntry", "CapturedState", K::EntryPort},
        {"CaptorChoice", "CapturedState", K::Choice},
        {"FallingState", "MainState", K::State},
        {"FlattenedState", "MainState", K::State},
        {"HopState", "MainState", K::State},
        {"LadderState", "MainState", K::Composite},
        {"LadderDownState", "LadderState", K::State},
        {"LadderUpState", "LadderState", K::State},
        {"LadderEntry", "LadderState", K::EntryPort},
        {"LadderExit", "LadderState", K::ExitPort},
        {"LadderChoice", "LadderState", K::Choice},
        {"LandingBadState", "MainState", K::State},
        {"LandingGoodState", "MainState", K::State},
        {"LeverPullState", "MainState", K::State},
        {"SolvedState", "MainState", K::State},
        {"RestState", "MainState", K::State},
        {"RunningState", "MainState", K::State},
        {"SlidingState", "MainState", K::State},
        {"StairsState", "MainState", K::Composite},
        {"StairsDownState", "StairsState", K::State},
        {"StairsUpState", "StairsState", K::State},
        {"StairsEntry", "StairsState", K::EntryPort},
        {"StairsExit", "StairsState", K::ExitPort},
        {"StairsChoice", "StairsState", K::Choice},
        {"TrappedState", "MainState", K::State},
        {"WallTurnState", "MainState", K::State},
        {"UnitRideState", "MainState", K::Composite},
        {"RideMk0048State", "UnitRideState", K::State},
        {"RideW7004State", "UnitRideState", K::State},
        {"RideW7022State", "UnitRideState", K::State},
        {"RideW7027State", "UnitRideState", K::State},
        {"RideW7057State", "UnitRideState", K::State},
        {"RideW7165State", "UnitRideState", K::State},
        {"RideW7186State", "UnitRideState", K::State},
        {"RideW7201State", "UnitRideState", K::State},
        {"UnitRideEntry", "UnitRideState", K::EntryPort},
        {"UnitRideExit", "UnitRideState", K::ExitPort},
        {"UnitTypeChoice", "UnitRideState", K::Choice},
        {"CarriedState", "MainState", K::State},
        {"ZappedState", "MainState", K::State},
        {"ChoiceEntry", "MainState", K::EntryPort},
        {"BoardEntry", "MainState", K::EntryPort},
        {"MainChoice", "MainState", K::Choice},
        {"DormantState", "", K::State},
    };
    const auto& layout = crew::crewLayout();
    ASSERT_EQ(layout.nodes.size(), std::size(expected));
    int states = 0, ports = 0, choices = 0;
    for (std::size_t i = 0; i < layout.nodes.size(); ++i) {
        const auto& n = layout.nodes[i];
        EXPECT_STREQ(n.name, expected[i].name) << i;
        EXPECT_STREQ(n.parent, expected[i].parent) << n.name;
        EXPECT_EQ(n.kind, expected[i].kind) << n.name;
        states += n.kind == K::State || n.kind == K::Composite;
        ports += n.kind == K::EntryPort || n.kind == K::ExitPort;
        choices += n.kind == K::Choice;
        // A composite's history is its own slot of the record; plain states keep none.
        EXPECT_EQ(n.history != nullptr, n.kind == K::Composite) << n.name;
    }
    EXPECT_EQ(states, 39);
    EXPECT_EQ(ports, 9);
    EXPECT_EQ(choices, 5);
    EXPECT_STREQ(layout.initial, "RestState");

    // Each port's one transition, and the branches of the ladder's and the stairs' choice
    // points (the plug-in's own machine shows the other three, below).
    struct Edge {
        const char* source;
        const char* branch;  // null: a port's transition
        const char* target;
    };
    const Edge edges[] = {
        {"ChoiceEntry", nullptr, "MainChoice"},       {"BoardEntry", nullptr, "UnitRideEntry"},
        {"CapturedEntry", nullptr, "CaptorChoice"},   {"LadderEntry", nullptr, "LadderChoice"},
        {"LadderExit", nullptr, "RunningState"},      {"StairsEntry", nullptr, "StairsChoice"},
        {"StairsExit", nullptr, "RunningState"},      {"UnitRideEntry", nullptr, "UnitTypeChoice"},
        {"UnitRideExit", nullptr, "MainChoice"},      {"LadderChoice", "ToDown", "LadderDownState"},
        {"LadderChoice", "ToUp", "LadderUpState"},    {"StairsChoice", "ToStairsDown", "StairsDownState"},
        {"StairsChoice", "ToStairsUp", "StairsUpState"},
    };
    for (const Edge& e : edges) {
        int found = 0;
        for (const auto& t : layout.transitions) {
            if (std::string(t.source) != e.source) continue;
            if (e.branch && (!t.name || std::string(t.name) != e.branch)) continue;
            ++found;
            EXPECT_STREQ(t.target, e.target) << e.source;
            EXPECT_EQ(t.triggers.count, 0) << e.source;
        }
        EXPECT_EQ(found, 1) << e.source << " " << (e.branch ? e.branch : "");
    }
}

// The branch names of the five choice points and where each leads, read from the machine
// the plug-in builds.
TEST(CrewLayout, EveryChoicePointBranchLeadsWhereItsTableSays) {
    std::string error;
    auto lib = host::PluginLibrary::Load(PluginDir() + "/r4411.so", error);
    ASSERT_TRUE(lib) << error;
    KxBehavior* b = lib->CreateBehavior("DazudIdu");
    ASSERT_TRUE(b);
    EXPECT_EQ(lib->CreateBehavior("dazudidu"), nullptr);
    KxHFSM* machine = b->GetMachine(0);
    ASSERT_TRUE(machine);
    EXPECT_STREQ(machine->getName(), "CrewMachine");
    // Every node reachable from the resting crew member through parents and transitions.
    std::map<std::string, KxParent*> nodes;
    struct Walk {
        std::map<std::string, KxParent*>& seen;
        void from(KxParent* n) {
            if (!n || !seen.emplace(n->getName(), n).second) return;
            from(n->getParent());
            for (int i = 0; i < n->getNumTrans(); ++i)
                if (KxTransition* t = n->getTrans(i)) from(t->getTarget());
        }
    } walk{nodes};
    KxActor* holder = new KxActor("R4411", "holder");
    NiPointer<KxActor> keep(holder);
    holder->AddBehavior(b);
    holder->StartBehaviors();
    walk.from(b->GetActiveState(machine));
    struct Branch {
        const char* choice;
        const char* name;
        const char* target;  // null: no branch
    };
    const Branch branches[] = {
        {"MainChoice", "ToBaddie", "CapturedEntry"},
        {"MainChoice", "ToFallingChoice", "FallingState"},
        {"MainChoice", "ToFlattened", "FlattenedState"},
        {"MainChoice", "ToHop", "HopState"},
        {"MainChoice", "ToLandingBad", "LandingBadState"},
        {"MainChoice", "ToLandingGood", "LandingGoodState"},
        {"MainChoice", "ToRestChoice", "RestState"},
        {"MainChoice", "ToRun", "RunningState"},
        {"MainChoice", "ToSolved", "SolvedState"},
        {"MainChoice", "ToTrapped", "TrappedState"},
        {"MainChoice", "ToTurn", "WallTurnState"},
        {"MainChoice", "torun", nullptr},
        {"MainChoice", "ToRest", nullptr},
        {"MainChoice", "", nullptr},
        {"CaptorChoice", "ToH2002", "CapturedByGuardState"},
        {"CaptorChoice", "ToH2003", "CapturedBySentryState"},
        {"CaptorChoice", "ToH2004", "CapturedByRadiationWorkerState"},
        {"CaptorChoice", "ToH2006", "CapturedByOverallWorkerState"},
        {"CaptorChoice", "ToH2007", "CapturedByHandcartWorkerState"},
        {"CaptorChoice", "ToH2008", "CapturedByFollowerState"},
        {"CaptorChoice", "ToMK0043", "CapturedBySharkState"},
        {"CaptorChoice", "ToH2005", nullptr},
        {"UnitTypeChoice", "ToExitPortRest", "UnitRideExit"},
        {"UnitTypeChoice", "ToMk0048", "RideMk0048State"},
        {"UnitTypeChoice", "ToW7004", "RideW7004State"},
        {"UnitTypeChoice", "ToW7022", "RideW7022State"},
        {"UnitTypeChoice", "ToW7027", "RideW7027State"},
        {"UnitTypeChoice", "ToW7057", "RideW7057State"},
        {"UnitTypeChoice", "ToW7165", "RideW7165State"},
        {"UnitTypeChoice", "ToW7186", "RideW7186State"},
        {"UnitTypeChoice", "ToW7201", "RideW7201State"},
        {"UnitTypeChoice", "ToMK0048", nullptr},
    };
    for (const Branch& c : branches) {
        auto it = nodes.find(c.choice);
        ASSERT_NE(it, nodes.end()) << c.choice;
        ASSERT_EQ(it->second->getNodeType(), KxNodeType::ChoicePoint);
        KxTransition* t = static_cast<KxChoicePoint*>(it->second)->branchTransition(c.name);
        if (!c.target) {
            EXPECT_EQ(t, nullptr) << c.choice << " " << c.name;
            continue;
        }
        ASSERT_TRUE(t) << c.choice << " " << c.name;
        EXPECT_STREQ(t->getTarget()->getName(), c.target) << c.choice << " " << c.name;
    }
    // The ports' single transitions.
    const std::pair<const char*, const char*> ports[] = {
        {"ChoiceEntry", "MainChoice"},       {"BoardEntry", "UnitRideEntry"},  {"CapturedEntry", "CaptorChoice"},
        {"UnitRideEntry", "UnitTypeChoice"}, {"UnitRideExit", "MainChoice"},
    };
    for (const auto& [port, target] : ports) {
        auto it = nodes.find(port);
        ASSERT_NE(it, nodes.end()) << port;
        ASSERT_EQ(it->second->getNumTrans(), 1) << port;
        EXPECT_STREQ(it->second->getTrans(0)->getTarget()->getName(), target) << port;
    }
    // The main choice of the plug-in's machine, with the record's wanted branch set to each
    // name: the name itself when it is a branch, the rest for any other text.
    crew::CrewRecord* record = recordOf(holder);
    ASSERT_TRUE(record);
    auto* mainChoice = static_cast<KxChoicePoint*>(nodes.at("MainChoice"));
    const std::pair<const char*, const char*> wanted[] = {
        {"ToFallingChoice", "FallingState"}, {"ToHop", "HopState"},         {"ToRun", "RunningState"},
        {"ToLandingGood", "LandingGoodState"}, {"ToLandingBad", "LandingBadState"}, {"ToTrapped", "TrappedState"},
        {"ToBaddie", "CapturedEntry"},       {"ToFlattened", "FlattenedState"}, {"ToSolved", "SolvedState"},
        {"ToTurn", "WallTurnState"},         {"ToRestChoice", "RestState"},  {"", "RestState"},
        {"ToFalling", "RestState"},          {"toturn", "RestState"},
    };
    for (const auto& [name, target] : wanted) {
        record->wantedBranch = name;
        KxTransition* t = mainChoice->branchTransition(mainChoice->choose(b));
        ASSERT_TRUE(t) << name;
        EXPECT_STREQ(t->getTarget()->getName(), target) << name;
        EXPECT_EQ(record->wantedBranch, name);  // choose leaves it as it was
    }
    holder->RemoveBehaviors();
}

// The main choice's own decision: the wanted branch when it names one, the rest otherwise.
TEST(CrewLayout, MainChoiceTakesTheWantedBranchOrRests) {
    const std::pair<const char*, const char*> cases[] = {
        {"ToFallingChoice", "ToFallingChoice"},
        {"ToHop", "ToHop"},
        {"ToRun", "ToRun"},
        {"ToLandingGood", "ToLandingGood"},
        {"ToLandingBad", "ToLandingBad"},
        {"ToTrapped", "ToTrapped"},
        {"ToBaddie", "ToBaddie"},
        {"ToFlattened", "ToFlattened"},
        {"ToSolved", "ToSolved"},
        {"ToTurn", "ToTurn"},
        {"ToRestChoice", "ToRestChoice"},
        {"", "ToRestChoice"},
        {"toRun", "ToRestChoice"},
        {"ToRun ", "ToRestChoice"},
        {"ToNowhere", "ToRestChoice"},
    };
    for (const auto& [wanted, branch] : cases) EXPECT_STREQ(crew::mainBranchFor(wanted), branch) << wanted;
}


// ---------------------------------------------------------------- the main state

// The flat level with the senders a crew member meets: a turbo tube, a levitator, an
// anti-gravity device, an eject seat with its seat node, a guard with its hand, a plunger.
class CrewMain : public CrewWorld {
public:
    void SetUp() override {
        CrewWorld::SetUp();
        load("crew_flat");
        crew_ = actor("crew");
        unit("W7184", "tube", {200, 100, 0});
        unit("W7177", "lev", {0, 110, 0});
        unit("W7188", "antigrav", {-200, 100, 0});
        unit("W7201", "seat", {0, 300, 0}, "seatNode");
        unit("H2002", "guard", {50, 100, 0}, "hand");
        unit("MK0019B", "plunger", {0, 60, 0});
    }
    void hit(int code, const char* sender, NiPoint3 point = NiPoint3::ZERO, const char* node = nullptr) {
        KxActor* s = actor(sender);
        send(crew_, new KxHitEvent(s, point, node && s ? s->GetObjectByName(node) : nullptr, code));
    }
    void notice(int code, const char* who) { send(crew_, new KxActorNoticeEvent(actor(who), code)); }
    void byActor(int code, const char* who) { send(crew_, new KxActorEvent(actor(who), code)); }
    void plain(int code) { send(crew_, code); }

    KxActor* crew_ = nullptr;
};

struct MainPath {
    const char* name;
    void (*before)(CrewMain&);  // not traced
    void (*event)(CrewMain&);
    Lines expected;
};

class MainPaths : public CrewMain, public ::testing::WithParamInterface<MainPath> {};

TEST_P(MainPaths, TraceAsTheMainStateSays) {
    const MainPath& c = GetParam();
    if (c.before) c.before(*this);
    TraceText trace({.guards = false, .actor = true});
    c.event(*this);
    EXPECT_EQ(life(trace.Lines()), c.expected);
}

void go(CrewMain& w) { w.plain(kx::EV_GO); }
void goAndFall(CrewMain& w) {
    w.plain(kx::EV_GO);
    w.hit(kx::EV_PROPEL, "antigrav", {0, 0, 200});
    w.steps(3);
}

// What the crew member asks of the camera: follow it in the air, zoom on it when it is lost,
// let it go (priority 0) on a reset or a removal.
const char* const kFollow = "crew: camera action 30 type 1 for 0.00 s";
const char* const kZoom = "crew: camera zoom R4411";
const char* const kLetGo = "crew: camera priority 0";

// What leaving the rest, the run or a fall, and entering the rest, show.
const Lines kRestExits{"crew: exit RestState", "crew: skill at_rest stop 0"};
const Lines kRunExits{"crew: exit RunningState", "crew: skill running stop 18"};
const Lines kFallExits{"crew: exit FallingState", "crew: skill falling stop 0"};
const Lines kRestEntry{"crew: enter RestState", "crew: skill at_rest start 0"};

// Leaving whatever the crew member does (its exits) for MainState's entry port ChoiceEntry;
// between the exits and the entries runs the transition's action, whose camera call is given.
Lines reenter(const Lines& exits, const char* camera = nullptr) {
    Lines l = exits + Lines{"crew: exit MainState"};
    if (camera) l.push_back(camera);
    return l + Lines{"crew: enter MainState", "crew: enter ChoiceEntry", "crew: enter MainChoice"};
}

void PrintTo(const MainPath& p, std::ostream* os) { *os << p.name; }

Lines boarded(Lines exits) {
    return exits + Lines{"crew: exit MainState", "crew: enter MainState", "crew: enter BoardEntry",
                         "crew: enter UnitRideState", "crew: enter UnitRideEntry", "crew: enter UnitTypeChoice",
                         "crew: enter RideW7201State", "crew: skill w7201_at_rest start 0"};
}
const Lines kNothing{};

void board(CrewMain& w) { w.hit(kx::EV_BOARD, "seat", NiPoint3::ZERO, "seatNode"); }
void capture(CrewMain& w) { w.hit(kx::EV_CAPTURE, "guard", NiPoint3::ZERO, "hand"); }

const MainPath kMainPaths[] = {
    {"BoardingEntersTheRideThroughItsChoice", nullptr, board, boarded(kRestExits)},
    {"BoardingInterruptsAFall", goAndFall, board, boarded(kFallExits)},
    {"PropelFromTheTurboTubePlaysTurbo", go, [](CrewMain& w) { w.hit(kx::EV_PROPEL, "tube", {0, -100, 300}); },
     reenter(kRunExits) + Lines{"crew: enter FallingState", "crew: skill turbo start 0", kFollow}},
    {"PropelFromTheLevitatorFlips", go, [](CrewMain& w) { w.hit(kx::EV_PROPEL, "lev", {0, 0, 300}); },
     reenter(kRunExits) + Lines{"crew: enter FallingState", "crew: skill flip start 4", kFollow}},
    {"PropelFromAnotherUnitFallsPlainly", go, [](CrewMain& w) { w.hit(kx::EV_PROPEL, "antigrav", {0, 0, 300}); },
     reenter(kRunExits) + Lines{"crew: enter FallingState", "crew: skill falling start 0", kFollow}},
    {"PropelBeforeGoIsRefused", nullptr, [](CrewMain& w) { w.hit(kx::EV_PROPEL, "tube", {0, 0, 300}); }, kNothing},
    {"PropelThatIsNoHitEventIsRefused", go, [](CrewMain& w) { w.plain(kx::EV_PROPEL); }, kNothing},
    {"LevitatorDuringAFallIsOnlyRemembered", goAndFall, [](CrewMain& w) { w.hit(kx::EV_PROPEL, "lev", {0, 0, 300}); },
     kNothing},
    {"PushAtRestBeforeGoIsRefused", nullptr, [](CrewMain& w) { w.byActor(kx::EV_PUSH, "plunger"); }, kNothing},
    {"PushInTheAirIsRefused", goAndFall, [](CrewMain& w) { w.byActor(kx::EV_PUSH, "plunger"); }, kNothing},
    {"DismountWithoutARunRests", nullptr, [](CrewMain& w) { w.plain(kx::EV_DISMOUNT); },
     reenter(kRestExits) + kRestEntry},
    {"DismountDuringARunIsRefused", go, [](CrewMain& w) { w.plain(kx::EV_DISMOUNT); }, kNothing},
    {"CaptureDuringARunLeadsToTheCaptor", go, capture,
     reenter(kRunExits) + Lines{"crew: enter CapturedState", "crew: send * @91", kZoom, "crew: enter CapturedEntry",
                                "crew: enter CaptorChoice", "crew: enter CapturedByGuardState", "crew: skill guard start 0"}},
    {"CaptureOutsideARunIsRefused", nullptr, capture, kNothing},
    {"CaptureInTheAirIsRefused", goAndFall, capture, kNothing},
    {"GoStartsTheRunAndTheRestChangeNoState", nullptr,
     [](CrewMain& w) {
         w.plain(kx::EV_GO);
         w.plain(kx::EV_GO);
         w.plain(kx::EV_GOAL);
         w.plain(kx::EV_SPACE_LOADED);
     },
     Lines{kFollow} + kRestExits + Lines{"crew: enter RunningState", "crew: skill running start 18", kFollow}},
    {"ResetInTheAirEndsTheFallAndRests", goAndFall, [](CrewMain& w) { w.plain(kx::EV_RESET); },
     reenter(kFallExits, kLetGo) + kRestEntry},
    {"ResetAtRestRestsAgain", nullptr, [](CrewMain& w) { w.plain(kx::EV_RESET); },
     reenter(kRestExits, kLetGo) + kRestEntry},
    {"ResetDuringARunRestsAgain", go, [](CrewMain& w) { w.plain(kx::EV_RESET); },
     reenter(kRunExits, kLetGo) + kRestEntry},
    {"RemovalOfItsOwnActorLeavesForDormant", nullptr, [](CrewMain& w) { w.notice(kx::EV_ACTOR_REMOVED, "crew"); },
     kRestExits + Lines{"crew: exit MainState", kLetGo, "crew: enter DormantState"}},
    {"RemovalOfAnotherActorIsIgnored", nullptr, [](CrewMain& w) { w.notice(kx::EV_ACTOR_REMOVED, "tube"); }, kNothing},
    {"RemovalAsAPlainEventIsIgnored", nullptr, [](CrewMain& w) { w.plain(kx::EV_ACTOR_REMOVED); }, kNothing},
    {"DormantIgnoresEverything", [](CrewMain& w) { w.notice(kx::EV_ACTOR_REMOVED, "crew"); },
     [](CrewMain& w) {
         w.plain(kx::EV_RESET);
         w.plain(kx::EV_GO);
         board(w);
         w.hit(kx::EV_PROPEL, "tube", {0, 0, 300});
         w.steps(2);
     },
     kNothing},
};

INSTANTIATE_TEST_SUITE_P(Table, MainPaths, ::testing::ValuesIn(kMainPaths),
                         [](const auto& info) { return std::string(info.param.name); });



// A node an event named can leave its actor while the actor stays, and nothing else may hold
// it then; the record holds it, so that the removal of an actor later reads it whole, and lets
// it go.
TEST_F(CrewMain, ACaptorsNodeThatLeavesItsActorIsHeldUntilAnActorGoes) {
    KxActor* guard = actor("guard");
    go(*this);
    capture(*this);
    ASSERT_TRUE(inState(crew_, "CapturedByGuardState"));
    plain(kx::EV_RESET);  // the crew member rests again; its record still names the hand
    NiAVObject* hand = guard->GetObjectByName("hand");
    ASSERT_TRUE(hand);
    ASSERT_EQ(recordOf(crew_)->captorNode, hand);
    guard->DetachChild(hand);  // the guard's own reference goes
    space()->DelActor(actor("plunger"));
    KxEventManager::Drain();
    EXPECT_EQ(recordOf(crew_)->captorNode, nullptr);
}

// Which ride a unit's type code leads to: exact codes, then the Mk0048 without regard to case;
// any other unit is left at once for what the crew member wanted last (here: the rest).
TEST_F(CrewMain, BoardingRidesByTheUnitsTypeCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"W7004", "RideW7004State"}, {"W7022", "RideW7022State"}, {"W7186", "RideW7186State"},
        {"W7165", "RideW7165State"}, {"W7209", "RideW7165State"}, {"W7027", "RideW7027State"},
        {"W7206", "RideW7027State"}, {"W7057", "RideW7057State"}, {"W7201", "RideW7201State"},
        {"Mk0048", "RideMk0048State"}, {"MK0048", "RideMk0048State"}, {"w7004", "RestState"},
        {"W7175", "RestState"},
    };
    for (const auto& [type, ride] : cases) {
        if (&type != &cases[0].first) {
            TearDown();
            SetUp();
        }
        KxActor* u = unit(type, "ridden", {0, 100, 0}, "seatNode");
        send(crew_, new KxHitEvent(u, NiPoint3::ZERO, u->GetObjectByName("seatNode"), kx::EV_BOARD));
        EXPECT_TRUE(inState(crew_, ride)) << type;
        // It hangs at the node in every case, even when it does not ride.
        EXPECT_EQ(crew_->attachedTo, u) << type;
        EXPECT_EQ(recordOf(crew_)->ridden, std::string(ride) == "RestState" ? nullptr : u) << type;
    }
}

TEST_F(CrewMain, AFreshCrewMemberRestsWithItsNormalFace) {
    EXPECT_TRUE(inState(crew_, "RestState"));
    EXPECT_EQ(textureFrame(crew_, "head_lod1"), 0);
    EXPECT_EQ(textureFrame(crew_, "head_lod2"), 0);
    EXPECT_EQ(crew_->frameworkFlag, 1);
    crew::CrewRecord* r = recordOf(crew_);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->wantedBranch, "ToRestChoice");
    EXPECT_TRUE(r->cameraFollow);
    EXPECT_FALSE(r->goActive);
    EXPECT_TRUE(r->groundPick);
    EXPECT_TRUE(r->translationNode && r->hipsNode && r->prickNode && r->headLod1 && r->headLod2);
}

TEST_F(CrewMain, GoTwiceThenResetClearsTheRunButNotTheCamera) {
    crew::CrewRecord* r = recordOf(crew_);
    ASSERT_TRUE(r);
    plain(kx::EV_GO);
    plain(kx::EV_GO);
    EXPECT_TRUE(r->goActive);
    EXPECT_TRUE(r->cameraFollow);
    r->cameraFollow = false;  // as the running crew member leaves it between two walls
    plain(kx::EV_GOAL);
    EXPECT_TRUE(r->puzzleSolved);
    r->wantedBranch = "ToTurn";  // whatever it holds, a reset rests
    plain(kx::EV_RESET);
    EXPECT_TRUE(inState(crew_, "RestState"));
    EXPECT_FALSE(r->goActive);
    EXPECT_FALSE(r->puzzleSolved);
    EXPECT_FALSE(r->cameraFollow);
    EXPECT_EQ(r->wantedBranch, "ToRestChoice");
    EXPECT_TRUE(r->launchStyle.empty());
}

TEST_F(CrewMain, PlacementNotesTheMainSpaceOnlyForItsOwnActor) {
    crew::CrewRecord* r = recordOf(crew_);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->inMainSpace);  // the level placed it in the host's "MainSpace"
    ASSERT_TRUE(r->groundPick);
    EXPECT_EQ(r->groundPick->GetTarget(), space());
    space()->SetName("Elsewhere");
    notice(kx::EV_ACTOR_ADDED, "tube");
    EXPECT_TRUE(r->inMainSpace);  // another actor's placement changes nothing
    notice(kx::EV_ACTOR_ADDED, "crew");
    EXPECT_FALSE(r->inMainSpace);
}

TEST_F(CrewMain, TheLevitatorPutsTheCrewMemberLevelWithItAlongItsFacing) {
    plain(kx::EV_GO);
    // The crew member faces -Y from y = 100; the levitator stands at y = 110.
    hit(kx::EV_PROPEL, "lev", {0, 0, 300});
    const NiPoint3 at = crew_->GetWorldTranslate();
    EXPECT_NEAR(at.y, 110.0f, 1e-3f);
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.z, 0.0f, 1e-3f);
}

TEST_F(CrewMain, ResetSetsTheRopeEndOnlyForTheRopeCrewMember) {
    KxActor* roper = space()->AddActor("R4416", "roper");
    ASSERT_TRUE(roper);
    KxEventManager::Drain();
    TraceText trace({.guards = false, .actor = true});
    send(roper, kx::EV_RESET);
    send(crew_, kx::EV_RESET);
    Lines attrs;
    for (const std::string& l : life(trace.Lines()))
        if (l.find("attr ") != std::string::npos) attrs.push_back(l);
    EXPECT_EQ(attrs, (Lines{"roper: attr RopeEnd=RopeConn1"}));
    std::string value;
    EXPECT_TRUE(roper->GetAttribute("RopeEnd", value));
    EXPECT_EQ(value, "RopeConn1");
    EXPECT_FALSE(crew_->HasAttribute("RopeEnd"));
}

// The record owns its picker and the counted space the picker aims at: when the crew
// member goes, both are let go of.
TEST(CrewRecord, FreesItsGroundPickAndTheSpaceItHolds) {
    KxDirector::instance()->Reset();  // the director's scene root lives on between games
    const long before = NiRefObject::LiveCount();
    {
        host::Game game({PluginDir(), kData, 1.0f / 30.0f, 0});
        std::string error;
        ASSERT_TRUE(game.Plugins().LoadFile(PluginDir() + "/r4411.so", error)) << error;
        ASSERT_TRUE(game.LoadLevel(kData + "/levels/crew_flat.lvl", error)) << error;
        KxActor* crew = game.Space()->GetActorByInstanceName("crew");
        ASSERT_TRUE(recordOf(crew) && recordOf(crew)->groundPick);
        EXPECT_EQ(recordOf(crew)->groundPick->GetTarget(), game.Space());
    }
    KxDirector::instance()->Reset();
    EXPECT_EQ(NiRefObject::LiveCount(), before);
}


// ---------------------------------------------------------------- falling and landing

const Lines kPropelledWhileRunning = reenter(kRunExits);
const Lines kLandsOnItsFeet{
    "crew: exit FallingState",  "crew: skill falling stop 0",    "crew: enter MainChoice",
    "crew: enter LandingGoodState", "crew: skill landing_good start 4", "crew: skill landing_good end 4",
    "crew: exit LandingGoodState",  "crew: enter MainChoice",        "crew: enter RunningState",
    "crew: skill running start 18", kFollow,
};

TEST_F(CrewMain, ALaunchedCrewMemberFallsWithItsBodyAndRunsOnAfterLanding) {
    plain(kx::EV_GO);
    TraceText trace({.guards = false, .actor = true});
    hit(kx::EV_PROPEL, "antigrav", {0, 0, 200});
    KxDynBody* body = crew_->GetDynBody(false);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->mass, 95.0f);
    EXPECT_TRUE(body->velocity == NiPoint3(0, 0, 200));
    EXPECT_FLOAT_EQ(body->bodyParam, 0.12f);
    EXPECT_FALSE(body->bodyFlag);
    // The body carries it: up to v^2 / 2g = 50 and back down after 2v/g = 1 s.
    float top = 0.0f;
    int updates = 0;
    ASSERT_TRUE(stepUntil([&] {
        top = std::max(top, crew_->GetWorldTranslate().z);
        ++updates;
        return !inState(crew_, "FallingState");
    }));
    EXPECT_NEAR(top, 50.0f, 2.0f);
    EXPECT_NEAR(updates, 31, 2);
    EXPECT_EQ(crew_->GetDynBody(false), nullptr);
    ASSERT_TRUE(stepUntil([&] { return inState(crew_, "RunningState"); }));
    EXPECT_NEAR(crew_->GetWorldTranslate().z, 0.0f, 0.5f);
    EXPECT_EQ(life(trace.Lines()),
              (kPropelledWhileRunning + Lines{"crew: enter FallingState", "crew: skill falling start 0", kFollow} +
               kLandsOnItsFeet));
}


// The lines of one actor, its name taken off.
Lines of(const Lines& lines, const std::string& who) {
    Lines out;
    for (const std::string& l : lines)
        if (l.rfind(who + ": ", 0) == 0) out.push_back("crew: " + l.substr(who.size() + 2));
    return out;
}

const Lines kLandsBadly{
    "crew: enter MainChoice",          "crew: enter LandingBadState",        "crew: skill landing_bad start 4",
    "crew: send * @91",                kZoom,                                "crew: skill landing_bad end 4",
    "crew: skill seated_at_rest start 0",
};

// Dropped a little onto a 15 degree slope it lands on its feet; onto a 30 degree one it
// flails, slides down and lands badly at the bottom.
TEST_F(CrewWorld, AGentleSlopeIsLandedOnAndASteepOneIsNot) {
    load("crew_slopes");
    unit("W7188", "antigrav", {0, 300, 0});
    for (const char* name : {"onGentle", "onSteep"}) send(actor(name), kx::EV_GO);
    TraceText trace({.guards = false, .actor = true});
    for (const char* name : {"onGentle", "onSteep"})
        send(actor(name), new KxHitEvent(actor("antigrav"), {0, 0, 20}, nullptr, kx::EV_PROPEL));
    ASSERT_TRUE(stepUntil([&] { return inState(actor("onGentle"), "RunningState"); }));
    const NiPoint3 gentle = actor("onGentle")->GetWorldTranslate();  // where it landed
    ASSERT_TRUE(stepUntil([&] { return inState(actor("onSteep"), "LandingBadState"); }));
    steps(40);  // the bad landing ends and the crew member sits
    const Lines lines = life(trace.Lines());
    const Lines falls = kPropelledWhileRunning + Lines{"crew: enter FallingState", "crew: skill falling start 0", kFollow};
    const Lines landsOnGentle = falls + kLandsOnItsFeet;  // and runs on
    const Lines gentleLife = of(lines, "onGentle");
    EXPECT_EQ(Lines(gentleLife.begin(), gentleLife.begin() + std::min(gentleLife.size(), landsOnGentle.size())),
              landsOnGentle);
    EXPECT_EQ(of(lines, "onSteep"),
              (falls + Lines{"crew: skill falling stop 0", "crew: skill falling_flailing start 0",
                             "crew: exit FallingState", "crew: skill falling_flailing stop 0"} +
               kLandsBadly));
    // On the slope, with its feet on it (the slope's height at y is -tan(15) y).
    EXPECT_NEAR(gentle.z, -std::tan(0.2618f) * gentle.y, 1.5f);
    EXPECT_NEAR(actor("onSteep")->GetWorldTranslate().z, -200.0f, 0.5f);  // on the ground below
}


// A launch animation plays through the start of a flight: a flight that comes down before
// it ends is a bad landing (it flails first), a longer one lands on its feet.
TEST_F(CrewMain, ALandingWhileTheLaunchAnimationStillPlaysGoesBadly) {
    struct Case {
        float up;
        Lines afterLaunch;
        const char* end;
    };
    const Case cases[] = {
        {60.0f, Lines{"crew: skill flip stop 4", "crew: send crew @19", "crew: skill falling_flailing start 0", "crew: exit FallingState",
                      "crew: skill falling_flailing stop 0"} + kLandsBadly,
         "LandingBadState"},
        {300.0f, Lines{"crew: skill flip end 4", "crew: skill falling start 0"} + kLandsOnItsFeet, "RunningState"},
    };
    for (const Case& c : cases) {
        if (&c != cases) {  // a fresh world for each flight
            TearDown();
            SetUp();
        }
        plain(kx::EV_GO);
        TraceText trace({.guards = false, .actor = true});
        hit(kx::EV_PROPEL, "lev", {0, 0, c.up});
        ASSERT_TRUE(stepUntil([&] { return inState(crew_, c.end); })) << c.up;
        steps(40);
        EXPECT_EQ(life(trace.Lines()),
                  (kPropelledWhileRunning + Lines{"crew: enter FallingState", "crew: skill flip start 4", kFollow} +
                   c.afterLaunch))
            << c.up;
    }
}

TEST_F(CrewMain, ALaserHitInTheAirMakesItFlailAndLandBadly) {
    plain(kx::EV_GO);
    unit("W7204", "laser", {300, 100, 0});
    TraceText trace({.guards = false, .actor = true});
    hit(kx::EV_PROPEL, "antigrav", {0, 0, 300});
    steps(10);
    send(crew_, new KxActorEvent(actor("laser"), kx::EV_LASER_HIT));
    send(crew_, new KxActorEvent(actor("laser"), kx::EV_LASER_HIT));  // flailing already
    ASSERT_TRUE(stepUntil([&] { return inState(crew_, "LandingBadState"); }));
    steps(40);
    const Lines lines = life(trace.Lines());
    EXPECT_EQ(lines, (kPropelledWhileRunning +
                      Lines{"crew: enter FallingState", "crew: skill falling start 0", kFollow,
                            "crew: skill falling stop 0",
                            "crew: skill falling_flailing start 0", "crew: exit FallingState",
                            "crew: skill falling_flailing stop 0"} +
                      kLandsBadly));
    EXPECT_EQ(count(lines, "crew: send * @91"), 1);
    // Lost: no unit launches it again.
    TraceText after({.guards = false, .actor = true});
    hit(kx::EV_PROPEL, "tube", {0, 0, 300});
    EXPECT_TRUE(life(after.Lines()).empty());
}


const Lines kFlattened{
    "crew: exit RestState",          "crew: skill at_rest stop 0",    "crew: enter MainChoice",  "crew: enter FlattenedState",
    "crew: skill flattened start 4", "crew: send * @91",              kZoom,
    "crew: skill flattened end 4",   "crew: skill seated_at_rest start 0",
};

// A heavy crate falls onto the resting crew member from above.
TEST_F(CrewMain, AHeavyBodyLandingOnARestingCrewMemberFlattensIt) {
    KxActor* crate = unit("MK0036", "crate", {0, 100, 60});
    NiNode* box = new NiNode("box");
    NiCollisionVolume v;
    v.type = NiCollisionVolume::SPHERE;
    v.radius = 8.0f;
    box->SetCollisionVolume(v);
    crate->AttachChild(box);
    crate->Update();
    steps(3);  // the crew member has rested three polls
    TraceText trace({.guards = false, .actor = true});
    ASSERT_TRUE(crate->GetDynBody(true));
    ASSERT_TRUE(stepUntil([&] { return inState(crew_, "FlattenedState"); }, 60));
    steps(40);
    EXPECT_EQ(of(life(trace.Lines()), "crew"), kFlattened);
}

// What touches a resting crew member, injected as the contacts the platform would raise.
TEST_F(CrewMain, OnlyHeavyBodiesAndTheW7123KnockARestingCrewMemberDown) {
    struct Case {
        const char* type;  // null: a contact without an actor
        bool body;
        int polls;  // rested before the touch
        const char* state;
    };
    const Case cases[] = {
        {"MK0036", true, 3, "FlattenedState"}, {"mk0036", true, 3, "FlattenedState"},
        {"W7199", true, 3, "FlattenedState"},  {"w7075", true, 3, "FlattenedState"},
        {"MK0036", false, 3, "RestState"},     {"MK0036", true, 2, "RestState"},
        {"W7123", false, 3, "LandingBadState"}, {"W7123", false, 2, "RestState"},
        {"W7184", true, 3, "RestState"},       {nullptr, false, 3, "RestState"},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        KxActor* other = c.type ? unit(c.type, "other", {0, 90, 0}) : nullptr;
        if (other && c.body) other->GetDynBody(true)->velocity = NiPoint3(0, 0, -100);
        // The contacts of its first polls pass unseen: only the touch below counts.
        KxEventManager::Drain();
        for (int i = 0; i < c.polls; ++i) send(crew_, kx::EV_TICK);
        send(crew_, new KxContactEvent(kx::EV_CONTACT, other, crew_->GetObjectByName("prick"), {0, 100, 20},
                                       {0, 0, -1}));
        EXPECT_TRUE(inState(crew_, c.state)) << (c.type ? c.type : "no actor") << " after " << c.polls;
        if (other) other->RemoveDynBody();
    }
}


// ---------------------------------------------------------------- deadly surfaces

// The pools level with a deadly surface in its pit: a volume whose top lies at -100, 100 to
// 400 along x. Water, goo, foliage and fog are "nonsolid..." nodes themselves; the lava is a
// "lava" node under a "nonsolid..." one. The crew member is thrown into it from its ledge.
class CrewPools : public CrewWorld {
public:
    void SetUp() override {
        CrewWorld::SetUp();
        load("crew_pools");
        crew_ = actor("crew");
        unit("W7188", "antigrav", {-200, 0, 0});
        send(crew_, kx::EV_GO);
    }
    void fill(const char* surface) {
        NiPointer<KxActor> pool = new KxEnv("POOL", "pool");
        NiNode* holder = pool;
        if (std::string(surface) == "lava") {
            holder = new NiNode("nonsolid_pit");
            pool->AttachChild(holder);
        }
        NiNode* volume = new NiNode(surface);
        NiCollisionVolume v;
        v.type = NiCollisionVolume::BOX;
        v.halfExtents = NiPoint3(150, 100, 75);
        volume->SetCollisionVolume(v);
        volume->SetTranslate({250, 0, -175});
        holder->AttachChild(volume);
        space()->InsertActor(pool);
        space()->Update();
        KxCollisionChanged(space());
    }
    void throwIn() { send(crew_, new KxHitEvent(actor("antigrav"), {150, 0, 100}, nullptr, kx::EV_PROPEL)); }

    KxActor* crew_ = nullptr;
};

const Lines kThrownIn = kPropelledWhileRunning + Lines{"crew: enter FallingState", "crew: skill falling start 0", kFollow};

TEST_F(CrewPools, BelowTheFloorHeightADeadlySurfaceTrapsTheCrewMember) {
    struct Case {
        const char* surface;
        const char* trap;   // the skill, named like the trap
        float feetBelow;    // the feet have sunk below this height when it is caught
        float feetAbove;
    };
    const Case cases[] = {
        {"nonsolid_water", "water", -138.0f, -160.0f},  // the hips 8 under the surface
        {"nonsolid_foliage", "foliage", -138.0f, -160.0f},
        {"nonsolid_goo", "goo", -75.0f, -130.0f},       // the hips less than 25 above it
        {"lava", "magma", -80.0f, -130.0f},             // the hips less than 20 above it
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        KxDirector::instance()->floorHeight = -50.0f;
        fill(c.surface);
        TraceText trace({.guards = false, .actor = true});
        throwIn();
        ASSERT_TRUE(stepUntil([&] { return inState(crew_, "TrappedState"); })) << c.surface;
        steps(30);  // it stays
        EXPECT_EQ(life(trace.Lines()), (kThrownIn + Lines{"crew: exit FallingState", "crew: skill falling stop 0",
                                                          "crew: enter MainChoice", "crew: enter TrappedState",
                                                          std::string("crew: skill ") + c.trap + " start 0",
                                                          "crew: send * @91", kZoom}))
            << c.surface;
        const float feet = crew_->GetWorldTranslate().z;
        EXPECT_LT(feet, c.feetBelow) << c.surface;
        EXPECT_GT(feet, c.feetAbove) << c.surface;
        EXPECT_EQ(crew_->GetDynBody(false), nullptr);
    }
}

TEST_F(CrewPools, AboveTheFloorHeightTheSurfaceIsFallenThrough) {
    fill("nonsolid_water");  // the floor height stays far below
    TraceText trace({.guards = false, .actor = true});
    throwIn();
    ASSERT_TRUE(stepUntil([&] { return inState(crew_, "RunningState"); }));
    EXPECT_EQ(life(trace.Lines()), kThrownIn + kLandsOnItsFeet);
    EXPECT_NEAR(crew_->GetWorldTranslate().z, -300.0f, 0.5f);  // on the pit's bottom
}

// Fog announces the loss on each poll it is close enough, and the crew member falls on,
// flailing, to a bad landing.
TEST_F(CrewPools, FogAnnouncesTheLossAndTheFallGoesOn) {
    KxDirector::instance()->floorHeight = -50.0f;
    fill("nonsolid_fog");
    TraceText trace({.guards = false, .actor = true});
    throwIn();
    ASSERT_TRUE(stepUntil([&] { return inState(crew_, "LandingBadState"); }));
    steps(40);
    EXPECT_EQ(life(trace.Lines()),
              (kThrownIn + Lines{"crew: skill falling stop 0", "crew: skill falling_flailing start 0", "crew: send * @91",
                                 kZoom, "crew: send * @91", kZoom, "crew: exit FallingState",
                                 "crew: skill falling_flailing stop 0"} +
               kLandsBadly));
}


// ---------------------------------------------------------------- on its feet again

// Thrown straight up from where it stands, it lands there again and runs (standing still,
// as the running state is still empty).
void landAndRun(CrewMain& w) {
    w.plain(kx::EV_GO);
    w.hit(kx::EV_PROPEL, "antigrav", {0, 0, 200});
    ASSERT_TRUE(w.stepUntil([&] { return w.inState(w.crew_, "RunningState"); }));
}

TEST_F(CrewMain, APushTurnsACrewMemberOnItsFeetAndSendsItRunning) {
    landAndRun(*this);
    TraceText trace({.guards = false, .actor = true});
    byActor(kx::EV_PUSH, "plunger");
    EXPECT_EQ(life(trace.Lines()), (reenter(kRunExits) + Lines{"crew: enter RunningState", "crew: skill running start 18", kFollow}));
    const NiPoint3 facing = crew_->GetWorldRotate() * -NiPoint3::UNIT_Y;
    EXPECT_NEAR(facing.y, 1.0f, 1e-5f);  // it faced -Y before
    EXPECT_NEAR(facing.z, 0.0f, 1e-5f);
    // After the goal no push moves it.
    plain(kx::EV_GOAL);
    TraceText after({.guards = false, .actor = true});
    byActor(kx::EV_PUSH, "plunger");
    EXPECT_TRUE(life(after.Lines()).empty());
}

TEST_F(CrewMain, ALaserHitWhileRunningZapsItAndItsFaceChangesOnTheThirdPoll) {
    landAndRun(*this);
    unit("W7204", "laser", {300, 100, 0});
    TraceText trace({.guards = false, .actor = true});
    byActor(kx::EV_LASER_HIT, "laser");
    EXPECT_EQ(life(trace.Lines()), (kRunExits + Lines{"crew: enter ZappedState", "crew: skill zap start 0",
                                                      "crew: send * @91", kZoom}));
    for (int poll = 1; poll <= 4; ++poll) {
        steps(1);
        const int face = poll < 3 ? 0 : 2;
        EXPECT_EQ(textureFrame(crew_, "head_lod1"), face) << poll;
        EXPECT_EQ(textureFrame(crew_, "head_lod2"), face) << poll;
    }
    // Leaving stops the zap; the reset gives the face back.
    TraceText reset({.guards = false, .actor = true});
    plain(kx::EV_RESET);
    EXPECT_EQ(life(reset.Lines()),
              reenter(Lines{"crew: exit ZappedState", "crew: skill zap stop 0"}, kLetGo) + kRestEntry);
    EXPECT_EQ(textureFrame(crew_, "head_lod1"), 0);
    EXPECT_EQ(textureFrame(crew_, "head_lod2"), 0);
}


// ---------------------------------------------------------------- contacts in the air

// What another actor's touch does to a falling crew member, injected as the platform would
// raise it: the point lies at offset L below the prick sphere's centre (L runs from the
// point to the centre), the normal points toward the crew member.
TEST_F(CrewMain, AContactInTheAirLandsFlailsOrPassesByTheOtherActor) {
    enum Outcome { Lands, Flails, Passes };
    struct Case {
        const char* what;
        const char* type;  // "": no actor (level geometry)
        NiPoint3 unitBelowFeet;  // where the other actor stands, relative to the feet
        int polls;               // of the fall before the touch; 20 is past the top
        NiPoint3 offset;         // L
        NiPoint3 normal;
        Outcome outcome;
    };
    const NiPoint3 up(0, 0, 1), side(1, 0, 0);
    const Case cases[] = {
        {"before the first poll even flat ground is ignored", "", {}, 0, {0, 0, 10}, up, Passes},
        {"flat ground low on the sphere", "", {}, 3, {0, 0, 10}, up, Lands},
        {"the trampoline's net high above it bounces", "W7023", {0, 0, -40}, 3, {0, 0, 10}, up, Passes},
        {"the trampoline's low rim is ground", "W7023", {0, 0, -20}, 3, {0, 0, 10}, up, Lands},
        {"a teeter takes a steeper face", "W7027", {}, 3, {0, -6, 8}, {0, -0.6f, 0.8f}, Lands},
        {"a teeter too steep is a bump", "W7206", {}, 3, {-8, 0, 6}, {-0.8f, 0, 0.6f}, Flails},
        {"a baddie is never landed on", "H2002", {}, 3, {0, 0, 10}, up, Flails},
        {"a levitator well below lands it", "W7177", {0, 0, -20}, 3, {-8, 0, 6}, {-0.8f, 0, 0.6f}, Lands},
        {"a direction tile level with it is a bump", "W7179", {0, 0, 5}, 3, {-8, 0, 6}, {-0.8f, 0, 0.6f}, Flails},
        {"a touch more than 5 behind it passes", "W7184", {}, 3, {0, -8, 0}, {0, -1, 0}, Passes},
        {"a side touch while it rises away passes", "W7184", {}, 3, {0, 0, 10}, side, Passes},
        {"a side touch while it comes down flails", "W7184", {}, 20, {0, 0, 10}, side, Flails},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        plain(kx::EV_GO);
        hit(kx::EV_PROPEL, "antigrav", {0, 0, 200});
        steps(c.polls);
        const NiPoint3 feet = crew_->GetWorldTranslate();
        KxActor* other = *c.type ? unit(c.type, "other", feet + c.unitBelowFeet) : nullptr;
        if (other) other->Update();
        const NiPoint3 centre = feet + NiPoint3(0, 0, 10);
        TraceText trace({.guards = false, .actor = true});
        send(crew_, new KxContactEvent(*c.type ? kx::EV_CONTACT : kx::EV_COLLISION, other,
                                       crew_->GetObjectByName("prick"), centre - c.offset, c.normal));
        const Lines lines = life(trace.Lines());
        const bool flailed = std::find(lines.begin(), lines.end(), "crew: skill falling_flailing start 0") != lines.end();
        EXPECT_EQ(inState(crew_, "LandingGoodState"), c.outcome == Lands) << c.what;
        EXPECT_EQ(flailed, c.outcome == Flails) << c.what;
        if (c.outcome != Lands) {
            EXPECT_TRUE(inState(crew_, "FallingState")) << c.what;
        }
        // Another actor's touch also tells what the crew member weighs in on it.
        const bool momentum = std::any_of(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.rfind("crew: attr Momentum=", 0) == 0; });
        EXPECT_EQ(momentum, other && c.polls > 0) << c.what;
    }
}

// A levitator's propel during a fall is only remembered; when the fall ends on the crew
// member's feet just above and in front of that levitator, it is thrown again, with a flip.
TEST_F(CrewMain, ALevitatorWaitingBehindAGoodLandingThrowsTheCrewMemberAgain) {
    struct Case {
        const char* what;
        NiPoint3 levitator;
        const char* next;
    };
    const Case cases[] = {
        {"behind and below it", {0, 110, -5}, "FallingState"},
        {"level with it", {0, 110, 0}, "RunningState"},
        {"too far behind", {0, 130, -5}, "RunningState"},
        {"in front of it", {0, 90, -5}, "RunningState"},
        {"too far aside", {20, 110, -5}, "RunningState"},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        unit("W7177", "waiting", c.levitator);
        plain(kx::EV_GO);
        hit(kx::EV_PROPEL, "antigrav", {0, 0, 200});
        steps(5);
        hit(kx::EV_PROPEL, "waiting", {0, 0, 300});
        ASSERT_TRUE(inState(crew_, "FallingState")) << c.what;
        ASSERT_TRUE(stepUntil([&] { return inState(crew_, "LandingGoodState"); })) << c.what;
        TraceText trace({.guards = false, .actor = true});
        ASSERT_TRUE(stepUntil([&] { return !inState(crew_, "LandingGoodState"); })) << c.what;
        EXPECT_TRUE(inState(crew_, c.next)) << c.what;
        const Lines lines = life(trace.Lines());
        const bool flip = std::find(lines.begin(), lines.end(), "crew: skill flip start 4") != lines.end();
        EXPECT_EQ(flip, std::string(c.next) == "FallingState") << c.what;
    }
}

// Payloads are read only when they are of the class the code carries.
TEST_F(CrewMain, EventsOfTheWrongClassChangeNothingInTheAir) {
    plain(kx::EV_GO);
    hit(kx::EV_PROPEL, "tube", {0, 0, 300});
    steps(3);
    TraceText trace({.guards = false, .actor = true});
    plain(kx::EV_COLLISION);
    byActor(kx::EV_CONTACT, "tube");
    plain(kx::EV_ACTIVITY_DONE);
    hit(kx::EV_ACTOR_REMOVED, "crew");
    EXPECT_TRUE(life(trace.Lines()).empty());
    EXPECT_TRUE(inState(crew_, "FallingState"));
}


// ---------------------------------------------------------------- on foot: contacts, turns, climbs

// A body box of the given half size on a node of a unit, at a height above the unit's origin.
KxActor* withBox(KxActor* u, const NiPoint3& half, const NiPoint3& at = NiPoint3::ZERO) {
    NiNode* n = new NiNode("solid");
    n->SetTranslate(at);
    NiCollisionVolume v;
    v.type = NiCollisionVolume::BOX;
    v.halfExtents = half;
    n->SetCollisionVolume(v);
    u->AttachChild(n);
    u->Update();
    KxCollisionChanged(u->space);
    return u;
}

// What a running crew member makes of a touch, injected as the platform raises it: P is the
// point relative to its feet (it faces -Y: ahead is -Y, up +Z), N the normal toward it.
TEST_F(CrewMain, ARunningCrewMemberTurnsAtWallsAndReactsToWhatTouchesIt) {
    struct Case {
        const char* what;
        const char* type;  // null: level geometry (52); otherwise an actor touching it (53)
        bool body;         // the other actor is a dynamic body
        NiPoint3 point, normal;
        const char* state;
    };
    const NiPoint3 facingIt(0, 1, 0);
    const Case cases[] = {
        {"the floor under it", nullptr, false, {0, -5, 0}, {0, 0, 1}, "RunningState"},
        {"a wall behind it", nullptr, false, {0, 8, 18}, {0, -1, 0}, "RunningState"},
        {"a wall touched below 10", nullptr, false, {0, -9, 8}, facingIt, "RunningState"},
        {"a wall ahead", nullptr, false, {0, -9, 18}, facingIt, "WallTurnState"},
        {"a unit ahead is a wall", "TESTBLOCK", false, {0, -9, 18}, facingIt, "WallTurnState"},
        {"a unit without a type code is a wall", "", false, {0, -9, 18}, facingIt, "WallTurnState"},
        {"a W7196 is knocked away", "W7196", true, {0, -9, 18}, facingIt, "RunningState"},
        {"a levitator high on the prick turns it", "W7177", false, {0, -1, 19}, facingIt, "WallTurnState"},
        {"a levitator low on the prick is run over", "W7177", false, {0, -9, 5}, facingIt, "RunningState"},
        {"a direction tile is run over", "W7179", false, {0, -9, 5}, facingIt, "RunningState"},
        {"a falling crate flattens it", "mk0036", true, {0, -9, 18}, facingIt, "FlattenedState"},
        {"a crate standing ahead is a wall", "MK0036", false, {0, -9, 18}, facingIt, "WallTurnState"},
        {"a W7123 knocks it down", "w7123", false, {0, -9, 5}, facingIt, "LandingBadState"},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        plain(kx::EV_GO);
        steps(2);
        ASSERT_TRUE(inState(crew_, "RunningState")) << c.what;
        const NiPoint3 feet = crew_->GetWorldTranslate();
        KxActor* other = c.type ? unit(c.type, "other", feet + c.point) : nullptr;
        KxDynBody* body = other && c.body ? other->GetDynBody(true) : nullptr;
        if (body) body->moveVector = NiPoint3(0, 30, 0);
        const NiPoint3 before = crew_->previousTranslation;
        send(crew_, new KxContactEvent(c.type ? kx::EV_CONTACT : kx::EV_COLLISION, other,
                                       crew_->GetObjectByName("body"), feet + c.point, c.normal));
        EXPECT_TRUE(inState(crew_, c.state)) << c.what;
        // What turns it steps it back to where it stood before the move that touched.
        if (std::string(c.state) == "WallTurnState") {
            EXPECT_EQ(crew_->GetTranslate(), before) << c.what;
        }
        // The W7196 is sent away from the crew member (against the normal, flat) and up.
        if (body && c.type && std::string(c.type) == "W7196") {
            EXPECT_EQ(body->velocity, NiPoint3(0, 30 - 150, 50)) << c.what;
        }
    }
}

// At its second turn at the same wall, or the second turn by the same tile, the camera stops
// following the running crew member, unless exactly one camera action is queued.
TEST_F(CrewMain, MeetingTheSameWallOrTileAgainStopsTheCamera) {
    struct Case {
        const char* what;
        bool tile;
        int queued;  // camera actions queued when it meets the piece again
        bool follows;
    };
    const Case cases[] = {
        {"a wall again", false, 0, false},
        {"a wall again with one action queued", false, 1, true},
        {"a wall again with two actions queued", false, 2, false},
        {"a tile again", true, 0, false},
        {"a tile again with one action queued", true, 1, true},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        KxActor* piece = unit(c.tile ? "W7179" : "TESTBLOCK", "piece", {0, 0, 0});
        plain(kx::EV_GO);
        crew::CrewRecord* r = recordOf(crew_);
        for (int meeting = 0; meeting < 2; ++meeting) {
            ASSERT_TRUE(stepUntil([&] { return inState(crew_, "RunningState"); })) << c.what;
            steps(1);  // the camera actions of the entry are done
            if (meeting == 1)
                for (int i = 0; i < c.queued; ++i) KxIcam::AddAction(actor("floor"), 40, NiPoint3::ZERO, 0, 5.0f);
            const NiPoint3 ahead = crew_->GetWorldRotate() * -NiPoint3::UNIT_Y;
            if (c.tile)
                send(crew_, new KxHitEvent(piece, NiPoint3::ZERO, nullptr, kx::EV_TURN));
            else
                send(crew_, new KxContactEvent(kx::EV_CONTACT, piece, crew_->GetObjectByName("body"),
                                               crew_->GetWorldTranslate() + ahead * 9.0f + NiPoint3(0, 0, 18), -ahead));
            EXPECT_EQ(r->cameraFollow, meeting == 0 || c.follows) << c.what << " " << meeting;
        }
        EXPECT_EQ(c.tile ? r->turnSenders : r->bumpedActors, crew::ActorList{piece}) << c.what;
        KxIcam::CleanUp();
    }
}

// After the turn it looks ahead: with something right ahead, or no ground ahead, it runs on
// at once; with a clear way over ground it steps first. During a run it then runs on, after
// the goal it celebrates; the goal's mark is cleared on the way out.
TEST_F(CrewWorld, AfterAWallTurnItStepsOnlyOnAClearWayOverGround) {
    struct Case {
        const char* what;
        const char* level;
        NiPoint3 start;
        bool obstacle;  // 10 ahead (after the turn) at hip height
        bool goal;
        bool steps;
        const char* next;
    };
    const Case cases[] = {
        {"a clear way over the floor", "crew_flat", {0, 100, 0}, false, false, true, "RunningState"},
        {"something 10 ahead", "crew_flat", {0, 100, 0}, true, false, false, "RunningState"},
        {"no ground ahead (45 below the hips)", "crew_pools", {0, 40, 0}, false, false, false, "RunningState"},
        {"after the goal", "crew_flat", {0, 100, 0}, false, true, true, "SolvedState"},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        load(c.level);
        KxActor* crew = actor("crew");
        crew->SetTranslate(c.start);
        crew->Update();
        send(crew, kx::EV_GO);
        steps(2);
        const NiPoint3 feet = crew->GetWorldTranslate();
        if (c.obstacle) withBox(unit("TESTBLOCK", "obstacle", feet + NiPoint3(0, 12, 30)), {10, 2, 5});
        if (c.goal) send(crew, kx::EV_GOAL);
        TraceText trace({.guards = false, .actor = true});
        send(crew, new KxContactEvent(kx::EV_COLLISION, nullptr, crew->GetObjectByName("body"),
                                      feet + NiPoint3(0, -9, 18), NiPoint3(0, 1, 0)));
        ASSERT_TRUE(inState(crew, "WallTurnState")) << c.what;
        ASSERT_TRUE(stepUntil([&] { return !inState(crew, "WallTurnState"); }, 60)) << c.what;
        const Lines lines = life(trace.Lines());
        const auto left = std::find(lines.begin(), lines.end(), "crew: exit WallTurnState");
        ASSERT_TRUE(lines.end() - left >= 3) << c.what;
        EXPECT_EQ(*(left + 2), std::string("crew: enter ") + c.next) << c.what;
        EXPECT_EQ(count(lines, "crew: skill wallstep start 20"), c.steps ? 1 : 0) << c.what;
        EXPECT_FALSE(recordOf(crew)->puzzleSolved) << c.what;
        // The turn is the animation's: half a turn.
        EXPECT_NEAR((crew->GetWorldRotate() * -NiPoint3::UNIT_Y - NiPoint3::UNIT_Y).Length(), 0.0f, 1e-4f) << c.what;
    }
}

// Carried for the time the event gives, in frame times of 0.25 s: 0.5 s ends at the third
// poll (0.5 is not more than 0.5); no time at all at the first.
TEST(CrewCarried, EndsAtThePollWhoseSumPassesTheCarryTime) {
    struct Case {
        float seconds;
        int polls;
    };
    for (const Case c : {Case{0.5f, 3}, Case{0.0f, 1}, Case{-2.0f, 1}}) {
        KxDirector::instance()->Reset();
        host::Game game({PluginDir(), kData, 0.25f, 0});
        std::string error;
        ASSERT_TRUE(game.Plugins().LoadFile(PluginDir() + "/r4411.so", error)) << error;
        ASSERT_TRUE(game.LoadLevel(kData + "/levels/crew_flat.lvl", error)) << error;
        KxActor* crew = game.Space()->GetActorByInstanceName("crew");
        NiPointer<KxActor> carrier = new KxUnit("CARRIER", "carrier");
        carrier->SetTranslate({50, 0, 0});
        carrier->AttachChild(new NiNode("seat"));
        game.Space()->InsertActor(carrier);
        KxEventManager::SendEvent(crew, new KxEvent(kx::EV_GO));
        KxEventManager::SendEvent(crew, new KxHitEvent(carrier, {c.seconds, 0, 0}, carrier->GetObjectByName("seat"),
                                                       kx::EV_CARRY));
        KxEventManager::Drain();
        auto active = [&] {
            KxBehavior* b = crew->GetBehavior(0);
            return std::string(b->GetActiveState(b->GetMachine(0))->getName());
        };
        ASSERT_EQ(active(), "CarriedState") << c.seconds;
        int polls = 0;
        while (active() == "CarriedState" && polls < 10) {
            ASSERT_TRUE(game.Step(error)) << error;
            ++polls;
        }
        EXPECT_EQ(polls, c.polls) << c.seconds;
        EXPECT_EQ(active(), "RunningState") << c.seconds;
        game.Shutdown();
    }
    KxDirector::instance()->Reset();
}

// The ladder: climbed down from a node 35 or more above its origin, else up; the climb is
// ended by another actor's touch, but not by the ladder itself, a "P..." unit, W7016, W7179,
// W7177, or a turbo tube touching low from a face that does not point down.
TEST_F(CrewMain, ALadderIsClimbedByTheHeightOfItsNodeUntilSomethingTouches) {
    struct Case {
        const char* what;
        float nodeHeight;
        const char* toucher;  // null: nothing; "ladder": the ladder itself
        float touchHeight;    // above the toucher's origin
        float faceUp;         // the contact normal's Z
        const char* climb;
        bool interrupted;
    };
    const Case cases[] = {
        {"at 35 it climbs down", 35.0f, nullptr, 0, 0, "LadderDownState", false},
        {"below 35 it climbs up", 34.9f, nullptr, 0, 0, "LadderUpState", false},
        {"the ladder's own touch", 0.0f, "ladder", 5, 0, "LadderUpState", false},
        {"a platform", 0.0f, "P0001", 5, 0, "LadderUpState", false},
        {"a W7016", 0.0f, "W7016", 5, 0, "LadderUpState", false},
        {"a direction tile", 0.0f, "W7179", 5, 0, "LadderUpState", false},
        {"a levitator", 0.0f, "W7177", 5, 0, "LadderUpState", false},
        {"a turbo tube low, from a level face", 0.0f, "W7184", 10, 0.0f, "LadderUpState", false},
        {"a turbo tube low, from a face pointing down", 0.0f, "W7184", 10, -0.5f, "LadderUpState", true},
        {"a turbo tube high", 0.0f, "W7184", 20, 0.0f, "LadderUpState", true},
        {"a unit without a type code", 0.0f, "", 5, 0, "LadderUpState", true},
        {"another unit", 0.0f, "W7175", 5, 0, "LadderUpState", true},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        // The ladder faces the crew member: its node's +Y against the crew member's back.
        KxActor* ladder = unit("mk0040", "ladder", {0, 80, 0});
        ladder->SetRotate(NiMatrix3(5, NI_PI));
        NiNode* rung = new NiNode("ladder_dummy1");
        rung->SetTranslate({0, 0, c.nodeHeight});
        ladder->AttachChild(rung);
        ladder->Update();
        plain(kx::EV_GO);
        send(crew_, new KxHitEvent(ladder, NiPoint3::UNIT_X, rung, kx::EV_CLIMB_LADDER));
        ASSERT_TRUE(inState(crew_, c.climb)) << c.what;
        EXPECT_TRUE(crew_->IsIgnoringCollWith(ladder)) << c.what;
        // Its feet on the rung.
        EXPECT_NEAR((crew_->GetWorldTranslate() - rung->GetWorldTranslate()).Length(), 0.0f, 1e-4f) << c.what;
        steps(2);
        if (c.toucher) {
            KxActor* other = std::string(c.toucher) == "ladder" ? ladder : unit(c.toucher, "other", {0, 60, 0});
            send(crew_, new KxContactEvent(kx::EV_CONTACT, other, crew_->GetObjectByName("body"),
                                           other->GetWorldTranslate() + NiPoint3(0, 0, c.touchHeight),
                                           NiPoint3(0, std::sqrt(1 - c.faceUp * c.faceUp), c.faceUp)));
        }
        steps(2);  // an ended climb raises its 19 at the next update
        EXPECT_EQ(inState(crew_, "RunningState"), c.interrupted) << c.what;
        if (c.interrupted) {
            EXPECT_FALSE(crew_->IsIgnoringCollWith(ladder)) << c.what;
        }
    }
}

// A slide without a vector is no slide: the crew member runs on through its sender; stairs
// that do not take it (no X in the point) only mark it. Either way it runs over the next
// edge without turning or hopping.
TEST_F(CrewWorld, MarkedBySlideOrStairsItRunsOverAnEdge) {
    for (int code : {kx::EV_SLIDE, kx::EV_CLIMB_STAIRS}) {
        if (code != kx::EV_SLIDE) {
            TearDown();
            SetUp();
        }
        load("crew_step");
        KxActor* crew = actor("hopper");
        KxActor* sender = unit("W7999", "sender", {0, 0, 0});
        send(crew, kx::EV_GO);
        send(crew, new KxHitEvent(sender, NiPoint3::ZERO, nullptr, code));
        EXPECT_TRUE(inState(crew, "RunningState")) << code;
        EXPECT_EQ(crew->IsIgnoringCollWith(sender), code == kx::EV_SLIDE) << code;
        // The step ends 100 ahead: it runs on past the edge, into the air.
        TraceText trace({.guards = false, .actor = true});
        steps(60);
        EXPECT_TRUE(inState(crew, "RunningState")) << code;
        EXPECT_LT(crew->GetWorldTranslate().y, -100.0f) << code;
        EXPECT_EQ(recordOf(crew)->wantedBranch, "ToHop") << code;  // what a free edge stores
        EXPECT_EQ(count(life(trace.Lines()), "crew: enter HopState"), 0) << code;
    }
}

// The record's pointers to other actors are not counted: an actor that is removed is
// forgotten wherever the record names it, so that nothing is later sent to it or asked of it
// (the sanitizer build turns a pointer kept too long into a failure).
TEST_F(CrewMain, ARemovedActorIsForgottenWhereverTheRecordNamesIt) {
    // A ladder taken away while the crew member climbs it.
    KxActor* ladder = unit("mk0040", "ladder", {0, 80, 0}, "ladder_dummy1");
    ladder->SetRotate(NiMatrix3(5, NI_PI));
    ladder->Update();
    plain(kx::EV_GO);
    send(crew_, new KxHitEvent(ladder, NiPoint3::UNIT_X, ladder->GetObjectByName("ladder_dummy1"), kx::EV_CLIMB_LADDER));
    ASSERT_TRUE(inState(crew_, "LadderUpState"));
    space()->DelActor(ladder);
    KxEventManager::Drain();
    crew::CrewRecord* r = recordOf(crew_);
    EXPECT_EQ(r->ladderActor, nullptr);
    EXPECT_EQ(r->ladderNode, nullptr);
    ASSERT_TRUE(stepUntil([&] { return inState(crew_, "RunningState"); }, 90));  // the climb ends

    // A wall it turned at and a tile it obeyed.
    KxActor* wall = unit("TESTBLOCK", "wall", {0, 0, 0});
    KxActor* tile = unit("W7179", "tile", {0, 0, 0});
    steps(1);
    send(crew_, new KxHitEvent(tile, NiPoint3::ZERO, nullptr, kx::EV_TURN));
    const NiPoint3 ahead = crew_->GetWorldRotate() * -NiPoint3::UNIT_Y;
    send(crew_, new KxContactEvent(kx::EV_CONTACT, wall, crew_->GetObjectByName("body"),
                                   crew_->GetWorldTranslate() + ahead * 9.0f + NiPoint3(0, 0, 18), -ahead));
    EXPECT_EQ(r->bumpedActors, crew::ActorList{wall});
    EXPECT_EQ(r->turnSenders, crew::ActorList{tile});
    for (KxActor* gone : {wall, tile}) space()->DelActor(gone);
    KxEventManager::Drain();
    EXPECT_TRUE(r->bumpedActors.empty());
    EXPECT_TRUE(r->turnSenders.empty());
    ASSERT_TRUE(stepUntil([&] { return inState(crew_, "RunningState"); }, 90));

    // The unit it fell from, taken away during the fall.
    KxActor* seat = unit("W7201", "seat", crew_->GetWorldTranslate(), "seatNode");
    seat->AttachActor(crew_, static_cast<NiNode*>(seat->GetObjectByName("seatNode")), true);
    hit(kx::EV_PROPEL, "antigrav", {0, 0, 100});
    ASSERT_TRUE(inState(crew_, "FallingState"));
    EXPECT_EQ(r->fallFromActor, seat);
    space()->DelActor(seat);
    KxEventManager::Drain();
    EXPECT_EQ(r->fallFromActor, nullptr);
    ASSERT_TRUE(stepUntil([&] { return inState(crew_, "RunningState"); }, 120));  // it lands

    // A slider and stairs taken away while they carry it (without their nodes: it is not
    // attached to them, or it would leave the space with them).
    for (int code : {kx::EV_SLIDE, kx::EV_CLIMB_STAIRS}) {
        KxActor* carrier = unit("W7998", "carrier", {0, 0, 0});
        send(crew_, new KxHitEvent(carrier, NiPoint3::UNIT_X, nullptr, code));
        ASSERT_TRUE(inState(crew_, code == kx::EV_SLIDE ? "SlidingState" : "StairsDownState")) << code;
        space()->DelActor(carrier);
        KxEventManager::Drain();
        EXPECT_EQ(code == kx::EV_SLIDE ? r->slider : r->stairsActor, nullptr) << code;
        // Off the slide or the stairs it goes on, whatever comes then (here: the slide's end
        // lies on the floor, where it steps off and runs on).
        ASSERT_TRUE(stepUntil([&] { return !inState(crew_, "SlidingState") && !inState(crew_, "StairsDownState"); }, 200))
            << code;
        if (code == kx::EV_SLIDE) {
            ASSERT_TRUE(stepUntil([&] { return inState(crew_, "RunningState"); }, 120));
            EXPECT_TRUE(r->launchStyle.empty());
            plain(kx::EV_RESET);
            plain(kx::EV_GO);
        }
    }
}


// ---------------------------------------------------------------- the ground probe

// A scene built by hand: a root, actors hung under it, volumes on their nodes.
struct Scene {
    NiPointer<NiNode> root = new NiNode("root");
    KxActor* add(const char* type, const char* name, const NiPoint3& at, NiNode* under = nullptr) {
        NiPointer<KxActor> a = new KxUnit(type, name);
        a->SetTranslate(at);
        (under ? under : root.get())->AttachChild(a);
        return a;
    }
    static NiNode* box(NiNode* parent, const char* name, const NiPoint3& at, const NiPoint3& half = {20, 20, 2}) {
        NiNode* n = new NiNode(name);
        NiCollisionVolume v;
        v.type = NiCollisionVolume::BOX;
        v.halfExtents = half;
        n->SetCollisionVolume(v);
        n->SetTranslate(at);
        parent->AttachChild(n);
        return n;
    }
    void update() { root->Update(); }
};

// A ray straight down from 100 meets, nearest first: the crew member itself, a plate under
// a "nonsolid..." node of an actor, the mind-control orb, then a tile.
TEST(CrewGroundProbe, PickBelowFindsTheFirstRealActor) {
    Scene s;
    KxActor* self = s.add("R4411", "self", {});
    Scene::box(self, "body", {0, 0, 80});
    KxActor* cover = s.add("TESTUNIT", "cover", {});
    NiNode* soft = new NiNode("nonsolid_cover");
    cover->AttachChild(soft);
    NiNode* plate = Scene::box(soft, "plate", {0, 0, 60});
    KxActor* orb = s.add("MK0014", "orb", {});
    Scene::box(orb, "ball", {0, 0, 40});
    KxActor* tile = s.add("W7179", "tile", {});
    Scene::box(tile, "top", {0, 0, 20});
    s.update();
    std::unique_ptr<NiPick> pick(units::makeDownPick());
    ASSERT_TRUE(pick);
    const NiPoint3 from(0, 0, 100), down(0, 0, -1);

    const NiPick::Record* hit = crew::pickBelow(self, from, down, pick.get(), s.root, true);
    ASSERT_TRUE(hit);
    EXPECT_EQ(crew::owningActor(hit->object), tile);
    EXPECT_NEAR(hit->point.z, 22.0f, 1e-4f);
    EXPECT_NEAR(hit->normal.z, 1.0f, 1e-4f);

    hit = crew::pickBelow(self, from, down, pick.get(), s.root, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, plate);  // kept: its actor is the cover
    EXPECT_EQ(crew::owningActor(hit->object), cover);

    // Hidden objects are skipped whatever the flag; so are actors without a type code.
    plate->SetAppCulled(true);
    hit = crew::pickBelow(self, from, down, pick.get(), s.root, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(crew::owningActor(hit->object), tile);
    KxActor* nameless = s.add("", "nameless", {});
    Scene::box(nameless, "slab", {0, 0, 30});
    s.update();
    hit = crew::pickBelow(self, from, down, pick.get(), s.root, true);
    ASSERT_TRUE(hit);
    EXPECT_EQ(crew::owningActor(hit->object), tile);
    // Geometry of no actor is no ground.
    Scene::box(s.root, "loose", {0, 0, 10});
    tile->SetAppCulled(true);
    s.update();
    EXPECT_EQ(crew::pickBelow(self, from, down, pick.get(), s.root, true), nullptr);

    // Without a picker, or without a root and a space to aim at, nothing.
    EXPECT_EQ(crew::pickBelow(self, from, down, nullptr, s.root, true), nullptr);
    EXPECT_EQ(crew::pickBelow(self, from, down, pick.get(), nullptr, true), nullptr);
    EXPECT_EQ(crew::pickBelow(nullptr, from, down, pick.get(), nullptr, true), nullptr);
}

TEST(CrewGroundProbe, OwningActorStartsAboveTheNode) {
    Scene s;
    KxActor* outer = s.add("W7201", "seat", {});
    KxActor* inner = s.add("R4411", "rider", {}, outer);
    NiNode* seatNode = Scene::box(outer, "seatNode", {});
    NiNode* deep = new NiNode("deep");
    seatNode->AttachChild(deep);
    s.update();
    EXPECT_EQ(crew::owningActor(deep), outer);
    EXPECT_EQ(crew::owningActor(seatNode), outer);
    EXPECT_EQ(crew::owningActor(inner), outer);  // an actor's owner is the one above it
    EXPECT_EQ(crew::owningActor(outer), nullptr);
    EXPECT_EQ(crew::owningActor(s.root), nullptr);
    EXPECT_EQ(crew::owningActor(nullptr), nullptr);
}

// The running crew member stands at the origin facing -Y; the ground point Q is the
// origin. P is the contact, N its normal, h the contact's height above Q.
TEST(CrewGroundProbe, IsWallContactByHeightFaceAndUnit) {
    struct Case {
        const char* what;
        const char* unit;  // null: level geometry
        NiPoint3 unitAt;
        float unitTurn;  // about the vertical axis
        NiPoint3 p, n;
        bool wall;
    };
    const NiPoint3 front(0, 1, 0), up(0, 0, 1);  // a face toward the crew member, a floor
    const Case cases[] = {
        {"more than 4 behind", nullptr, {}, 0, {0, 5, 20}, front, false},
        {"4 behind still counts", nullptr, {}, 0, {0, 4, 20}, front, true},
        {"lower than 10", nullptr, {}, 0, {0, -5, 9.9f}, front, false},
        {"a floor lower than 15", nullptr, {}, 0, {0, -5, 12}, {0, 0.1f, 0.995f}, false},
        {"a floor at 16 goes on to the unit", nullptr, {}, 0, {0, -5, 16}, {0, 0.1f, 0.995f}, true},
        {"a plain wall", nullptr, {}, 0, {0, -5, 20}, front, true},
        // An aligned teeter is turned 0.1417 rad: its Y axis and the crew member's meet at 0.99.
        {"an aligned teeter, h 20, r.r 5000", "W7027", {0, -72.82f, 0}, NI_PI * 0.0451f, {0, -5, 20}, front, false},
        {"an aligned teeter, h 20, r.r 3000", "W7027", {0, -55.99f, 0}, NI_PI * 0.0451f, {0, -5, 20}, front, true},
        {"an aligned teeter, h 50", "W7206", {0, -200, 0}, NI_PI * 0.0451f, {0, -5, 50}, front, true},
        {"a teeter across the run", "W7027", {0, -200, 0}, NI_PI * 0.5f, {0, -5, 20}, front, true},
        {"W7164 with an upward face", "W7164", {0, -10, 0}, 0, {0, -5, 20}, {0, 0.6f, 0.8f}, false},
        {"W7164 low", "W7164", {0, -10, 0}, 0, {0, -5, 20}, front, true},
        {"W7164 higher than 80", "W7164", {0, -10, -70}, 0, {0, -5, 20}, front, false},
        {"W7163 higher than 25", "W7163", {0, -10, -10}, 0, {0, -5, 20}, front, false},
        {"W7033 turned", "W7033", {0, -10, 0}, NI_PI * 0.5f, {0, -5, 200}, front, true},
        {"W7033 aligned and low", "W7033", {0, -10, 0}, 0, {0, -5, 100}, front, true},
        {"W7033 aligned, high, centred", "W7033", {0, -10, 0}, 0, {0, -5, 200}, front, false},
        {"W7033 aligned, high, aside", "W7033", {-25, -10, 0}, 0, {0, -5, 200}, front, true},
        {"the turbo tube's side", "W7184", {-30, -10, 0}, 0, {0, -5, 20}, front, true},
        {"the turbo tube's top", "W7184", {0, -10, -40}, 0, {0, -5, 20}, front, true},
        {"the turbo tube's mouth", "W7184", {0, -10, 0}, 0, {0, -5, 20}, front, false},
        {"a direction tile", "W7179", {0, -10, 0}, 0, {0, -5, 20}, front, false},
        {"a levitator", "w7177", {0, -10, 0}, 0, {0, -5, 20}, front, false},
        {"W7202", "W7202", {0, -10, 0}, 0, {0, -5, 20}, front, false},
        {"any other unit", "W7175", {0, -10, 0}, 0, {0, -5, 20}, front, true},
    };
    for (const Case& c : cases) {
        Scene s;
        KxActor* self = s.add("R4411", "self", {});
        NiNode* translation = new NiNode("translation");
        self->AttachChild(translation);
        KxActor* unit = c.unit ? s.add(c.unit, "unit", c.unitAt) : nullptr;
        if (unit) unit->SetRotate(NiMatrix3(5, c.unitTurn));
        s.update();
        EXPECT_EQ(crew::isWallContact(self, translation, unit, c.p, c.n, NiPoint3::ZERO), c.wall) << c.what;
    }
    EXPECT_FALSE(crew::isWallContact(nullptr, nullptr, nullptr, {0, -5, 20}, front, NiPoint3::ZERO));
}

TEST(CrewGroundProbe, TypeCodeTests) {
    struct Case {
        const char* type;
        bool notConnection, operable;
    };
    const Case cases[] = {
        {"CN6901", false, false}, {"cn6901", true, false}, {"CN69", false, false},  {"CN6", true, false},
        {"W7004", true, true},    {"W7022", true, true},   {"W7186", true, true},   {"W7165", true, true},
        {"W7027", true, true},    {"W7206", true, true},   {"W7057", true, true},   {"W7201", true, true},
        {"w7004", true, false},   {"W7209", true, false},  {"Mk0048", true, false}, {"", true, false},
    };
    for (const Case& c : cases) {
        NiPointer<KxActor> a = new KxUnit(c.type, "a");
        EXPECT_EQ(crew::isNotConnection(a), c.notConnection) << c.type;
        EXPECT_EQ(crew::isOperableUnit(a), c.operable) << c.type;
    }
    EXPECT_TRUE(crew::isNotConnection(nullptr));
    EXPECT_FALSE(crew::isOperableUnit(nullptr));
}

// The crew member faces -Y (its back axis +Y); a teeter lies along its run when the teeter's
// own Y axis does.
TEST(CrewGroundProbe, IsRunOnUnitByTypeAndTeeterDirection) {
    struct Case {
        const char* type;
        float teeterTurn;
        float crewTilt;  // about X: the run direction keeps its horizontal part
        bool runOn;
    };
    const Case cases[] = {
        {"W7027", 0, 0, true},           {"w7206", NI_PI, 0, true},        {"W7027", 0.31f, 0, true},
        {"W7027", 0.33f, 0, false},      {"W7027", NI_PI * 0.5f, 0, false}, {"W7027", 0, 0.5f, true},
        {"P0001", 0, 0, true},           {"p77", 0, 0, true},              {"W7179", 0, 0, true},
        {"w7179", 0, 0, true},           {"W7175", 0, 0, false},           {"", 0, 0, false},
    };
    for (const Case& c : cases) {
        NiPointer<KxActor> unit = new KxUnit(c.type, "unit");
        NiPointer<KxActor> crewMember = new KxUnit("R4411", "crew");
        unit->SetRotate(NiMatrix3(5, c.teeterTurn));
        crewMember->SetRotate(NiMatrix3(3, c.crewTilt));
        unit->Update();
        crewMember->Update();
        EXPECT_EQ(crew::isRunOnUnit(unit, crewMember), c.runOn) << c.type << " " << c.teeterTurn << " " << c.crewTilt;
    }
    // Straight up or down the run has no horizontal direction: no teeter lies along it.
    NiPointer<KxActor> teeter = new KxUnit("W7027", "teeter");
    NiPointer<KxActor> upright = new KxUnit("R4411", "crew");
    upright->SetRotate(NiMatrix3(3, NI_PI * 0.5f));
    upright->Update();
    teeter->Update();
    EXPECT_FALSE(crew::isRunOnUnit(teeter, upright));
    EXPECT_FALSE(crew::isRunOnUnit(nullptr, upright));
}

TEST(CrewGroundProbe, SphereCentreOffsetAndGentleSlope) {
    NiCollisionVolume sphere;
    sphere.type = NiCollisionVolume::SPHERE;
    sphere.radius = 10.0f;
    sphere.center = NiPoint3(0, 2, 10);
    NiPointer<NiNode> node = new NiNode("prick");
    node->SetTranslate({5, 0, 1});
    node->SetRotate(NiMatrix3(5, NI_PI * 0.5f));
    node->Update();
    struct Offset {
        const NiCollisionVolume* sphere;
        NiAVObject* node;
        NiPoint3 p, expected;
    };
    // The centre (0, 2, 10) turned a quarter about Z is (2, 0, 10); plus (5, 0, 1): (7, 0, 11).
    const Offset offsets[] = {
        {&sphere, node, {0, 0, 0}, {7, 0, 11}},
        {&sphere, node, {7, 0, 1}, {0, 0, 10}},
        {nullptr, node, {7, 0, 1}, {0, 0, 0}},
        {&sphere, nullptr, {7, 0, 1}, {0, 0, 0}},
    };
    for (const Offset& c : offsets) {
        const NiPoint3 d = crew::sphereCentreOffset(c.sphere, c.node, c.p);
        EXPECT_NEAR((d - c.expected).Length(), 0.0f, 1e-4f) << c.p.x << " " << c.p.z;
    }
    NiPointer<KxActor> self = new KxUnit("R4411", "self");
    struct Slope {
        NiPoint3 d, n;
        bool gentle;
    };
    const float c26 = std::cos(0.46f), s26 = std::sin(0.46f);  // 26.4 degrees: past the limit of 25.8
    const Slope slopes[] = {
        {{0, 0, 10}, {0, 0, 1}, true},
        {{0, 0, 9.36f}, {0, 0, 1}, true},
        {{0, 0, 9.34f}, {0, 0, 1}, false},  // not low enough on the sphere
        {{0, 0, 10}, {0, 0.42f, 0.9075f}, true},
        {{0, 0, 10}, {0, s26, c26}, false},  // a face too steep
    };
    for (const Slope& c : slopes) EXPECT_EQ(crew::isGentleSlope(self, &sphere, c.d, c.n), c.gentle) << c.d.z << " " << c.n.z;
    EXPECT_FALSE(crew::isGentleSlope(nullptr, &sphere, {0, 0, 10}, {0, 0, 1}));
    EXPECT_FALSE(crew::isGentleSlope(self, nullptr, {0, 0, 10}, {0, 0, 1}));
}

TEST(CrewGroundProbe, HasAncestorNamedStopsAtTheActor) {
    Scene s;
    NiNode* lava = new NiNode("Lava");
    s.root->AttachChild(lava);
    KxActor* pool = s.add("POOL", "lava", {}, lava);  // an actor named like the surface does not count
    NiNode* surface = new NiNode("nonsolid_surface");
    pool->AttachChild(surface);
    NiNode* lavaInPool = new NiNode("LAVA");
    surface->AttachChild(lavaInPool);
    NiNode* drop = new NiNode("drop");
    lavaInPool->AttachChild(drop);
    EXPECT_TRUE(crew::hasAncestorNamed(drop, "lava"));  // any case
    EXPECT_TRUE(crew::hasAncestorNamed(lavaInPool, "lava"));
    EXPECT_FALSE(crew::hasAncestorNamed(surface, "lava"));  // the walk stops at the actor
    EXPECT_FALSE(crew::hasAncestorNamed(pool, "lava"));
    EXPECT_TRUE(crew::hasAncestorNamed(lava, "lava"));  // no actor above it
    EXPECT_FALSE(crew::hasAncestorNamed(drop, nullptr));
    EXPECT_FALSE(crew::hasAncestorNamed(nullptr, "lava"));
}

TEST(CrewGroundProbe, SetTextureFrameOnlyWithinTheFrames) {
    NiPointer<NiNode> head = new NiNode("head_lod1");
    NiPointer<NiTextureProperty> face = new NiTextureProperty();
    face->frameCount = 3;
    head->AttachProperty(face);
    struct Case {
        int frame;
        int shown;
    };
    for (Case c : {Case{2, 2}, Case{5, 2}, Case{3, 2}, Case{-1, 2}, Case{0, 0}, Case{1, 1}}) {
        crew::setTextureFrame(head, c.frame);
        EXPECT_EQ(face->currentFrame, c.shown) << c.frame;
    }
    NiPointer<NiNode> bare = new NiNode("bare");
    crew::setTextureFrame(bare, 1);  // no texture: nothing
    crew::setTextureFrame(nullptr, 1);
}


// ---------------------------------------------------------------- the model

const KxModel* crewModel(const char* type) {
    KxModelLibrary::SetDirectory(kData + "/models");
    std::string error;
    const KxModel* m = KxModelLibrary::Get(type, error);
    EXPECT_TRUE(m) << error;
    return m;
}

TEST(CrewModel, CarriesEverySkillTheCrewStatesStart) {
    const char* const skills[] = {
        "at_rest", "fidget_a", "fidget_b", "fidget_c", "fidget_d", "listening_to_earphone", "seated_at_rest",
        "victory", "lever_pulla", "lever_pullb", "running", "hop_a", "wallturn", "wallstep", "ladder_up",
        "ladder_down", "stepdownr2l", "stepdownl2r", "stepupr2l", "stepupl2r", "sliding", "off slide", "falling",
        "turbo", "falling_flailing", "flip", "hop_b", "off slide fall", "w7004_flip", "w7022_off", "w7027_launch",
        "w7165_ropecut", "w7201_off", "landing_good", "landing_bad", "flattened", "zap", "water", "foliage", "goo",
        "magma", "guard", "sentry", "radiation Worker", "overall Worker", "Handcart Worker", "on handcart",
        "Follower", "shark", "Mk0048_at_rest", "w7004_at_rest", "w7004_fidget", "w7004_jumping", "w7022_at_rest",
        "w7022_fidget", "w7022_fuse_lit", "w7027_at_rest", "w7057_at_rest", "w7057_fidget", "w7057_activated",
        "w7165_at_rest", "w7165_fidget", "w7186_at_rest", "w7186_fidget", "w7186_activated", "w7201_at_rest",
        "w7201_activated"};
    for (const char* type : {"R4411", "R4416"}) {
        const KxModel* m = crewModel(type);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->behaviour, "DazudIdu");
        EXPECT_EQ(m->actorClass, "unit");
        for (const char* name : skills) EXPECT_TRUE(m->FindSkill(name)) << type << " " << name;
        // What is played once must end by itself.
        for (const char* once : {"landing_good", "landing_bad", "flattened", "flip", "hop_a", "Handcart Worker",
                                 "w7004_jumping", "lever_pulla", "fidget_a", "wallturn", "wallstep", "ladder_up",
                                 "sliding", "off slide", "stepdownr2l", "stepupl2r", "w7201_activated"})
            EXPECT_FALSE(m->FindSkill(once)->loops) << once;
    }
}

// A launch animation must be over before a normal flight comes down, or every landing after
// a launch would be a bad one. The shortest normal flight is a hop: 154 up at gravity 400,
// 0.77 s back to its own height.
TEST(CrewModel, LaunchAnimationsEndBeforeAHopComesDown) {
    const KxModel* m = crewModel("R4411");
    ASSERT_TRUE(m);
    const float hopFlight = 2.0f * 154.0f / 400.0f;
    const std::pair<const char*, float> launches[] = {
        {"flip", 1.0f},          {"hop_b", 1.0f},         {"off slide fall", 1.0f}, {"w7004_flip", 1.5f},
        {"w7022_off", 1.0f},     {"w7027_launch", 1.0f},  {"w7165_ropecut", 1.0f},  {"w7201_off", 1.0f},
    };
    for (const auto& [name, factor] : launches) {
        const KxSkillInfo* s = m->FindSkill(name);
        ASSERT_TRUE(s) << name;
        EXPECT_FALSE(s->loops) << name;
        EXPECT_LT(s->duration / factor, hopFlight) << name;
    }
}

// It stands on its feet with a sphere of radius 10 resting on them, its hips 30 up, and the
// two head nodes show their normal face of several frames.
TEST_F(CrewMain, TheCrewBodyStandsOnItsPrickSphere) {
    NiAVObject* prick = crew_->GetObjectByName("prick");
    ASSERT_TRUE(prick);
    EXPECT_EQ(prick->GetCollisionVolume().type, NiCollisionVolume::SPHERE);
    EXPECT_EQ(prick->GetCollisionWorldRadius(), 10.0f);
    EXPECT_NEAR(prick->GetCollisionWorldCenter().z - crew_->GetWorldTranslate().z, 10.0f, 1e-5f);
    EXPECT_NEAR((crew_->GetObjectByName("translation")->GetWorldTranslate() - crew_->GetWorldTranslate()).Length(), 0.0f,
                1e-5f);
    EXPECT_NEAR(crew_->GetObjectByName("-hips")->GetWorldTranslate().z, 30.0f, 1e-5f);
    for (const char* head : {"head_lod1", "head_lod2"}) {
        NiProperty* p = crew_->GetObjectByName(head)->GetProperty(NiTextureProperty::ms_iType);
        ASSERT_TRUE(p) << head;
        EXPECT_GE(static_cast<NiTextureProperty*>(p)->frameCount, 3) << head;
    }
    // Its trunk, a smaller sphere, clear of the ground: what it runs with.
    NiAVObject* trunk = crew_->GetObjectByName("body");
    ASSERT_TRUE(trunk);
    EXPECT_EQ(trunk->GetCollisionVolume().type, NiCollisionVolume::SPHERE);
    EXPECT_EQ(trunk->GetCollisionWorldRadius(), 9.0f);
    EXPECT_NEAR(trunk->GetCollisionWorldCenter().z - crew_->GetWorldTranslate().z, 18.0f, 1e-5f);
    // Standing on the floor it is at rest: nothing falls or touches; at the third poll it
    // lets the camera go.
    TraceText trace({.guards = false, .actor = true});
    steps(30);
    EXPECT_EQ(life(trace.Lines()), Lines{kLetGo});
    EXPECT_TRUE(inState(crew_, "RestState"));
}

TEST(CrewModel, ATextureNeedsAFrameCount) {
    struct Case {
        const char* text;
        const char* error;  // null: it reads
    };
    const Case cases[] = {
        {"node face - texture 4\n", nullptr},
        {"node face - sphere 2 texture 3\n", nullptr},
        {"node face - box 1 1 1 texture 2 at 0 0 1\n", nullptr},
        {"node face - texture\n", "models/X:1: a number of frames from 1 to 1000 after texture"},
        {"node face - texture 0\n", "models/X:1: a number of frames from 1 to 1000 after texture"},
        {"node face - texture many\n", "models/X:1: a number of frames from 1 to 1000 after texture"},
    };
    for (const Case& c : cases) {
        kxdata::Document doc;
        std::string error;
        ASSERT_TRUE(doc.Parse(c.text, "models/X", error));
        KxModel m;
        EXPECT_EQ(KxModel::FromDocument(doc, "X", m, error), c.error == nullptr) << c.text;
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.text;
        } else {
            EXPECT_GT(m.nodes.at(0).textureFrames, 1) << c.text;
        }
    }
}


// Landed where a contact said so, the crew member is set onto the ground under it on each
// poll: feet up to 20 above the ground come down, feet in the ground come up, feet higher
// up stay.
TEST_F(CrewMain, AGoodLandingSetsItsFeetOntoGroundCloseBelow) {
    struct Case {
        float feet;
        float after;
    };
    for (Case c : {Case{15, 0}, Case{19, 0}, Case{25, 25}, Case{-5, 0}}) {
        if (c.feet != 15) {
            TearDown();
            SetUp();
        }
        plain(kx::EV_GO);
        hit(kx::EV_PROPEL, "antigrav", {0, 0, 200});
        steps(3);
        crew_->SetTranslate({0, 100, c.feet});
        crew_->Update();
        const NiPoint3 feet = crew_->GetWorldTranslate();
        send(crew_, new KxContactEvent(kx::EV_COLLISION, actor("floor"), crew_->GetObjectByName("prick"), feet,
                                       NiPoint3::UNIT_Z));
        ASSERT_TRUE(inState(crew_, "LandingGoodState")) << c.feet;
        steps(2);
        EXPECT_NEAR(crew_->GetWorldTranslate().z, c.after, 1e-3f) << c.feet;
    }
}


// The fall sets the crew member upright with its heading kept; one lying with its back
// straight up or down keeps its rotation.
TEST_F(CrewMain, AFallSetsTheCrewMemberUpright) {
    struct Case {
        const char* what;
        NiMatrix3 pose;
        NiPoint3 up;  // its up axis once falling
    };
    const Case cases[] = {
        {"leaning", NiMatrix3(5, 1.0f) * NiMatrix3(3, 0.3f), NiPoint3::UNIT_Z},
        {"lying on its back", NiMatrix3(3, NI_PI * 0.5f), NiMatrix3(3, NI_PI * 0.5f) * NiPoint3::UNIT_Z},
    };
    for (const Case& c : cases) {
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        crew_->SetRotate(c.pose);
        crew_->Update();
        const NiPoint3 back = crew_->GetWorldRotate() * NiPoint3::UNIT_Y;
        plain(kx::EV_GO);
        hit(kx::EV_PROPEL, "antigrav", {0, 0, 200});
        ASSERT_TRUE(inState(crew_, "FallingState")) << c.what;
        const NiMatrix3& r = crew_->GetWorldRotate();
        EXPECT_NEAR((r * NiPoint3::UNIT_Z - c.up).Length(), 0.0f, 1e-5f) << c.what;
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(r.GetCol(col).Length(), 1.0f, 1e-5f) << c.what << " " << col;
        // The heading is kept: the back axis keeps its horizontal direction.
        const NiPoint3 flatBack = NiPoint3(back.x, back.y, 0).UnitVector();
        if (flatBack != NiPoint3::ZERO) {
            EXPECT_NEAR(((r * NiPoint3::UNIT_Y) - flatBack).Length(), 0.0f, 1e-5f) << c.what;
        }
    }
}

// A crew actor whose body lacks the "prick" node has no sphere to land on: every contact is
// a bump, and it stays in the air flailing, lost to no one.
TEST_F(CrewMain, WithoutAPrickNodeNoContactIsALanding) {
    std::string error;
    const KxModel* model = KxModelLibrary::Get("R4411", error);
    ASSERT_TRUE(model) << error;
    NiPointer<KxActor> bare = new KxUnit("R4411", "bare");
    bare->ApplyModel(*model);
    NiAVObject* prick = bare->GetObjectByName("prick");
    prick->GetParent()->DetachChild(prick);
    bare->SetTranslate({0, -100, 0});
    bare->AddBehavior(game_->Plugins().CreateBehavior("DazudIdu"));
    space()->InsertActor(bare);
    ASSERT_TRUE(recordOf(bare));
    EXPECT_EQ(recordOf(bare)->prickNode, nullptr);
    send(bare, kx::EV_GO);
    send(bare, new KxHitEvent(actor("antigrav"), {0, 0, 200}, nullptr, kx::EV_PROPEL));
    TraceText trace({.guards = false, .actor = true});
    steps(60);
    EXPECT_TRUE(inState(bare, "FallingState"));
    const Lines lines = life(trace.Lines());
    EXPECT_EQ(count(lines, "bare: skill falling_flailing start 0"), 1);
    EXPECT_EQ(count(lines, "bare: send * @91"), 0);
}

}  // namespace
