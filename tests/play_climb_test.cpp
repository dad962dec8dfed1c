// The crew member climbs as a player sees it: the villain's ladder up a ledge, then the
// villain's stairs up to a higher one, running on at each top; Go from the panel, and Stop
// puts it back at the foot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Play.h"
#include "stagecore/KxActor.h"

namespace {

class ClimbPlay : public testing_support::PlayTest {
protected:
    NiPoint3 at(const char* who) { return Actor(who) ? Actor(who)->GetWorldTranslate() : NiPoint3(0, 0, -1000); }
    // The crew member's state changes after Go, in order.
    std::vector<std::string> path() {
        std::vector<std::string> out;
        for (const std::string& l : Matching({"climber: enter "}))
            if (std::stod(l) >= 3.0) out.push_back(l.substr(l.find("enter ") + 6));
        return out;
    }
};

TEST_F(ClimbPlay, UpTheLadderAndTheStairsAndOnAtTheTop) {
    Play("play_climb.lvl", "play_climb.script");
    Until(2.9f);
    ASSERT_TRUE(Actor("climber"));
    const std::vector<testing_support::Stood> stood = Standing({"climber", "ladder", "stairs"});
    const NiPoint3 start = at("climber");
    EXPECT_NEAR(start.z, 0.0f, 1e-3f);
    // The ladder: from its foot over its top onto the ledge, 100 up.
    Until(7.2f);
    const NiPoint3 overTheLadder = at("climber");
    EXPECT_NEAR(overTheLadder.z, 100.0f, 1e-3f);
    EXPECT_LT(overTheLadder.y, -10.0f);  // on the ledge, past its face
    // The stairs: six steps up to the higher ledge, 50 more; then it runs on up there.
    Until(13.0f);
    const NiPoint3 end = at("climber");
    EXPECT_NEAR(end.z, 150.0f, 1e-3f);
    EXPECT_LT(end.y, -160.0f - 60.0f);  // over a second of running past the stairs' top
    const std::vector<std::string> wanted = {
        "RunningState",  "LadderState",    "LadderEntry", "LadderChoice", "LadderUpState", "LadderExit",
        "RunningState",  "StairsState",    "StairsEntry", "StairsChoice", "StairsUpState", "StairsExit",
        "RunningState",
    };
    EXPECT_EQ(path(), wanted);
    // Six steps, each started when the one before ended.
    EXPECT_EQ(Matching({"climber: skill stepup", " end "}).size(), 6u);
    EXPECT_EQ(Matching({"climber: skill ladder_up end"}).size(), 1u);
    // Stop at 13.5 s puts everything back where and on what it stood before Go.
    Until(14.0f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 13.5f, 0.05f) << "Stop";
    ExpectPutBack(stood);
}

// A block hangs over the ladder's top: its touch stops the climb, the stopped climb's 19
// leaves the ladder, and the crew member, set down on the floor, turns away from the block
// and runs on.
TEST_F(ClimbPlay, ATouchStopsTheClimbAndItRunsOn) {
    Play("play_climb_blocked.lvl", "play_climb_blocked.script");
    Until(2.9f);
    const std::vector<testing_support::Stood> stood = Standing({"climber", "ladder", "block"});
    Until(8.0f);
    ASSERT_TRUE(Actor("climber"));
    const std::vector<std::string> stopped = Matching({"climber: skill ladder_up stop 22"});
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(Matching({"climber: skill ladder_up end"}).empty());  // it did not climb to the top
    const double t = std::stod(stopped.front());
    std::vector<std::string> then;
    for (const std::string& l : Matching({"climber: "}))
        if (std::stod(l) == t) then.push_back(l.substr(l.find(": ") + 2));
    const std::vector<std::string> wanted = {
        "fire LadderUpState>LadderUpState @53 k2",  // the block's touch
        "skill ladder_up stop 22",
        "send climber @19",
        "fire LadderUpState>LadderExit @19 k0",
        "exit LadderUpState",
        "exit LadderState",
        "enter LadderExit",
    };
    ASSERT_GE(then.size(), wanted.size());
    EXPECT_EQ(std::vector<std::string>(then.begin(), then.begin() + static_cast<long>(wanted.size())), wanted);
    EXPECT_FALSE(Matching({"climber: enter WallTurnState"}).empty());
    EXPECT_EQ(path().back(), "RunningState");
    const NiPoint3 end = at("climber");
    EXPECT_NEAR(end.z, 0.0f, 1e-3f);
    EXPECT_GT(end.y, 50.0f);  // back the way it came, away from the block
    // Stop at 8.5 s puts everything back where and on what it stood before Go.
    Until(9.0f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 8.5f, 0.05f) << "Stop";
    ExpectPutBack(stood);
}

}  // namespace

// A crew member that runs through the ladder's sphere 50 degrees off its climbing line is too
// far off for its own test (above a cosine of 0.707), so the ladder does not tell it to climb
// at all: it never climbs and runs on.
TEST_F(ClimbPlay, AnAslantRunnerIsNotToldToClimb) {
    Play("play_ladder_aslant.lvl", "play_ladder_aslant.script");
    Until(2.9f);
    const std::vector<testing_support::Stood> stood = Standing({"climber", "ladder"});
    Until(8.0f);
    EXPECT_FALSE(Matching({"send ladder @39"}).empty()) << "it ran through the ladder's sphere";
    EXPECT_TRUE(Matching({"ladder: send climber @15"}).empty());
    EXPECT_TRUE(Matching({"climber: enter Ladder"}).empty()) << "no climb";
    EXPECT_FALSE(Matching({"climber: enter RunningState"}).empty());
    // Stop at 8.5 s puts everything back where and on what it stood before Go.
    Until(9.0f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 8.5f, 0.05f) << "Stop";
    ExpectPutBack(stood);
}
