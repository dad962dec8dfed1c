// A rope led from a winch down through an eyehook to a teeter-totter's raised end, played
// through the host with Go from the panel: the winch's pull travels the rope to the board,
// which flips and throws the crew member sitting on its other end; it lands on its feet.
// Stop seats it on the board again and lays the rope through the eyehook as before.
#include "Play.h"
#include "stagecore/KxActor.h"

namespace {

class RopeTeeter : public testing_support::PlayTest {};

TEST_F(RopeTeeter, TheWinchPullsTheRaisedEndDownThroughTheEyehookAndTheBoardThrowsItsRider) {
    Play("play_rope_teeter.lvl", "play_rope_teeter.script");
    Until(2.9f);
    ASSERT_TRUE(Actor("rider"));
    const std::vector<testing_support::Stood> stood = Standing({"rider", "teeter1", "presser", "bike1", "winch1", "hook1", "rope1", "belt1"});
    EXPECT_EQ(Actor("rider")->GetSeat(), Actor("teeter1")) << "the level seats it on the board";
    EXPECT_EQ(Matching({"rope1: send hook1 @35"}).size(), 1u) << "the rope runs through the eyehook";
    EXPECT_TRUE(Matching({"teeter1: send rider @38"}).empty());
    Until(8.0f);
    EXPECT_FALSE(Matching({"winch1: send rope1 @37"}).empty()) << "the winch winds";
    EXPECT_FALSE(Matching({"rope1: send teeter1 @37"}).empty()) << "the pull reaches the board";
    EXPECT_EQ(Matching({"teeter1: send rider @38"}).size(), 1u) << "the board flips once";
    EXPECT_FALSE(Matching({"rider: enter FallingState"}).empty()) << "thrown";
    EXPECT_FALSE(Matching({"rider: enter LandingGoodState"}).empty()) << "and lands on its feet";
    EXPECT_EQ(Actor("rider")->GetSeat(), nullptr);
    // Stop at 8.5 s puts everything back where and on what it stood before Go.
    Until(9.0f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 8.5f, 0.05f) << "Stop";
    ExpectPutBack(stood);
    EXPECT_EQ(Actor("rider")->GetSeat(), Actor("teeter1")) << "back on the board";
}

}  // namespace
