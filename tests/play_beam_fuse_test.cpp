// Played through the host: the crew member on the bike drives the belt, the laser it powers
// fires at the spinner launcher's hidden fuse object, and the launcher burns its fuse and
// launches the crew member seated on it, who lands on the floor; Stop puts it back on the
// launcher and every unit where it stood.
#include <string>

#include "Play.h"
#include "stagecore/KxActor.h"

namespace {

using testing_support::TimeOf;

class PlayBeamFuse : public testing_support::PlayTest {};


TEST_F(PlayBeamFuse, TheFiringBeamLightsTheLaunchersFuseAndItsRiderIsLaunched) {
    Play("play_beam_fuse.lvl", "play_beam_fuse.script");
    Until(2.9f);
    const std::vector<testing_support::Stood> stood = Standing({"rider", "launcher1", "presser", "bike1", "laser1", "belt1"});
    Until(7.5f);
    // The rider put on the seat by the level is taken aboard before Go.
    const auto boarded = Matching({"launcher1: send rider @65"});
    ASSERT_EQ(boarded.size(), 1u);
    EXPECT_LT(TimeOf(boarded[0]), 3.0f);
    EXPECT_EQ(Matching({"rider: enter RideW7022State"}).size(), 1u);
    // Go at 3 s; the bike drives the belt, which powers the laser up.
    const auto powering = Matching({"laser1: fire OffState>PoweringState @31"});
    ASSERT_EQ(powering.size(), 1u);
    EXPECT_GT(TimeOf(powering[0]), 3.0f);
    const auto firing = Matching({"laser1: fire PoweringState>FiringState"});
    ASSERT_EQ(firing.size(), 1u);
    // The idle beam before it struck nothing: the first hit comes with the full beam, on the
    // first firing poll.
    const auto beamHits = Matching({"laser1: send launcher1 @44"});
    ASSERT_FALSE(beamHits.empty());
    EXPECT_GT(TimeOf(beamHits[0]), TimeOf(firing[0]));
    EXPECT_LT(TimeOf(beamHits[0]), TimeOf(firing[0]) + 0.05f);
    EXPECT_FALSE(Matching({"laser1: send launcher1 @20"}).empty());
    // The beam strikes the hidden "LaserCollObj": the fuse burns and wakes the rider, then the
    // launch, then done.
    const auto lit = Matching({"launcher1: fire NeutralState>FuseState @44"});
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(TimeOf(lit[0]), TimeOf(beamHits[0]));
    EXPECT_EQ(Matching({"launcher1: skill fuse burn start"}).size(), 1u);
    const auto activated = Matching({"launcher1: send rider @38"});
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(TimeOf(activated[0]), TimeOf(lit[0]));
    EXPECT_EQ(Matching({"launcher1: fire FuseState>LaunchingState @19"}).size(), 1u);
    EXPECT_EQ(Matching({"launcher1: fire LaunchingState>DoneState @19"}).size(), 1u);
    // The rider leaves the seat into a flight along -X and lands on the floor well.
    const auto off = Matching({"rider: fire RideW7022State>UnitRideExit @19"});
    ASSERT_EQ(off.size(), 1u);
    EXPECT_GT(TimeOf(off[0]), TimeOf(lit[0]));
    EXPECT_EQ(Matching({"rider: enter FallingState"}).size(), 1u);
    EXPECT_EQ(Matching({"rider: enter LandingGoodState"}).size(), 1u);
    KxActor* rider = Actor("rider");
    ASSERT_TRUE(rider);
    EXPECT_EQ(rider->attachedTo, nullptr);
    EXPECT_LT(rider->GetWorldTranslate().x, -300.0f);
    EXPECT_NEAR(rider->GetWorldTranslate().z, 0.0f, 0.5f);
    // Stop at 8.0 s puts everything back where and on what it stood before Go.
    Until(8.5f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 8.0f, 0.05f) << "Stop";
    ExpectPutBack(stood);
    EXPECT_EQ(rider->GetSeat(), Actor("launcher1")) << "back on the launcher";
}

}  // namespace
