// The villain (H2001) through its real plug-in and the game host: his stored pose, his lines
// as the game flow signals them (76 on and off, and the intro's closing off), the pacing
// cycle, gloating, the defeat in an "E4070" level, the seated villain of an "E3100" level,
// editing, Stop, and a model without his animations.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "UnitScene.h"
#include "VillainRecord.h"

namespace {

using namespace unit_test_support;
using Record = villain::VillainRecord;

constexpr float kDt = 1.0f / 30.0f;
constexpr float kQuarter = 1.5707964f;

const std::vector<ExtraModel> kModels = {
    {"E3100", "class env\nnode floor - at 0 0 -5 box 500 500 5\n"},
    {"E4070", "class env\nnode floor - at 0 0 -5 box 500 500 5\n"},
    {"e4070", "class env\nnode floor - at 0 0 -5 box 500 500 5\n"},
    {"mk0061", "class unit\n"},
    {"MK0061", "class unit\n"},
    {"mk00610", "class unit\n"},
    {"Mk0061", "class actor\n"},  // not a unit: never activated
    {"SEAT1", "class unit\nnode seatnode - at 0 0 20\n"},
    // A villain whose model has none of his animations.
    {"H2009", "class unit\nbehaviour evil_murk\n"},
};

// The pose the levels store for him: at (50, 20, 0), facing along UNIT_Y.
const NiPoint3 kStored(50, 20, 0);
const char* const kPose =
    "  attr loadx f 50\n  attr loady f 20\n  attr loadz f 0\n  attr loadangle f 0\n";

std::string levelWith(const char* envType, const std::string& villain, const std::string& more = "") {
    return std::string("space Villain\nactor ") + envType + " floor -\nend\n" + more + villain;
}
std::string standing(const char* envType = "TESTENV", const std::string& more = "") {
    return levelWith(envType, std::string("actor H2001 villain\n  at -100 -100 0\n") + kPose + "end\n", more);
}
const char* const kUnits =
    "actor mk0061 unitA -\nend\nactor MK0061 unitB -\nend\nactor mk00610 unitC -\nend\nactor Mk0061 propD -\nend\n";
// The seated villain on his seat, turned a quarter about Z.
std::string seated(bool onSeat = true) {
    std::string villain = "actor SEAT1 seat -\n  at 200 0 0\n  rotate 0 0 1 1.5707964\nend\nactor H2001 villain\n";
    if (onSeat) villain += "  carrier seat seatnode\n";
    return levelWith("E3100", villain + kPose + "end\n");
}

class Villain : public UnitScene {
protected:
    Villain() : UnitScene("H2001.so", kModels) {}
    KxActor* self() { return actor("villain"); }
    Record& rec() { return *record<Record>("villain"); }
    std::string at() { return state("villain"); }
    // What the voice player sends when his line starts (true) or ends (false).
    void line(bool on) { send(self(), new KxLogicalEvent(nullptr, on, kx::EV_SWITCH)); }
    // Loads the level and takes the first poll: he stands at his pose in his start state.
    void begin(const std::string& level) {
        load(level);
        steps(1);
    }
    void stepSeconds(float s) { steps(static_cast<int>(std::lround(s / kDt))); }
    NiPoint3 forward() { return self()->GetWorldRotate() * NiPoint3::UNIT_Y; }
    float loadAngle() {
        float a = -100.0f;
        self()->GetAttribute("loadangle", a);
        return a;
    }
};

// The skills started, stopped and ended, in order, from one actor's trace.
Lines skills(const Lines& lines) {
    Lines out;
    for (const std::string& l : lines)
        if (l.rfind("skill ", 0) == 0) out.push_back(l.substr(6));
    return out;
}
Lines started(const Lines& lines) {
    Lines out;
    for (const std::string& l : skills(lines)) {
        const auto cut = l.rfind(" start ");
        if (cut != std::string::npos) out.push_back(l.substr(0, cut));
    }
    return out;
}

// ---------------------------------------------------------------- level kinds and the start

struct StartCase {
    const char* name;
    const char* envType;  // null: a level without an environment actor
    int levelType;
    const char* startState;
    const char* rest;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
const StartCase kStarts[] = {
    {"APlainLevelStandsHimUp", "TESTENV", 0, "NormalStartState", "at_rest start 0"},
    {"AnE4070LevelStandsHimUpToLoseLater", "E4070", villain::kLosingLevel, "NormalStartState", "at_rest start 0"},
    {"AnE3100LevelSeatsHim", "E3100", villain::kSeatedLevel, "SeatedStartState", "seated_at_rest start 0"},
    {"NoEnvironmentStandsHimUp", nullptr, 0, "NormalStartState", "at_rest start 0"},
};
class VillainStart : public Villain, public ::testing::WithParamInterface<StartCase> {};

TEST_P(VillainStart, TheFirstPollPutsHimAtHisStoredPoseInTheLevelsStartState) {
    const StartCase& c = GetParam();
    const std::string villain = std::string("actor H2001 villain\n  at -100 -100 0\n  rotate 0 0 1 2.0\n") + kPose + "end\n";
    load(c.envType ? levelWith(c.envType, villain) : "space Villain\n" + villain);
    EXPECT_EQ(rec().levelType, c.levelType);
    EXPECT_EQ(self()->frameworkFlag, 1);
    EXPECT_EQ(at(), "StartPoseState");
    const auto trace = newTrace();
    steps(1);
    EXPECT_EQ(at(), c.startState);
    EXPECT_TRUE(nearly(self()->GetWorldTranslate(), kStored));
    EXPECT_TRUE(nearly(forward(), NiPoint3::UNIT_Y));
    EXPECT_UNIT_TRACE(skills(linesOf(trace->Take(), "villain")), {c.rest});
}
INSTANTIATE_TEST_SUITE_P(Table, VillainStart, ::testing::ValuesIn(kStarts), [](const auto& i) { return std::string(i.param.name); });

// Without all four attributes he waits where he is, polling again on every update, and goes
// on once the last one is there; Stop waits the same way.
class VillainWithoutPose : public Villain, public ::testing::WithParamInterface<const char*> {};

TEST_P(VillainWithoutPose, HeWaitsForAllFourLoadAttributes) {
    const char* missing = GetParam();
    std::string pose = kPose;
    const std::string key = std::string("  attr ") + missing + " f ";
    const auto from = pose.find(key);
    pose.erase(from, pose.find('\n', from) - from + 1);
    load(levelWith("TESTENV", std::string("actor H2001 villain\n  at -100 -100 0\n") + pose + "end\n"));
    steps(5);
    EXPECT_EQ(at(), "StartPoseState");
    EXPECT_TRUE(nearly(self()->GetWorldTranslate(), NiPoint3(-100, -100, 0)));
    self()->SetAttribute(missing, 0.0f, false);
    steps(1);
    EXPECT_EQ(at(), "NormalStartState");
    self()->RemoveAttribute(missing);
    everyone(kx::EV_RESET);
    steps(5);
    EXPECT_EQ(at(), "ResetPoseState");
}
INSTANTIATE_TEST_SUITE_P(Table, VillainWithoutPose, ::testing::Values("loadx", "loady", "loadz", "loadangle"),
                         [](const auto& i) { return std::string(i.param); });

// ---------------------------------------------------------------- the stored pose

struct PoseCase {
    const char* name;
    float heading;    // the turn about Z he is given (NiMatrix3 kind 5)
    float angle;      // what "loadangle" then holds
    bool onTurnedSeat;  // under a parent turned a quarter
};
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }
const PoseCase kPoses[] = {
    {"FacingUnitYStoresZero", 0.0f, 0.0f, false},
    {"FacingAwayStoresPi", NI_PI, NI_PI, false},
    {"AQuarterOneWay", kQuarter, -kQuarter, false},
    {"AQuarterTheOtherWay", -kQuarter, kQuarter, false},
    {"ASmallTurn", 0.3f, -0.3f, false},
    {"MostOfAHalfTurn", -2.5f, 2.5f, false},
    {"UnderATurnedParent", 0.7f, -0.7f - kQuarter, true},
};
class VillainPose : public Villain, public ::testing::WithParamInterface<PoseCase> {};

// Turning him stores his pose; Stop brings him back to it, facing the same way, after he has
// been moved and turned elsewhere.
TEST_P(VillainPose, AStoredPoseIsRestoredFacingTheSameWay) {
    const PoseCase& c = GetParam();
    begin(c.onTurnedSeat ? seated() : standing());
    const NiPoint3 where(-30, 70, 5);
    if (c.onTurnedSeat) {
        self()->SetRotate(NiMatrix3(5, c.heading));
        self()->Update();
    } else {
        place("villain", where, c.heading);
    }
    const NiPoint3 worldWhere = self()->GetWorldTranslate();
    const NiPoint3 facing = forward();
    everyone(kx::EV_ROTATED);
    EXPECT_EQ(at(), "RotatedState");
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(self()->GetAttribute("loadx", x) && self()->GetAttribute("loady", y) && self()->GetAttribute("loadz", z));
    EXPECT_TRUE(nearly({x, y, z}, worldWhere));
    const float wrapped = std::remainder(loadAngle() - c.angle, 2.0f * NI_PI);
    EXPECT_NEAR(wrapped, 0.0f, 1e-3f) << loadAngle();

    place("villain", {400, 400, 0}, 1.1f);
    everyone(kx::EV_RESET);
    steps(1);
    EXPECT_TRUE(nearly(self()->GetWorldTranslate(), worldWhere, 1e-2f));
    EXPECT_TRUE(nearly(forward(), facing)) << forward().x << " " << forward().y << " " << forward().z;
}
INSTANTIATE_TEST_SUITE_P(Table, VillainPose, ::testing::ValuesIn(kPoses), [](const auto& i) { return std::string(i.param.name); });

// Each turn stores the pose again and he stays turned; moving him plays "neutral" until he is
// dropped, which stores the pose and starts him over.
TEST_F(Villain, EditingStoresThePoseAndStartsHimOver) {
    begin(standing());
    everyone(kx::EV_GO);
    place("villain", {10, 10, 0}, 0.5f);
    everyone(kx::EV_ROTATED);
    place("villain", {11, 12, 0}, -0.5f);
    const auto trace = newTrace();
    everyone(kx::EV_ROTATED);
    EXPECT_EQ(at(), "RotatedState");
    EXPECT_NEAR(loadAngle(), 0.5f, 1e-4f);
    float x = 0;
    self()->GetAttribute("loadx", x);
    EXPECT_EQ(x, 11.0f);
    steps(90);
    EXPECT_EQ(at(), "RotatedState") << "idle until moved or stopped";

    everyone(kx::EV_MOVED);
    EXPECT_EQ(at(), "DraggedState");
    place("villain", {-60, 5, 0}, 0.0f);
    everyone(kx::EV_MOVED);
    everyone(kx::EV_PLACED);
    EXPECT_EQ(at(), "StartPoseState");
    self()->GetAttribute("loadx", x);
    EXPECT_EQ(x, -60.0f);
    steps(1);
    EXPECT_EQ(at(), "NormalStartState");
    // Exit code, the action (the pose stored), then entry through the port.
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "villain"), {
        "fire MainState>RotatedPort @48 k1",
        "exit RotatedState",
        "exit MainState",
        "attr loadx=11",
        "send villain @25",
        "attr loady=12",
        "send villain @25",
        "attr loadz=0",
        "send villain @25",
        "attr loadangle=0.5",
        "send villain @25",
        "enter MainState",
        "enter RotatedPort",
        "fire RotatedPort>RotatedState @48 k0",
        "enter RotatedState",
        "fire MainState>MovedPort @47 k1",
        "exit RotatedState",
        "exit MainState",
        "enter MainState",
        "enter MovedPort",
        "fire MovedPort>DraggedState @47 k0",
        "enter DraggedState",
        "skill neutral start 4",
        "fire MainState>MovedPort @47 k1",
        "exit DraggedState",
        "skill neutral stop 4",
        "exit MainState",
        "enter MainState",
        "enter MovedPort",
        "fire MovedPort>DraggedState @47 k0",
        "enter DraggedState",
        "skill neutral start 4",
        "fire DraggedState>StartPoseState @63 k0",
        "exit DraggedState",
        "skill neutral stop 4",
        "attr loadx=-60",
        "send villain @25",
        "attr loady=5",
        "send villain @25",
        "attr loadz=0",
        "send villain @25",
        "attr loadangle=0",
        "send villain @25",
        "enter StartPoseState",
        "fire StartPoseState>StartChoice @0 k0",
        "exit StartPoseState",
        "enter StartChoice",
        "fire StartChoice>NormalStartState @0 k0",
        "enter NormalStartState",
        "skill at_rest start 0",
    });
}

