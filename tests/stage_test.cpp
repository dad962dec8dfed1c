// Actors, spaces, levels and the update loop, through the host's game with real plug-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "BadLevels.h"
#include "Harness.h"
#include "TraceText.h"
#include "data/DataFile.h"
#include "host/Game.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"

using testing_support::TestPluginDir;
using testing_support::TraceOptions;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;

// A game over the test plug-ins and the project's data, with a level written by the test.
class Stage : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxstage");
        std::filesystem::create_directories(dir_);
        game_ = std::make_unique<host::Game>(host::GameOptions{TestPluginDir(), kData, 1.0f / 30.0f, 0});
        std::string error;
        game_->LoadPlugins(error);  // the broken test libraries are reported; the good ones load
    }
    void TearDown() override {
        game_.reset();
        std::filesystem::remove_all(dir_);
    }
    bool load(const std::string& text, std::string& error) {
        const std::string path = (dir_ / "level.lvl").string();
        std::ofstream(path) << text;
        return game_->LoadLevel(path, error);
    }
    void steps(int n) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    KxActor* actor(const char* name) { return game_->Space()->GetActorByInstanceName(name); }

    std::filesystem::path dir_;
    std::unique_ptr<host::Game> game_;
};

const char* kTwoProbes =
    "space Test\n"
    "actor TESTENV env1 -\nend\n"
    "actor TESTPROBE p1\n  at 0 0 0\nend\n"
    "actor TESTPROBE p2\n  at 50 0 0\n  attr Label s \"second one\"\n  attr List s a,b,,d\nend\n";

TEST_F(Stage, AttributesAreTypedAndTheListFormIsIndexed) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p2");
    ASSERT_TRUE(p);
    struct Case {
        const char* name;
        int index;
        bool found;
        const char* value;
    };
    const Case list[] = {{"List", 0, true, "a"}, {"List", 1, true, "b"}, {"List", 2, true, ""},
                         {"List", 3, true, "d"}, {"List", 4, false, "untouched"}, {"List", -1, false, "untouched"},
                         {"Missing", 0, false, "untouched"}};
    for (const Case& c : list) {
        std::string v = "untouched";
        EXPECT_EQ(p->GetAttribute(c.name, c.index, v), c.found) << c.name << c.index;
        EXPECT_EQ(v, c.value) << c.name << c.index;
    }
    long i = -7;
    float f = -7.0f;
    std::string s;
    EXPECT_TRUE(p->GetAttribute("Waving", i));  // the model's default
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(p->GetAttribute("Waving", f));
    EXPECT_TRUE(p->GetAttribute("Label", s));
    EXPECT_EQ(s, "second one");  // the level overrides the model
    i = -7;
    EXPECT_FALSE(p->GetAttribute("Label", i));  // text that is no number
    EXPECT_EQ(i, -7);
    p->SetAttribute("Speed", 2.5f, false);
    EXPECT_TRUE(p->GetAttribute("Speed", i));
    EXPECT_EQ(i, 2);
    char small[4];
    EXPECT_TRUE(p->GetAttribute("Label", small, sizeof small));
    EXPECT_STREQ(small, "sec");
}

TEST_F(Stage, NotifiedWritesQueue25AndSendAttributeEventsNamesEach) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p1");
    TraceText trace({.guards = false, .actor = true});
    p->SetAttribute("BeltSpeed", 1, true);
    p->SetAttribute("Quiet", 1, false);
    KxEventManager::Drain();
    p->SendAttributeEvents();
    KxEventManager::Drain();
    Lines got;
    for (auto& l : trace.Take())
        if (l.find("attr ") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, (Lines{"p1: attr BeltSpeed=1", "p1: attr Quiet=1", "p1: attr BeltSpeed", "p1: attr Waving",
                          "p1: attr Label", "p1: attr BeltSpeed", "p1: attr Quiet"}));
}

