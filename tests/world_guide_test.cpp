// The robot guide (R4401) through its real plug-in and the game host: his screen, his rest
// and fidgets, flashing while the game flow plays his lines (76 on and off), Go outside and
// inside a training level, being flattened, zapped and cheering, and models without his
// screen or his animations.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "GuideRecord.h"
#include "UnitScene.h"
#include "stagecore/KxCollision.h"

namespace {

using namespace unit_test_support;
using Record = guide::GuideRecord;

constexpr float kDt = 1.0f / 30.0f;

const std::vector<ExtraModel> kModels = {
    // What may fall on him: the three heavy types (any case) and something else.
    {"W7199", "class unit\nnode body - box 5 5 5\n"},
    {"w7075", "class unit\nnode body - box 5 5 5\n"},
    {"MK0036", "class unit\nnode body - box 5 5 5\n"},
    {"W7198", "class unit\nnode body - box 5 5 5\n"},
    // Screens: the first branch has only a three-frame texture, the four-frame one is deep in
    // the second; two four-frame ones; none of four frames.
    {"TKDEEP", "class unit\nbehaviour tinker\nnode a -\nnode a1 a texture 3\nnode b -\nnode b1 b\nnode b2 b1 texture 4\n"},
    {"TKTWO", "class unit\nbehaviour tinker\nnode a - texture 4\nnode b - texture 4\n"},
    {"TKNONE", "class unit\nbehaviour tinker\nnode a - texture 3\nnode b a texture 5\n"},
    // No screen and none of his animations.
    {"TKBARE", "class unit\nbehaviour tinker\n"},
};

std::string level(const std::string& options = "", const char* guideType = "R4401") {
    return "space Guide\n" + options + "actor TESTENV floor -\nend\nactor " + guideType +
           " guide\nend\nactor W7199 heavy -\n  at 0 0 300\nend\nactor w7075 heavy2 -\n  at 100 0 300\nend\n"
           "actor MK0036 heavy3 -\n  at 200 0 300\nend\nactor W7198 light -\n  at 300 0 300\nend\n";
}

class Guide : public UnitScene {
protected:
    Guide() : UnitScene("R4401.so", kModels) {}
    KxActor* self() { return actor("guide"); }
    Record& rec() { return *record<Record>("guide"); }
    std::string at() { return state("guide"); }
    void line(bool on) { send(self(), new KxLogicalEvent(nullptr, on, kx::EV_SWITCH)); }
    int frame() { return rec().textureProperty ? rec().textureProperty->currentFrame : -1; }
    NiTextureProperty* screenOf(const char* node) {
        NiAVObject* n = self()->GetObjectByName(node);
        return n ? static_cast<NiTextureProperty*>(n->GetProperty(NiTextureProperty::ms_iType)) : nullptr;
    }
    // What touching him at a height above his origin raises.
    void touch(const char* who, float height) {
        send(self(), new KxContactEvent(kx::EV_CONTACT, who ? actor(who) : nullptr, self(),
                                        self()->GetWorldTranslate() + NiPoint3(3, 0, height), NiPoint3(0, 0, -1)));
    }
    // Steps until the condition holds; answers the steps taken (limit when it never did).
    template <class F>
    int stepsUntil(F condition, int limit = 2000) {
        int n = 0;
        while (!condition() && n < limit) {
            steps(1);
            ++n;
        }
        return n;
    }
};

Lines skills(const Lines& lines) {
    Lines out;
    for (const std::string& l : lines)
        if (l.rfind("skill ", 0) == 0) out.push_back(l.substr(6));
    return out;
}

// ---------------------------------------------------------------- the screen

struct ScreenCase {
    const char* name;
    const char* type;
    const char* node;  // the node whose texture is his screen; null: none
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }
const ScreenCase kScreens[] = {
    {"HisOwnModel", "R4401", "screen"},
    {"EveryBranchIsSearchedNotOnlyTheFirst", "TKDEEP", "b2"},
    {"TheFirstInChildOrderWins", "TKTWO", "a"},
    {"OnlyAFourFrameTextureIsHisScreen", "TKNONE", nullptr},
    {"AModelWithoutTextures", "TKBARE", nullptr},
};
class GuideScreen : public Guide, public ::testing::WithParamInterface<ScreenCase> {};

// One frame step every fourth poll, wrapping from 3 to 0, at rest and in the "go" loop alike.
TEST_P(GuideScreen, HisScreenStepsEveryFourthPollAndWraps) {
    const ScreenCase& c = GetParam();
    load(level("", c.type));
    if (!c.node) {
        EXPECT_EQ(rec().textureProperty.get(), nullptr);
        steps(20);
        everyone(kx::EV_GO);
        steps(20);
        return;
    }
    ASSERT_EQ(rec().textureProperty.get(), screenOf(c.node));
    std::vector<int> frames;
    for (int i = 0; i < 17; ++i) {
        steps(1);
        frames.push_back(frame());
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0, 0}));
    everyone(kx::EV_GO);
    ASSERT_EQ(at(), "GoState");
    steps(3);
    EXPECT_EQ(frame(), 0) << "the count starts again in the new state";
    steps(1);
    EXPECT_EQ(frame(), 1);
}
INSTANTIATE_TEST_SUITE_P(Table, GuideScreen, ::testing::ValuesIn(kScreens), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- idle

// A random rest of up to 30 s, then "fidget"; after it the rest time is measured from 0 again.
TEST_F(Guide, HeFidgetsAfterARandomRestAndRestsAgain) {
    load(level());
    ASSERT_EQ(at(), "IdleState");
    ASSERT_TRUE(rec().rest);
    const float limit = rec().idleLimit;
    EXPECT_GE(limit, 0.0f);
    EXPECT_LT(limit, guide::kIdleRange);
    const int n = stepsUntil([&] { return bool(rec().fidget); });
    EXPECT_NEAR(n * kDt, limit, kDt + 1e-3f);
    EXPECT_EQ(rec().rest.get(), nullptr);
    EXPECT_FALSE(rec().idleRunning);
    EXPECT_EQ(rec().idleTime, 0.0f);
    const float next = rec().idleLimit;
    EXPECT_LT(next, guide::kIdleRange);
    stepsUntil([&] { return !rec().fidget; });
    EXPECT_TRUE(rec().idleRunning);
    ASSERT_TRUE(rec().rest);
    EXPECT_STREQ(rec().rest->GetName(), "at_rest");
    EXPECT_LT(rec().idleTime, 2 * kDt);
    const int m = stepsUntil([&] { return bool(rec().fidget); });
    EXPECT_NEAR(m * kDt, next, 2 * kDt + 1e-3f);
}

// His lines as the game flow signals them: on starts "flashing" over the rest, off ends it, and
// an on while he flashes ends it too.
struct FlashCase {
    const char* name;
    std::vector<bool> signals;
    bool flashing;
    Lines skills;
};
void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.name; }
const FlashCase kFlashes[] = {
    {"ALineStarts", {true}, true, {"at_rest stop 0", "at_rest start 0", "flashing start 0"}},
    {"ALineStartsAndEnds", {true, false}, false,
     {"at_rest stop 0", "at_rest start 0", "flashing start 0", "at_rest stop 0", "flashing stop 0", "at_rest start 0"}},
    {"AnOnWhileFlashingStopsIt", {true, true}, false,
     {"at_rest stop 0", "at_rest start 0", "flashing start 0", "at_rest stop 0", "flashing stop 0", "at_rest start 0"}},
    {"AnOffAloneRestartsTheRest", {false}, false, {"at_rest stop 0", "at_rest start 0"}},
    {"TwoTrainingCues", {true, false, true, false}, false,
     {"at_rest stop 0", "at_rest start 0", "flashing start 0", "at_rest stop 0", "flashing stop 0", "at_rest start 0",
      "at_rest stop 0", "at_rest start 0", "flashing start 0", "at_rest stop 0", "flashing stop 0", "at_rest start 0"}},
};
class GuideFlash : public Guide, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(GuideFlash, HeFlashesWhileHisLinePlays) {
    const FlashCase& c = GetParam();
    load(level());
    const auto trace = newTrace();
    for (bool on : c.signals) line(on);
    EXPECT_EQ(bool(rec().flashing), c.flashing);
    ASSERT_TRUE(rec().rest);
    EXPECT_EQ(at(), "IdleState");
    EXPECT_UNIT_TRACE(skills(linesOf(trace->Take(), "guide")), c.skills);
}
INSTANTIATE_TEST_SUITE_P(Table, GuideFlash, ::testing::ValuesIn(kFlashes), [](const auto& i) { return std::string(i.param.name); });