// ---------------------------------------------------------------- the introduction, as the game flow speaks it

struct IntroCase {
    const char* name;
    std::vector<int> signals;  // 1 on, 0 off, 43 Go
    Lines skills;              // started and stopped after the first poll
    const char* after;         // once 2.1 s have passed
};
void PrintTo(const IntroCase& c, std::ostream* os) { *os << c.name; }
const IntroCase kIntros[] = {
    // The intro: the line starts, ends, and the intro's exit says off once more.
    {"TheIntroLineThenThePacing", {1, 0, 0},
     {"at_rest stop 0", "speak start 0", "speak stop 0", "at_rest start 4", "at_rest stop 4", "at_rest start 4",
      "at_rest end 4", "at_rest start 4"},
     "PacingState"},
    // Escape before his line began: only the intro's off.
    {"AnIntroCutShortBeforeTheLine", {0}, {"at_rest stop 0", "at_rest start 4", "at_rest end 4", "at_rest start 4"},
     "PacingState"},
    {"GoDuringTheLine", {1, 43},
     {"at_rest stop 0", "speak start 0", "speak stop 0", "at_rest start 4", "at_rest end 4", "fidget start 4"},
     "PacingState"},
    {"NoLineYet", {}, {}, "NormalStartState"},
};
class VillainIntro : public Villain, public ::testing::WithParamInterface<IntroCase> {};

