// Played through the host: the crew member on the bike drives the belt, the laser it powers
// fires across a rope from a winch to a spinner barrel, and its beam cuts the rope, which tells
// both units it is gone; Stop lays the rope again.
#include <algorithm>
#include <string>

#include "Play.h"
#include "stagecore/KxActor.h"
#include "gadgetcore/KxConnLogic.h"

namespace {

using testing_support::TimeOf;

class PlayBeamRope : public testing_support::PlayTest {};


TEST_F(PlayBeamRope, TheFiringBeamCutsTheRopeAndItsUnitsAreTold) {
    Play("play_beam_rope.lvl", "play_beam_rope.script");
    Until(7.0f);
    const auto attached = Matching({"rope1: fire UnconnectedState>AttachedState @25"});
    ASSERT_EQ(attached.size(), 1u);
    // Go at 3 s; the belt reaches the laser, which powers up and fires.
    const auto firing = Matching({"laser1: fire PoweringState>FiringState"});
    ASSERT_EQ(firing.size(), 1u);
    EXPECT_GT(TimeOf(firing[0]), 3.0f);
    // Its beam strikes the rope's course: the beam's 44 and the laser's 20, never before.
    const auto struck = Matching({"laser1: send rope1 @20"});
    ASSERT_FALSE(struck.empty());
    EXPECT_GE(TimeOf(struck[0]), TimeOf(firing[0]));
    EXPECT_FALSE(Matching({"laser1: send rope1 @44"}).empty());
    const auto broken = Matching({"rope1: fire MainState>BrokenEntry @20"});
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(TimeOf(broken[0]), TimeOf(struck[0]));
    EXPECT_EQ(Matching({"rope1: enter BrokenState"}).size(), 1u);
    for (const char* unit : {"winch1", "barrel1"}) {
        SCOPED_TRACE(unit);
        const auto told = Matching({"rope1: send ", unit, " @36"});
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(TimeOf(told[0]), TimeOf(broken[0]));
    }
    // The drawn rope went, so the beam passed where it was until Stop at 5 s; Stop lays the
    // rope again and the laser back to its idle beam, which strikes nothing.
    EXPECT_EQ(Matching({"laser1: send rope1 @20"}).size(), 1u);
    const auto mended = Matching({"rope1: fire MainState>AttachedEntry @59"});
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_GE(TimeOf(mended[0]), 5.0f);
    KxActor* rope = Actor("rope1");
    ASSERT_TRUE(rope);
    ASSERT_TRUE(KxConnGeom::Of(rope));
    EXPECT_EQ(KxConnGeom::Of(rope)->course.size(), 2u);
    EXPECT_EQ(Matching({"rope1: fire MainState>BrokenEntry"}).size(), 1u);
}

}  // namespace
