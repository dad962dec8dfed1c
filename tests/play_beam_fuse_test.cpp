// Played through the host: the crew member on the bike drives the belt, the laser it powers
// fires at the spinner launcher's hidden fuse object, and the launcher burns its fuse and
// launches.
#include <string>

#include "Play.h"

namespace {

class PlayBeamFuse : public testing_support::PlayTest {};

// The time stamp of a trace line, "t.tt actor: ...".
float timeOf(const std::string& line) { return std::stof(line.substr(0, line.find(' '))); }

TEST_F(PlayBeamFuse, TheFiringBeamLightsTheLaunchersFuse) {
    Play("play_beam_fuse.lvl", "play_beam_fuse.script");
    Until(7.0f);
    // Go at 3 s; the bike drives the belt, which powers the laser up.
    const auto powering = Matching({"laser1: fire OffState>PoweringState @31"});
    ASSERT_EQ(powering.size(), 1u);
    EXPECT_GT(timeOf(powering[0]), 3.0f);
    const auto firing = Matching({"laser1: fire PoweringState>FiringState"});
    ASSERT_EQ(firing.size(), 1u);
    // The idle beam before it struck nothing: the first hit comes with the full beam, on the
    // first firing poll.
    const auto beamHits = Matching({"laser1: send launcher1 @44"});
    ASSERT_FALSE(beamHits.empty());
    EXPECT_GT(timeOf(beamHits[0]), timeOf(firing[0]));
    EXPECT_LT(timeOf(beamHits[0]), timeOf(firing[0]) + 0.05f);
    EXPECT_FALSE(Matching({"laser1: send launcher1 @20"}).empty());
    // The beam strikes the hidden "LaserCollObj": the fuse burns, then the launch, then done.
    const auto lit = Matching({"launcher1: fire NeutralState>FuseState @44"});
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(timeOf(lit[0]), timeOf(beamHits[0]));
    EXPECT_EQ(Matching({"launcher1: skill fuse burn start"}).size(), 1u);
    EXPECT_EQ(Matching({"launcher1: fire FuseState>LaunchingState @19"}).size(), 1u);
    EXPECT_EQ(Matching({"launcher1: fire LaunchingState>DoneState @19"}).size(), 1u);
}

}  // namespace