TEST_P(VillainIntro, TheStandingVillainSpeaksAndMovesOnAfterHisClosingRest) {
    const IntroCase& c = GetParam();
    begin(standing());
    const auto trace = newTrace();
    for (int s : c.signals) {
        if (s == 43) everyone(kx::EV_GO);
        else line(s == 1);
    }
    stepSeconds(2.1f);
    EXPECT_EQ(at(), c.after);
    EXPECT_UNIT_TRACE(skills(linesOf(trace->Take(), "villain")), c.skills);
}
INSTANTIATE_TEST_SUITE_P(Table, VillainIntro, ::testing::ValuesIn(kIntros), [](const auto& i) { return std::string(i.param.name); });

// The seated villain's lines toggle; the intro's closing off after his line must not start
// him speaking again (he would mouth silently until Go).
TEST_F(Villain, TheSeatedIntroEndsWithHisClosingRestNotWithAnotherLine) {
    begin(seated());
    const auto trace = newTrace();
    line(true);
    line(false);
    line(false);
    EXPECT_TRUE(rec().seatedSpeechDone);
    EXPECT_EQ(rec().speech.get(), nullptr);
    stepSeconds(2.1f);
    EXPECT_EQ(at(), "SeatedFlyingState");
    EXPECT_UNIT_TRACE(skills(linesOf(trace->Take(), "villain")),
                      {"seated_at_rest stop 0", "seated_speak start 0", "seated_speak stop 0", "seated_at_rest start 4",
                       "seated_at_rest end 4", "seated_at_rest start 0"});
}