// The rest timer stands still while he flashes and runs on from where it stood afterwards.
TEST_F(Guide, TheRestTimerStandsStillWhileHeFlashes) {
    load(level());
    rec().idleLimit = 5.0f;
    steps(30);
    const float before = rec().idleTime;
    line(true);
    steps(300);
    EXPECT_EQ(rec().idleTime, before);
    EXPECT_EQ(rec().fidget.get(), nullptr);
    line(false);
    const int n = stepsUntil([&] { return bool(rec().fidget); });
    EXPECT_NEAR(n * kDt, 5.0f - before, kDt + 1e-3f);
}

// ---------------------------------------------------------------- Go, the goal and Stop

struct GoCase {
    const char* name;
    const char* options;
    const char* after;
};
void PrintTo(const GoCase& c, std::ostream* os) { *os << c.name; }
const GoCase kGos[] = {
    {"APuzzleLevel", "", "GoState"},
    {"ATrainingLevel", "option Training\n", "IdleState"},
    {"ATrainingLevelWithAValue", "option Training 0\n", "IdleState"},
    {"AnotherOption", "option Credits\n", "GoState"},
};
class GuideGo : public Guide, public ::testing::WithParamInterface<GoCase> {};

TEST_P(GuideGo, GoStartsHisGoLoopOutsideATrainingLevel) {
    const GoCase& c = GetParam();
    load(level(c.options));
    everyone(kx::EV_GO);
    EXPECT_EQ(at(), c.after);
    if (std::string(c.after) == "GoState") {
        ASSERT_TRUE(rec().go);
        EXPECT_STREQ(rec().go->GetName(), "go");
        EXPECT_EQ(rec().rest.get(), nullptr);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, GuideGo, ::testing::ValuesIn(kGos), [](const auto& i) { return std::string(i.param.name); });

// "go" for a random while, then "go fidget", then "go" again with the time from 0.
TEST_F(Guide, TheGoLoopHasItsOwnFidget) {
    load(level());
    everyone(kx::EV_GO);
    const float limit = rec().goLimit;
    EXPECT_LT(limit, guide::kIdleRange);
    const int n = stepsUntil([&] { return bool(rec().goFidget); });
    EXPECT_NEAR(n * kDt, limit, kDt + 1e-3f);
    EXPECT_EQ(rec().go.get(), nullptr);
    EXPECT_FALSE(rec().goIdleRunning);
    stepsUntil([&] { return !rec().goFidget; });
    EXPECT_TRUE(rec().goIdleRunning);
    ASSERT_TRUE(rec().go);
    EXPECT_STREQ(rec().go->GetName(), "go");
}

// What the running guide does with each event.
struct RunCase {
    const char* name;
    int code;            // 53: a contact by who at height
    const char* who;     // null: no actor
    bool body;           // who has a dynamic body
    float height;        // of the contact point above his origin
    const char* after;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
const RunCase kRuns[] = {
    {"AHeavyW7199FromAbove", 53, "heavy", true, 31.0f, "FlattenedState"},
    {"AHeavyW7075InAnyCase", 53, "heavy2", true, 31.0f, "FlattenedState"},
    {"AHeavyMK0036", 53, "heavy3", true, 31.0f, "FlattenedState"},
    {"JustAboveThirty", 53, "heavy", true, 30.01f, "FlattenedState"},
    {"ExactlyThirtyIsNotEnough", 53, "heavy", true, 30.0f, "GoState"},
    {"FromTheSide", 53, "heavy", true, 10.0f, "GoState"},
    {"WithoutABody", 53, "heavy", false, 31.0f, "GoState"},
    {"AnotherType", 53, "light", true, 31.0f, "GoState"},
    {"AContactWithoutAnActor", 53, nullptr, false, 31.0f, "GoState"},
    {"ALaserHit", kx::EV_LASER_HIT, nullptr, false, 0, "ZappedState"},
    {"ALostCrewMember", kx::EV_CREW_LOST, nullptr, false, 0, "IdleState"},
    {"Stop", kx::EV_RESET, nullptr, false, 0, "IdleState"},
    {"TheGoal", kx::EV_GOAL, nullptr, false, 0, "VictoryState"},
    {"AnotherLine", kx::EV_SWITCH, nullptr, false, 0, "GoState"},
};
class GuideRun : public Guide, public ::testing::WithParamInterface<RunCase> {};

TEST_P(GuideRun, TheRunningGuideIsFlattenedZappedCheersOrStops) {
    const RunCase& c = GetParam();
    load(level());
    everyone(kx::EV_GO);
    if (c.who && c.body) actor(c.who)->GetDynBody(true);
    if (c.code == kx::EV_CONTACT) touch(c.who, c.height);
    else if (c.code == kx::EV_SWITCH) line(true);
    else if (c.code == kx::EV_LASER_HIT) send(self(), new KxHitEvent(actor("light"), NiPoint3::ZERO, nullptr, c.code));
    else everyone(c.code);
    EXPECT_EQ(at(), c.after);
    EXPECT_EQ(rec().flashing.get(), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Table, GuideRun, ::testing::ValuesIn(kRuns), [](const auto& i) { return std::string(i.param.name); });

// Flattened: "flattened" once, then "seated at rest"; zapped: "zap". Only Stop ends either.
TEST_F(Guide, FlattenedOrZappedHeStaysSoUntilStop) {
    load(level());
    everyone(kx::EV_GO);
    actor("heavy")->GetDynBody(true);
    const auto trace = newTrace();
    touch("heavy", 40.0f);
    steps(31);
    everyone(kx::EV_GO);
    everyone(kx::EV_GOAL);
    everyone(kx::EV_CREW_LOST);
    touch("heavy", 40.0f);
    EXPECT_EQ(at(), "FlattenedState");
    ASSERT_TRUE(rec().seatedAtRest);
    everyone(kx::EV_RESET);
    EXPECT_EQ(at(), "IdleState");
    EXPECT_UNIT_TRACE(skills(linesOf(trace->Take(), "guide")),
                      {"go stop 0", "flattened start 4", "flattened end 4", "seated at rest start 0",
                       "seated at rest stop 0", "at_rest start 0"});

    everyone(kx::EV_GO);
    send(self(), new KxHitEvent(actor("light"), NiPoint3::ZERO, nullptr, kx::EV_LASER_HIT));
    EXPECT_EQ(at(), "ZappedState");
    for (int code : {kx::EV_GO, kx::EV_GOAL, kx::EV_CREW_LOST, kx::EV_LASER_HIT}) everyone(code);
    EXPECT_EQ(at(), "ZappedState");
    everyone(kx::EV_RESET);
    EXPECT_EQ(at(), "IdleState");
}

// The goal makes him cheer, idle or running; Go runs again, Stop or a lost crew member idles.
TEST_F(Guide, HeCheersAtTheGoalUntilGoStopOrALostCrewMember) {
    const struct {
        bool running;
        int then;
        const char* after;
    } cases[] = {{false, kx::EV_GO, "GoState"}, {true, kx::EV_RESET, "IdleState"}, {false, kx::EV_CREW_LOST, "IdleState"}};
    load(level());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        if (c.running) everyone(kx::EV_GO);
        everyone(kx::EV_GOAL);
        EXPECT_EQ(at(), "VictoryState");
        ASSERT_TRUE(rec().victory);
        line(true);
        EXPECT_EQ(rec().flashing.get(), nullptr) << "no flashing while he cheers";
        everyone(c.then);
        EXPECT_EQ(at(), c.after);
        EXPECT_EQ(rec().victory.get(), nullptr);
        everyone(kx::EV_RESET);
    }
}

// ---------------------------------------------------------------- failure handling

// A removal is taken by MainState and changes nothing, in any state.
TEST_F(Guide, ARemovalChangesNothing) {
    load(level());
    const struct {
        std::vector<int> codes;
        const char* state;
        const char* removed;
    } cases[] = {{{}, "IdleState", "heavy"},
                 {{kx::EV_GO}, "GoState", "heavy2"},
                 {{kx::EV_GOAL}, "VictoryState", "heavy3"},
                 {{kx::EV_GO, kx::EV_LASER_HIT}, "ZappedState", "light"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (int code : c.codes) everyone(code);
        ASSERT_EQ(at(), c.state);
        const auto trace = newTrace();
        remove(c.removed);
        EXPECT_EQ(at(), c.state);
        EXPECT_UNIT_TRACE(linesOf(trace->Take(), "guide"), {"fire MainState>MainState @24 k2"});
    }
    remove("guide");
    steps(5);
}

// No screen and no animations: the fields stay null, the timers wait for ends that never come,
// and every event is taken without harm.
TEST_F(Guide, AModelWithoutHisAnimationsTakesEveryEventWithoutHarm) {
    load(level("", "TKBARE"));
    steps(1000);
    EXPECT_EQ(rec().rest.get(), nullptr);
    EXPECT_FALSE(rec().idleRunning) << "the rest ran out and the missing fidget never ends";
    line(true);
    line(false);
    everyone(kx::EV_GO);
    steps(1000);
    actor("heavy")->GetDynBody(true);
    touch("heavy", 40.0f);
    EXPECT_EQ(at(), "FlattenedState");
    steps(60);
    everyone(kx::EV_RESET);
    everyone(kx::EV_GOAL);
    EXPECT_EQ(at(), "VictoryState");
    EXPECT_EQ(self()->GetNumActivities(), 0);
}

}  // namespace
