// The crew member's life played through the host: falls and landings, good and bad, a weight
// that flattens it (and the robot guide) or, fixed, only turns it, a slide that ends on a
// floor, capture by each guard, a trap, a laser's zap, the goal, and the loss. Go from the
// panel, nothing sent by the test, Stop putting everything back.
#include <string>

#include "PlayLife.h"

namespace {

using testing_support::At;
using testing_support::Life;
using testing_support::LifeTest;

const Life kCrew[] = {
    // Off the step's edge with a hop, a fall and a good landing, across the floor onto the
    // stop tile: the goal is announced and the crew member celebrates.
    {"FallGoodLandingAndVictory", "play_goal.lvl", "play_goal.script", 17.5f,
     {"runner: enter HopState", "runner: enter FallingState", "runner: skill falling start",
      "runner: enter LandingGoodState", "runner: enter RunningState", "goal: send * @90", "runner: enter SolvedState",
      "runner: skill victory start"},
     {"runner: send * @91"},
     [](LifeTest& t) {
         EXPECT_NEAR(At(t, "runner").y, -260.0f, 25.0f) << "on the stop tile";
         EXPECT_NEAR(At(t, "runner").z, 2.0f, 0.5f) << "on the tile's top";
     },
     {"runner", "goal"},
     testing_support::kAtTheReset},
    // Shot by the turbo tube into the wall: it flails, lands badly, is lost and sits.
    {"BadLandingAndLost", "play_turbo_wall.lvl", "play_turbo_wall.script", 10.0f,
     {"tube: send crew @85", "crew: skill turbo start", "crew: skill falling_flailing start",
      "crew: enter LandingBadState", "crew: send * @91", "crew: skill seated_at_rest start"},
     {"crew: enter LandingGoodState"},
     [](LifeTest& t) { EXPECT_NEAR(At(t, "crew").z, 0.0f, 1.0f); },
     {"crew", "tube"},
     13.0f},
    // Go lets two weights fall: the low one onto the robot guide, which is flattened and
    // sits; the high one onto the crew member as it runs under it: flattened, lost, seated.
    {"FlattenedByAFallingWeight", "play_weight_drop.lvl", "play_weight_drop.script", 10.0f,
     {"guide: fire GoState>FlattenedState @53", "guide: skill flattened start", "crew: fire RunningState>MainChoice @53",
      "crew: enter FlattenedState", "crew: skill flattened start", "crew: send * @91",
      "flow: fire MainState>AbortCutEntryPort @91", "guide: skill seated at rest start",
      "crew: skill seated_at_rest start"},
     {"crew: enter LandingBadState", "crew: enter WallTurnState", "guide: fire GoState>IdleState"},
     [](LifeTest& t) {
         EXPECT_NEAR(At(t, "crew").y, 40.0f, 15.0f) << "stopped under the weight";
         EXPECT_NEAR(At(t, "weight").z, 0.0f, 0.5f) << "come down off the crew member onto the floor";
         EXPECT_NEAR(At(t, "weight2").z, 40.0f, 1.0f) << "the other on the guide";
     },
     {"crew", "guide", "weight", "weight2"},
     13.0f},
    // The same weight fixed to the floor in the crew member's way is no falling body: the
    // crew member turns at it as at a wall and runs back.
    {"AFixedWeightIsAWall", "play_weight_fixed.lvl", "play_weight_fixed.script", 8.0f,
     {"crew: fire RunningState>MainChoice @53", "crew: enter WallTurnState", "crew: enter RunningState"},
     {"crew: enter FlattenedState", "crew: send * @91"},
     [](LifeTest& t) {
         EXPECT_GT(At(t, "crew").y, 20.0f) << "running back";
         EXPECT_NEAR(At(t, "weight").z, 0.0f, 1e-3f) << "where it was fixed";
     },
     {"crew", "weight"}},
    // Off a ledge into the pool far below: caught by the water, trapped and lost.
    {"TrappedInWater", "play_pool.lvl", "play_pool.script", 13.0f,
     {"crew: enter FallingState", "crew: enter TrappedState", "crew: skill water start", "crew: send * @91"},
     {"crew: enter LandingGoodState", "crew: enter LandingBadState"},
     [](LifeTest& t) { EXPECT_LT(At(t, "crew").z, -1000.0f) << "in the water"; },
     {"crew"},
     16.0f},
    // Across the beam of the motor laser that the bike drives: zapped, lost.
    {"ZappedByTheLaser", "play_laser_zap.lvl", "play_laser_zap.script", 10.0f,
     {"belt1: send laser @31", "laser: enter FiringState", "laser: send runner @20", "runner: enter ZappedState",
      "runner: skill zap start", "runner: send * @91"},
     {},
     [](LifeTest& t) { EXPECT_NEAR(At(t, "runner").x, 92.0f, 5.0f) << "stopped in the beam"; },
     {"runner", "presser"},
     13.0f},
    // Into the guard that stands in its way: grabbed, held at the guard's node, lost.
    {"CapturedByTheGuard", "play_world_guard.lvl", "play_world_guard.script", 10.0f,
     {"guard: send crew @81", "guard: enter GrabbingState", "crew: enter CapturedState", "crew: send * @91",
      "crew: enter CapturedByGuardState", "crew: skill guard start"},
     {"overall: send crew @81"},
     [](LifeTest& t) { EXPECT_EQ(t.At("crew")->attachedTo, t.At("guard")) << "held by the guard"; },
     {"crew", "guard", "overall"},
     13.0f},
    {"CapturedByTheOverallWorker", "play_guard_overall.lvl", "play_guard_overall.script", 10.0f,
     {"overall: send crew @81", "overall: enter GrabbingState", "crew: enter CapturedState", "crew: send * @91",
      "crew: enter CapturedByOverallWorkerState", "crew: skill overall Worker start"},
     {},
     [](LifeTest& t) { EXPECT_EQ(t.At("crew")->attachedTo, t.At("overall")) << "held by the guard in overalls"; },
     {"crew", "overall"},
     13.0f},
    // Down a slide whose low end lies on a floor: it steps off the end and runs on, without
    // a fall.
    {"ASlideEndingOnAFloorIsSteppedOff", "play_slide_floor.lvl", "play_slide_floor.script", 9.0f,
     {"send slider @66", "slider: enter SlidingState", "slider: skill sliding start", "slider: skill sliding end",
      "slider: skill off slide start", "slider: enter RunningState"},
     {"slider: enter FallingState", "slider: enter LandingBadState"},
     [](LifeTest& t) {
         EXPECT_NEAR(At(t, "slider").z, 62.7f, 1.0f) << "on the step's top";
         EXPECT_LT(At(t, "slider").y, -250.0f) << "running on beyond the chute";
     },
     {"slider", "slide"}},
};

class PlayCrewLife : public LifeTest {};

TEST_P(PlayCrewLife, GoPlaysItsLifeAndStopPutsItBack) { Live(); }

INSTANTIATE_TEST_SUITE_P(Play, PlayCrewLife, ::testing::ValuesIn(kCrew), [](const auto& i) { return std::string(i.param.name); });

}  // namespace