// An off with no line before it (an intro cut short) leaves him at rest until Go.
TEST_F(Villain, TheSeatedVillainIgnoresAnOffWithoutALine) {
    begin(seated());
    line(false);
    stepSeconds(3.0f);
    EXPECT_EQ(at(), "SeatedStartState");
    EXPECT_EQ(rec().speech.get(), nullptr);
    ASSERT_TRUE(rec().rest);
    EXPECT_STREQ(rec().rest->GetName(), "seated_at_rest");
    everyone(kx::EV_GO);
    EXPECT_EQ(at(), "SeatedFlyingState");
}

// A further line after the closing rest began removes that rest and speaks again; the move on
// waits for the rest that closes this line.
TEST_F(Villain, AFurtherSeatedLineWaitsForItsOwnClosingRest) {
    begin(seated());
    line(true);
    line(false);
    stepSeconds(1.0f);
    line(true);
    stepSeconds(1.5f);
    EXPECT_EQ(at(), "SeatedStartState");
    ASSERT_TRUE(rec().speech);
    line(false);
    stepSeconds(1.9f);
    EXPECT_EQ(at(), "SeatedStartState");
    stepSeconds(0.2f);
    EXPECT_EQ(at(), "SeatedFlyingState");
}

// ---------------------------------------------------------------- pacing

