// A winch winds and its pull reaches a spinner barrel at the rope's far end, as a player
// sees it: the crew member presses the spinner bike at Go from the panel, the bike's belt
// runs the winch, and the winding draws the rope in. Stop lays the rope and puts every
// unit back.
#include <gtest/gtest.h>

#include <string>

#include "Play.h"
#include "stagecore/KxActor.h"

namespace {

class WinchPlay : public testing_support::PlayTest {};

TEST_F(WinchPlay, TheWindingWinchsPullSpinsTheBarrel) {
    Play("play_winch.lvl", "play_winch.script");
    Until(2.9f);
    const std::vector<testing_support::Stood> stood = Standing({"presser", "bike1", "winch1", "barrel1", "rope1", "belt1"});
    Until(9.0f);
    ASSERT_TRUE(Actor("winch1") && Actor("barrel1"));
    // Go, the press, the belt: the winch lights up and winds.
    const float winds = FirstTime({"winch1: enter PullingState"});
    ASSERT_GT(winds, 3.0f);
    EXPECT_FALSE(Matching({"presser: enter RunningState"}).empty());
    EXPECT_FALSE(Matching({"bike1: enter BikeRunningState"}).empty());
    // Its pulls reach the barrel only once it winds, and the barrel takes the first it can.
    const float reached = FirstTime({"rope1: send barrel1 @37"});
    ASSERT_GE(reached, 0.0f);
    EXPECT_GE(reached, winds);
    EXPECT_GE(FirstTime({"barrel1: enter RopePullState"}), winds);
    EXPECT_FALSE(Matching({"barrel1: send winch1 @76"}).empty());  // accepted
    // The barrel starts and spins on.
    EXPECT_FALSE(Matching({"barrel1: enter StartingState"}).empty());
    EXPECT_FALSE(Matching({"barrel1: enter SpinningState"}).empty());
    // The drum drew the rope's end in toward it, and it stays within the winch's reach.
    const NiAVObject* end = Actor("winch1")->GetObjectByName("RopeConn1");
    ASSERT_TRUE(end);
    EXPECT_GE(end->GetTranslate().y, -12.0f);
    EXPECT_LE(end->GetTranslate().y, -8.0f);
    // Stop at 9.5 s puts everything back where and on what it stood before Go.
    Until(10.0f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 9.5f, 0.05f) << "Stop";
    ExpectPutBack(stood);
}

}  // namespace

// With the barrel turned 80 degrees from the rope the pull comes almost across its rope
// node's axis: the rope tells it the way it is drawn, under the barrel's 0.2, and the barrel
// turns it down and stays still, whatever the span's length.
TEST_F(WinchPlay, APullAcrossTheBarrelsAxisLeavesItStill) {
    Play("play_winch_across.lvl", "play_winch_across.script");
    Until(2.9f);
    const std::vector<testing_support::Stood> stood = Standing({"presser", "bike1", "winch1", "barrel1", "rope1", "belt1"});
    Until(10.0f);
    EXPECT_FALSE(Matching({"winch1: enter PullingState"}).empty()) << "the winch winds";
    EXPECT_FALSE(Matching({"rope1: send barrel1 @37"}).empty()) << "its pull reaches the barrel";
    EXPECT_TRUE(Matching({"barrel1: enter RopePullState"}).empty()) << "and is turned down";
    // Stop at 10.5 s puts everything back where and on what it stood before Go.
    Until(11.0f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 10.5f, 0.05f) << "Stop";
    ExpectPutBack(stood);
}