TEST_F(Stage, DeferredDeleteRaises24AndTheActorIsGone) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    TraceText trace({.guards = false, .actor = true});
    game_->Space()->SetDeleted(actor("p1"));
    steps(1);
    EXPECT_EQ(actor("p1"), nullptr);
    Lines got = trace.Take();
    EXPECT_NE(std::find(got.begin(), got.end(), "p2: removed p1"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "p1: removed p1"), got.end());
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

TEST_F(Stage, SkillsEndByThemselvesOnlyWithModeBit4) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p1");
    struct Case {
        int mode;
        bool ends;
    };
    for (Case c : {Case{0, false}, Case{16, false}, Case{18, false}, Case{4, true}, Case{20, true}, Case{22, true}}) {
        NiPointer<KxSkill> s = p->AddSkill("wave", c.mode);
        ASSERT_TRUE(s);
        TraceText trace({.guards = false});
        steps(12);  // 0.4 s, past the wave's 0.25 s
        const bool ended = std::find(trace.Lines().begin(), trace.Lines().end(), "done wave (wave)") !=
                               trace.Lines().end() ||
                           !s->IsActive();
        EXPECT_EQ(ended, c.ends) << "mode " << c.mode;
        p->RemoveActivity(s);
    }
    EXPECT_EQ(p->AddSkill("no such skill", 4), nullptr);
}

TEST_F(Stage, RemovingAnActivityRaisesNothing) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p1");
    NiPointer<KxSkill> s = p->AddSkill("wave", 4);
    TraceText trace({.offered = true, .guards = false});
    p->RemoveActivity(s);
    p->RemoveActivity(s);        // finished: ignored
    p->RemoveActivity(nullptr);  // ignored
    steps(12);
    for (const auto& l : trace.Lines()) EXPECT_EQ(l.find("@19"), std::string::npos) << l;
}

TEST_F(Stage, MotionSkillMovesItsActorAlongItsFacing) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p = actor("p1");
    NiPointer<KxSkill> walk = p->AddSkill("walk", 0);
    steps(1);
    const NiPoint3 after1 = p->GetTranslate();
    EXPECT_NEAR(after1.y, -1.0f, 1e-4f);  // 30 units/s along -Y for 1/30 s
    EXPECT_NEAR(p->previousTranslation.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p->motionVector.y, -30.0f, 1e-3f);
    walk->skillFactor = 2.0f;
    steps(1);
    EXPECT_NEAR(p->GetTranslate().y, -3.0f, 1e-4f);
    EXPECT_NEAR(p->previousTranslation.y, after1.y, 1e-6f);
}

TEST_F(Stage, AttachKeepsWorldOrLocalPoseAndDetachKeepsWorld) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* carrier = actor("p1");
    KxActor* rider = actor("p2");
    carrier->SetRotate(NiMatrix3(5, 1.5707964f));
    carrier->SetTranslate(NiPoint3(10, 0, 0));
    carrier->Update();
    NiNode* hand = static_cast<NiNode*>(carrier->GetObjectByName("hand"));
    ASSERT_TRUE(hand);
    rider->Update();
    const NiPoint3 world = rider->GetWorldTranslate();
    TraceText trace({.offered = true, .guards = false});
    carrier->AttachActor(rider, hand, true);
    EXPECT_EQ(rider->attachedTo, carrier);
    EXPECT_NEAR((rider->GetWorldTranslate() - world).Length(), 0.0f, 1e-3f);
    carrier->AttachActor(rider, hand, true);  // again: nothing changes
    int it = 0;
    EXPECT_EQ(carrier->GetNextSubActor(it), rider);
    EXPECT_EQ(carrier->GetNextSubActor(it), nullptr);
    carrier->SetTranslate(NiPoint3(20, 0, 0));
    carrier->Update();
    const NiPoint3 carried = rider->GetWorldTranslate();
    EXPECT_NEAR((carried - world).Length(), 10.0f, 1e-3f);  // it went with its carrier
    carrier->DetachActor(rider);
    EXPECT_EQ(rider->attachedTo, nullptr);
    EXPECT_NEAR((rider->GetWorldTranslate() - carried).Length(), 0.0f, 1e-3f);
    carrier->DetachActor(rider);  // not attached: ignored
    // Keeping the local pose: the rider's translation becomes its offset from the hand.
    rider->SetTranslate(NiPoint3(1, 2, 3));
    carrier->AttachActor(rider, hand, false);
    EXPECT_NEAR((rider->GetTranslate() - NiPoint3(1, 2, 3)).Length(), 0.0f, 1e-6f);
    KxEventManager::Drain();
    EXPECT_TRUE(trace.Lines().empty());  // attaching raises nothing
}