const Lines kCycleLeft = {"at_rest", "fidget", "at_rest", "turn left", "pace left", "turn", "pace right", "turn left", "at_rest"};
const Lines kCycleRight = {"at_rest", "fidget", "at_rest", "turn right", "pace right", "turn", "pace left", "turn right", "at_rest"};

// rest, fidget, rest, then out to one side and back, and rest again. The side is the first
// draw after the seed, the whole seconds of the space's time when pacing begins: the 15-bit
// generator gives a small first value for any seed below about 5000, so a villain whose level
// has run less than some 83 minutes always goes right first.
struct PaceCase {
    const char* name;
    float elapsed;  // the space's time when Stop restarts the pacing
    const Lines* cycle;
};
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }
const PaceCase kPaces[] = {
    {"ASmallSeedGoesRight", 1.0f, &kCycleRight},
    {"ALaterSeedGoesRight", 600.0f, &kCycleRight},
    {"ASeedAbove5006GoesLeft", 5100.0f, &kCycleLeft},
};
class VillainPacing : public Villain, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(VillainPacing, PacingRunsItsCycleOutToOneSideAndBack) {
    const PaceCase& c = GetParam();
    begin(standing());
    everyone(kx::EV_GO);
    space()->elapsedTime = c.elapsed;
    const auto trace = newTrace();
    everyone(kx::EV_RESET);
    steps(1);
    EXPECT_EQ(at(), "PacingState");
    stepSeconds(15.5f);
    Lines got = started(linesOf(trace->Take(), "villain"));
    ASSERT_GE(got.size(), c.cycle->size());
    got.resize(c.cycle->size());
    EXPECT_UNIT_TRACE(got, *c.cycle);
    EXPECT_EQ(rec().paceDirection, 0);
    EXPECT_EQ(rec().restCount, 1) << "the cycle begins again: its first rest has ended";
    // Stop puts him back where he stood.
    everyone(kx::EV_RESET);
    steps(1);
    EXPECT_TRUE(nearly(self()->GetWorldTranslate(), kStored));
    EXPECT_TRUE(nearly(forward(), NiPoint3::UNIT_Y));
}
INSTANTIATE_TEST_SUITE_P(Table, VillainPacing, ::testing::ValuesIn(kPaces), [](const auto& i) { return std::string(i.param.name); });

