// The units played as a person plays them: a small level, Go from the panel, the real crew
// members and partners through the host, and Stop putting everything back (the eject seat's
// case first lays a belt and drags a crew member in the editor). Nothing is sent
// by the test; each case reads the trace and the state just before Stop.
#include <cmath>
#include <string>

#include "PlayLife.h"

namespace {

using testing_support::At;
using testing_support::Facing;
using testing_support::Life;
using testing_support::LifeTest;

void onTheFloor(LifeTest& t, const char* who) { EXPECT_NEAR(At(t, who).z, 0.0f, 1.0f) << who << " on the floor"; }

const Life kUnits[] = {
    // Run over the levitator: thrown up and forward with a flip, a good landing beyond.
    {"Levitator", "play_levitator.lvl", "play_levitator.script", 10.0f,
     {"levitator: send crew @85", "crew: enter FallingState", "crew: skill flip start", "crew: enter LandingGoodState",
      "crew: enter RunningState"},
     {},
     [](LifeTest& t) {
         EXPECT_LT(At(t, "crew").y, 0.0f) << "well beyond the levitator";
         onTheFloor(t, "crew");
     },
     {"crew", "levitator"}},
    // Onto the direction tile, turned at its centre to run along its -X.
    {"DirectionTile", "play_tile.lvl", "play_tile.script", 10.0f,
     {"crew: enter RunningState", "tile: send crew @62"},
     {},
     [](LifeTest& t) {
         EXPECT_LT(At(t, "crew").x, -100.0f) << "ran on along -X";
         EXPECT_NEAR(At(t, "crew").y, 0.0f, 2.0f) << "from the tile's centre";
         EXPECT_LT((Facing(t, "crew") + NiPoint3::UNIT_X).Length(), 1e-3f) << "facing -X";
     },
     {"crew", "tile"}},
    // Off the step onto the net: the trampoline bounces it, it lands well on the floor beyond.
    {"Trampoline", "play_trampoline.lvl", "play_trampoline.script", 10.0f,
     {"crew: enter HopState", "crew: enter FallingState", "send trampoline @53", "trampoline: skill on start",
      "crew: enter LandingGoodState", "crew: enter RunningState"},
     {"crew: enter LandingBadState"},
     [](LifeTest& t) {
         EXPECT_LT(At(t, "crew").y, -200.0f) << "beyond the trampoline";
         onTheFloor(t, "crew");
     },
     {"crew", "trampoline"}},
    // A net tilted 15 degrees: too steep for the trampoline's bounce, so the crew member
    // lands on it as on any floor, rather than waiting in the air for a bounce.
    {"TrampolineTiltedNet", "play_trampoline_tilted.lvl", "play_trampoline_tilted.script", 10.0f,
     {"crew: enter FallingState", "send trampoline @53", "crew: enter LandingGoodState", "crew: enter RunningState"},
     {"trampoline: skill on start"},
     [](LifeTest& t) { onTheFloor(t, "crew"); },
     {"crew", "trampoline"}},
    // Into the turbo tube: shot out low along the tube's axis, a good landing far beyond.
    {"TurboTube", "play_turbo_tube.lvl", "play_turbo_tube.script", 10.0f,
     {"tube: send crew @85", "crew: enter FallingState", "crew: skill turbo start", "crew: enter LandingGoodState",
      "crew: enter RunningState"},
     {"crew: enter LandingBadState"},
     [](LifeTest& t) {
         EXPECT_LT(At(t, "crew").y, 100.0f) << "far beyond the tube";
         onTheFloor(t, "crew");
     },
     {"crew", "tube"}},
    // The walker pushes the nudgy's plunger: it rolls with its rider to the platform's edge,
    // blows up there and throws the rider, who lands, runs on and drops off the edge.
    {"NudgyRollsToTheEdgeWithItsRider", "play_nudgy_ride.lvl", "play_nudgy_ride.script", 10.0f,
     {"walker: enter RunningState", "nudgy: enter NudgyPlungerInState", "nudgy: enter NudgyRollingState",
      "nudgy: send rider @38", "nudgy: enter NudgyExplodingState", "nudgy: send rider @38", "rider: enter FallingState",
      "rider: enter LandingGoodState", "nudgy: enter NudgyExplodedState"},
     {},
     [](LifeTest& t) {
         EXPECT_GT(At(t, "nudgy").x, 10000.0f) << "moved out of the way after the blast";
         EXPECT_LT(At(t, "rider").z, -100.0f) << "over the platform's edge";
     },
     {"rider", "walker", "nudgy"}},
    // The jumper comes down on the teeter's raised end; the flip throws the walker from the
    // rising end as the teeter throws a rider: up and back, a good landing in the level.
    {"TeeterThrowsACrewMember", "play_teeter_throw.lvl", "play_teeter_throw.script", 10.0f,
     {"jumper: enter FallingState", "teeter: send walker @85", "walker: enter FallingState",
      "walker: skill falling start", "walker: enter LandingGoodState", "walker: enter RunningState"},
     {"walker: enter LandingBadState"},
     [](LifeTest& t) {
         const NiPoint3 w = At(t, "walker");
         EXPECT_LT(std::fabs(w.y), 400.0f) << "in the level";
         onTheFloor(t, "walker");
     },
     {"walker", "jumper", "teeter"}},
    // The levitator pushes the walker as the turbo tube's shot carries it past; it lands far
    // beyond, and the teeter's later throw is a plain fall, not the levitator's flip.
    {"ALevitatorsFlipEndsWithItsThrow", "play_levitator_fall.lvl", "play_levitator_fall.script", 10.0f,
     {"tube: send walker @85", "walker: skill turbo start", "levitator: send walker @85", "walker: enter LandingGoodState",
      "walker: enter RunningState", "teeter: send walker @85", "walker: skill falling start",
      "walker: enter LandingGoodState"},
     {"walker: skill flip", "walker: enter LandingBadState"},
     nullptr,
     {"walker", "jumper", "teeter", "levitator", "tube"}},
    // The player lays a belt from the bike to the eject seat its rider sits on, then drags a
    // second crew member onto the seat: the belt that came re-entered the seat, which stayed
    // closed, so the drop is refused and the rider stays the seat's. Go: the belt arms the
    // seat, which launches its one rider; Stop seats it again and puts the other back.
    {"AnOccupiedSeatTakesNoSecondRiderWhenItsBeltComes", "play_seat_belt.lvl", "play_seat_belt.script", 20.0f,
     {"CN6901_1: send seat1 @29", "seat1: fire MainState>MainState @29 k1", "seat1: enter OffState",
      "flow: send second @63", "flow: send @space @43", "second: enter RunningState", "seat1: enter ArmingState",
      "seat1: send rider @38", "rider: enter FallingState", "rider: enter LandingGoodState"},
     {"seat1: send second @65", "second: enter RideW7201State"},
     [](LifeTest& t) {
         EXPECT_EQ(t.At("rider")->GetSeat(), nullptr) << "launched";
         onTheFloor(t, "rider");
     },
     {"rider", "second", "seat1", "presser", "bike1"}},
};

class PlayUnits : public LifeTest {};

TEST_P(PlayUnits, GoPlaysItsLifeAndStopPutsItBack) { Live(); }

INSTANTIATE_TEST_SUITE_P(Play, PlayUnits, ::testing::ValuesIn(kUnits), [](const auto& i) { return std::string(i.param.name); });

// A passage through the turbo tube launches once, however many updates the crew member spends
// in its sphere: at 60 updates a second it is still inside for three more after the launch.
class TurboTubePassage : public testing_support::PlayTest, public ::testing::WithParamInterface<float> {};

TEST_P(TurboTubePassage, LaunchesOncePerPassageAtAnyFrameRate) {
    SetFrameTime(GetParam());
    Play("play_turbo_wall.lvl", "play_turbo_wall.script");
    Until(6.0f);
    EXPECT_EQ(Matching({"tube: send crew @85"}).size(), 1u);
    EXPECT_EQ(Matching({"crew: enter FallingState"}).size(), 1u) << "one flight";
    EXPECT_EQ(Matching({"crew: send * @91"}).size(), 1u) << "into the wall: lost";
}

INSTANTIATE_TEST_SUITE_P(Play, TurboTubePassage, ::testing::Values(1.0f / 30.0f, 1.0f / 60.0f),
                         [](const auto& i) { return i.param > 0.02f ? std::string("At30Hz") : std::string("At60Hz"); });

}  // namespace