// The order of one update: poll, activities (19), timer (56), in one trace.
TEST_F(Stage, UpdateLoopOrder) {
    std::string error;
    ASSERT_TRUE(load("space T\nactor TESTPROBE p1\nend\n", error)) << error;
    KxEventManager::SendEvent(nullptr, new KxEvent(43));
    KxEventManager::Drain();
    TraceText trace({.guards = false});
    steps(9);  // 0.3 s: the wave (0.25 s) ends in update 8; timers at 0.1, 0.2, 0.3
    Lines got;
    for (auto& l : trace.Take())
        if (l.rfind("fire", 0) == 0 || l.rfind("done", 0) == 0 || l.rfind("skill", 0) == 0) got.push_back(l);
    EXPECT_EQ(got, (Lines{"fire MainState>MainState @56 k2", "fire MainState>MainState @56 k2", "skill wave end 4",
                          "fire Moving>Moving @19 k2", "done wave (wave)", "fire MainState>MainState @56 k2"}));
}

TEST_F(Stage, SavedLevelLoadsBackIdentically) {
    std::string error;
    ASSERT_TRUE(load(kTwoProbes, error)) << error;
    KxActor* p2 = actor("p2");
    p2->SetRotate(NiMatrix3(5, 0.75f));
    p2->SetAttribute("Quote", "say \"hi\" \\ there", false);
    actor("p1")->AttachActor(p2, static_cast<NiNode*>(actor("p1")->GetObjectByName("hand")), false);
    game_->Space()->SetOption("Training", "2");
    KxSpace::SetLevelDirectory(dir_.string());
    ASSERT_EQ(KxSpace::Save(game_->Space(), "saved", true), 0) << KxSpace::LastError();
    EXPECT_NE(KxSpace::Save(game_->Space(), "saved", false), 0);  // exists
    EXPECT_NE(KxSpace::Save(game_->Space(), "../escape", true), 0);
    EXPECT_NE(KxSpace::Save(game_->Space(), "a/b", true), 0);
    PuzInfo first, second;
    ASSERT_EQ(KxSpace::ReadPuzInfo("saved", first), 0) << KxSpace::LastError();
    // Load it into a second game and save again: the same file.
    host::Game other({TestPluginDir(), kData, 1.0f / 30.0f, 0});
    other.LoadPlugins(error);
    KxSpace::SetLevelDirectory(dir_.string());
    ASSERT_TRUE(other.LoadLevel((dir_ / "saved.lvl").string(), error)) << error;
    KxActor* back = other.Space()->GetActorByInstanceName("p2");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->attachedTo, other.Space()->GetActorByInstanceName("p1"));
    std::string quote;
    EXPECT_TRUE(back->GetAttribute("Quote", quote));
    EXPECT_EQ(quote, "say \"hi\" \\ there");
    other.Space()->SetName("Test");
    ASSERT_EQ(KxSpace::Save(other.Space(), "again", true), 0) << KxSpace::LastError();
    std::ifstream a(dir_ / "saved.lvl"), b(dir_ / "again.lvl");
    std::string ta((std::istreambuf_iterator<char>(a)), {}), tb((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(ta, tb);
    ASSERT_EQ(KxSpace::ReadPuzInfo("again", second), 0);
    EXPECT_EQ(first.actors.size(), second.actors.size());
}

using testing_support::BadLevel;
using testing_support::kBadLevels;

class BadLevels : public ::testing::TestWithParam<BadLevel> {};

TEST_P(BadLevels, GiveFileLineAndWhatWasExpected) {
    const BadLevel& c = GetParam();
    const auto dir = std::filesystem::temp_directory_path() / ("kxbad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (std::string(c.name) + ".lvl")).string();
    std::ofstream(path, std::ios::binary) << c.text;
    host::Game game({TestPluginDir(), kData, 1.0f / 30.0f, 0});
    std::string error;
    game.LoadPlugins(error);
    error.clear();
    EXPECT_FALSE(game.LoadLevel(path, error));
    EXPECT_EQ(error, path + c.message);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Table, BadLevels, ::testing::ValuesIn(kBadLevels),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadModel {
    const char* name;
    std::string_view text;
    const char* message;
};
// depth nodes, each on the one before; the 60,000-deep file used to overflow the stack.
std::string nestedNodes(int depth) {
    std::string text = "node n0 -\n";
    for (int i = 1; i < depth; ++i) text += "node n" + std::to_string(i) + " n" + std::to_string(i - 1) + "\n";
    return text;
}
std::string flatNodes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "node n" + std::to_string(i) + " -\n";
    return text;
}
using namespace std::string_view_literals;
const std::string kNested60000 = nestedNodes(60000), kNested33 = nestedNodes(33), kFlat1025 = flatNodes(1025);
const BadModel kBadModels[] = {
    {"NodesTooDeep", kNested60000, ":33: nodes nested at most 32 deep"},
    {"NodesOneTooDeep", kNested33, ":33: nodes nested at most 32 deep"},
    {"TooManyNodes", kFlat1025, ":1025: at most 1024 nodes in a model"},
    {"NulInNumber", "node a - sphere 2\0" "5\n"sv, ":1: a positive radius after sphere"},
    {"UnknownKey", "colour red\n", ":1: class, behaviour, node, skill, attr or support (not \"colour\")"},
    {"SupportTwoCoordinates", "support 1 2\n", ":1: support X Y Z"},
    {"SupportNotANumber", "support 1 2 up\n", ":1: support X Y Z"},
    {"ForwardParent", "node a b\nnode b -\n", ":1: a parent node defined above (\"b\" is not)"},
    {"SelfParent", "node a a\n", ":1: a parent node defined above (\"a\" is not)"},
    {"DuplicateNode", "node a -\nnode a -\n", ":2: a node name not used above (\"a\" is)"},
    {"DegenerateBox", "node a - box 1 0 1\n", ":1: three positive half extents after box"},
    {"ZeroRadius", "node a - sphere 0\n", ":1: a positive radius after sphere"},
    {"BadSkill", "skill walk fast\n", ":1: skill NAME SECONDS [loop] [speed V] [turn T]"},
    {"BadClass", "class robot\n", ":1: class actor, unit or env"},
};
void PrintTo(const BadModel& c, std::ostream* os) { *os << c.name; }
class BadModels : public ::testing::TestWithParam<BadModel> {};

TEST_P(BadModels, GiveFileLineAndWhatWasExpected) {
    const BadModel& c = GetParam();
    kxdata::Document doc;
    std::string error;
    ASSERT_TRUE(doc.Parse(c.text, "models/X", error));
    KxModel m;
    EXPECT_FALSE(KxModel::FromDocument(doc, "X", m, error));
    EXPECT_EQ(error, std::string("models/X") + c.message);
}
INSTANTIATE_TEST_SUITE_P(Table, BadModels, ::testing::ValuesIn(kBadModels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