// A lost crew member: he faces his stored heading where he stands and gloats through his line.
TEST_F(Villain, ALostCrewMemberMakesHimGloatThenPaceAgain) {
    begin(standing());
    everyone(kx::EV_GO);
    place("villain", {5, 5, 0}, 1.0f);
    everyone(kx::EV_CREW_LOST);
    EXPECT_EQ(at(), "WinState");
    EXPECT_TRUE(nearly(forward(), NiPoint3::UNIT_Y));
    EXPECT_TRUE(nearly(self()->GetWorldTranslate(), {5, 5, 0})) << "only his heading changes";
    const auto trace = newTrace();
    everyone(kx::EV_GOAL);
    EXPECT_EQ(at(), "WinState") << "a goal while gloating is ignored";
    line(true);
    stepSeconds(3.0f);
    EXPECT_EQ(at(), "WinState");
    line(false);
    line(false);  // a second off starts nothing
    stepSeconds(2.1f);
    EXPECT_EQ(at(), "PacingState");
    const Lines got = skills(linesOf(trace->Take(), "villain"));
    EXPECT_UNIT_TRACE(Lines(got.begin(), got.begin() + 6),
                      {"at_rest stop 0", "win start 0", "win stop 0", "at_rest start 4", "at_rest end 4", "at_rest start 4"});
}

// ---------------------------------------------------------------- the goal

struct GoalCase {
    const char* name;
    const char* envType;
    bool goFirst;
    const char* after;
};
void PrintTo(const GoalCase& c, std::ostream* os) { *os << c.name; }
const GoalCase kGoals[] = {
    {"PacingInAnE4070LevelHeLoses", "E4070", true, "LoseState"},
    {"PacingInAPlainLevelItIsIgnored", "TESTENV", true, "PacingState"},
    {"PacingInALowerCaseE4070LevelItIsIgnored", "e4070", true, "PacingState"},
    {"DuringTheIntroItIsIgnored", "E4070", false, "NormalStartState"},
};
class VillainGoal : public Villain, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(VillainGoal, OnlyAnE4070LevelsGoalDefeatsThePacingVillain) {
    const GoalCase& c = GetParam();
    begin(standing(c.envType));
    if (c.goFirst) {
        everyone(kx::EV_GO);
        ASSERT_EQ(at(), "PacingState");
    }
    everyone(kx::EV_GOAL);
    EXPECT_EQ(at(), c.after);
}
INSTANTIATE_TEST_SUITE_P(Table, VillainGoal, ::testing::ValuesIn(kGoals), [](const auto& i) { return std::string(i.param.name); });

// Defeated: back at his pose, he speaks his first line, plays "lose" on the next, and the
// "mk0061" units (any case, units only) are activated once, on the first poll after 2.75 s.
TEST_F(Villain, DefeatedHeActivatesTheVillainUnitsOnceAfterLose) {
    begin(standing("E4070", kUnits));
    everyone(kx::EV_GO);
    stepSeconds(9.0f);  // pacing has moved and turned him
    everyone(kx::EV_GOAL);
    const auto trace = newTrace();
    EXPECT_TRUE(nearly(self()->GetWorldTranslate(), kStored));
    EXPECT_TRUE(nearly(forward(), NiPoint3::UNIT_Y));
    line(true);
    line(false);
    line(true);
    ASSERT_TRUE(rec().lose);
    steps(82);  // 2.733 s
    EXPECT_FALSE(rec().unitsActivated);
    steps(1);  // 2.767 s
    EXPECT_TRUE(rec().unitsActivated);
    steps(60);
    Lines sends;
    for (const std::string& l : linesOf(trace->Take(), "villain"))
        if (l.rfind("send ", 0) == 0 || l.rfind("skill ", 0) == 0) sends.push_back(l);
    EXPECT_UNIT_TRACE(sends, {
        "skill at_rest stop 0",
        "skill speak start 0",
        "skill speak stop 0",
        "skill at_rest start 0",
        "skill at_rest stop 0",
        "skill lose start 20",
        "send unitA @38",
        "send unitB @38",
        "skill lose end 20",
    });
    line(false);
    EXPECT_EQ(self()->GetNumActivities(), 0) << "the line after \"lose\" ends with nothing";
}

// At exactly 2.75 s the units wait; the timer counts only while "lose" is held.
TEST_F(Villain, TheDefeatTimerWaitsForMoreThanTwoPointSevenFiveSecondsOfLose) {
    begin(standing("E4070", kUnits));
    everyone(kx::EV_GO);
    everyone(kx::EV_GOAL);
    space()->frameTime = 0.25f;
    auto poll = [&](int n) {
        for (int i = 0; i < n; ++i) send(self(), new KxEvent(kx::EV_TICK));
    };
    poll(20);
    EXPECT_EQ(rec().loseTime, 0.0f) << "no \"lose\" yet";
    line(true);
    line(false);
    line(true);
    poll(11);
    EXPECT_EQ(rec().loseTime, 2.75f);
    EXPECT_FALSE(rec().unitsActivated);
    poll(1);
    EXPECT_TRUE(rec().unitsActivated);
}

// ---------------------------------------------------------------- seated in the flying seat

// He tells his seat at the end of each line; after the goal the line ends in flight.
TEST_F(Villain, TheSeatedVillainTellsHisSeatAndFliesAfterTheGoal) {
    begin(seated());
    everyone(kx::EV_GO);
    ASSERT_EQ(at(), "SeatedFlyingState");
    const auto trace = newTrace();
    line(true);
    line(false);
    line(false);  // no line: nothing
    everyone(kx::EV_CREW_LOST);
    EXPECT_EQ(rec().outcome, -1);
    everyone(kx::EV_GOAL);
    EXPECT_EQ(rec().outcome, 1);
    line(true);
    line(false);
    Lines got;
    for (const std::string& l : linesOf(trace->Take(), "villain"))
        if (l.rfind("send ", 0) == 0 || l.rfind("skill ", 0) == 0) got.push_back(l);
    EXPECT_UNIT_TRACE(got, {
        "skill seated_at_rest stop 0",
        "skill seated_speak start 0",
        "skill seated_speak stop 0",
        "send seat @76",
        "skill seated_at_rest start 0",
        "skill seated_at_rest stop 0",
        "skill seated_speak start 0",
        "skill seated_speak stop 0",
        "send seat @76",
        "skill seated_flying start 0",
    });
    // Stop restarts the state: the outcome is forgotten, he rests again.
    everyone(kx::EV_RESET);
    EXPECT_EQ(at(), "SeatedFlyingState");
    EXPECT_EQ(rec().outcome, 0);
    EXPECT_EQ(rec().flying.get(), nullptr);
    ASSERT_TRUE(rec().rest);
    EXPECT_STREQ(rec().rest->GetName(), "seated_at_rest");
}

// Without a seat his line ends without a send.
TEST_F(Villain, ASeatedVillainWithoutASeatTellsNoOne) {
    begin(seated(false));
    everyone(kx::EV_GO);
    const auto trace = newTrace();
    line(true);
    line(false);
    for (const std::string& l : linesOf(trace->Take(), "villain")) EXPECT_EQ(l.find("send "), std::string::npos) << l;
}

// Ten seconds at rest, then a draw: a fidget (then the rest and timer again) or nothing, in
// which case he stays without an animation until his next line. The draw is the first after
// the seed, as in pacing: before some 83 minutes of the level it is always nothing.
class VillainSeatedRest : public Villain, public ::testing::WithParamInterface<float> {};

TEST_P(VillainSeatedRest, TheSeatedRestEndsInAFidgetOrInStillness) {
    const float elapsed = GetParam();
    const bool fidgets = elapsed > 5006.0f;
    begin(seated());
    everyone(kx::EV_GO);
    space()->elapsedTime = elapsed;
    everyone(kx::EV_RESET);
    EXPECT_TRUE(rec().idleRunning);
    stepSeconds(9.9f);
    EXPECT_TRUE(rec().idleRunning);
    stepSeconds(0.2f);
    EXPECT_FALSE(rec().idleRunning);
    EXPECT_EQ(rec().rest.get(), nullptr);
    EXPECT_LE(rec().idleLimit, villain::kSeatedRestRange);
    EXPECT_EQ(bool(rec().fidget), fidgets);
    if (fidgets) {
        stepSeconds(2.1f);
        EXPECT_TRUE(rec().idleRunning);
        EXPECT_EQ(rec().fidget.get(), nullptr);
        EXPECT_TRUE(rec().rest);
    } else {
        EXPECT_EQ(self()->GetNumActivities(), 0);
        stepSeconds(30.0f);
        EXPECT_EQ(self()->GetNumActivities(), 0);
        line(true);
        line(false);
        EXPECT_TRUE(rec().rest) << "his next line brings the rest back";
        EXPECT_FALSE(rec().idleRunning) << "but not the timer";
    }
}
INSTANTIATE_TEST_SUITE_P(Table, VillainSeatedRest, ::testing::Values(1.0f, 5100.0f),
                         [](const auto& i) { return std::string(i.param > 5006.0f ? "LateSeedFidgets" : "EarlySeedStaysStill"); });

// Stop from any state but the seated flight goes back to the pose and on by the level's kind.
class VillainStop : public Villain, public ::testing::WithParamInterface<bool> {};

TEST_P(VillainStop, StopReturnsHimToHisPoseAndToTheLevelsWorkingState) {
    const bool isSeated = GetParam();
    begin(isSeated ? seated() : standing());
    everyone(kx::EV_MOVED);
    place("villain", {-300, 0, 0});
    everyone(kx::EV_RESET);
    EXPECT_EQ(at(), "ResetPoseState");
    steps(1);
    EXPECT_EQ(at(), isSeated ? "SeatedFlyingState" : "PacingState");
    EXPECT_TRUE(nearly(self()->GetWorldTranslate(), kStored));
}
INSTANTIATE_TEST_SUITE_P(Table, VillainStop, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "Seated" : "Standing"); });

// ---------------------------------------------------------------- failure handling

// A model without his animations: every field stays null and nothing breaks; the states that
// wait for an animation's end wait for Go or Stop instead.
TEST_F(Villain, AModelWithoutHisAnimationsWaitsForOtherEvents) {
    begin(levelWith("E4070", std::string("actor H2009 villain\n") + kPose + "end\n", kUnits));
    EXPECT_EQ(at(), "NormalStartState");
    line(true);
    line(false);
    stepSeconds(5.0f);
    EXPECT_EQ(at(), "NormalStartState");
    everyone(kx::EV_GO);
    stepSeconds(20.0f);
    EXPECT_EQ(at(), "PacingState");
    everyone(kx::EV_CREW_LOST);
    line(true);
    line(false);
    everyone(kx::EV_RESET);
    steps(1);
    everyone(kx::EV_GOAL);
    EXPECT_EQ(at(), "LoseState");
    line(true);
    line(false);
    line(true);
    stepSeconds(4.0f);
    EXPECT_FALSE(rec().unitsActivated) << "no \"lose\": the timer never runs";
    EXPECT_EQ(self()->GetNumActivities(), 0);
}

// A 76 that is no logical event (a unit's actor event) carries no flag: the flag-reading
// states ignore it.
TEST_F(Villain, ASwitchWithoutAFlagIsIgnoredWhereTheFlagCounts) {
    begin(standing());
    send(self(), new KxActorEvent(nullptr, kx::EV_SWITCH));
    EXPECT_EQ(rec().speech.get(), nullptr);
    EXPECT_FALSE(rec().speechDone);
}

// He is removed while his activities run and his units exist: nothing is sent to him after.
TEST_F(Villain, RemovingHimOrHisUnitsLeavesNothingBehind) {
    begin(standing("E4070", kUnits));
    everyone(kx::EV_GO);
    everyone(kx::EV_GOAL);
    line(true);
    line(false);
    line(true);
    remove("unitA");
    stepSeconds(3.0f);
    EXPECT_TRUE(rec().unitsActivated);
    remove("villain");
    steps(10);
}

}  // namespace
