// The world objects played through the host with the real crew member: the plunger
// activator and its door, the door panel, the mind-control orb and the guard, the exploding
// crates set off by a nudgy's blast (and a weight beside one, reached by its blast), the level
// environment's workers and sharks, the villain in his losing level however the file orders
// its actors, the robot guide, and the units that power and pass on (the pogo generator, the
// electric cord and the anti-gravity device, which lifts a crew member and a weight; the belt
// changer). Go from the panel, Stop putting everything back.
#include <string>

#include "PlayLife.h"

namespace {

using testing_support::At;
using testing_support::Life;
using testing_support::LifeTest;

const Life kWorld[] = {
    // The crew member runs into the plunger: pushed back, the press activates the door
    // tagged "gate", which announces the goal and opens.
    {"PlungerActivatorOpensThePlungerDoor", "play_plungers.lvl", "play_plungers.script", 14.5f,
     {"act1: send crew @87", "act1: fire FlashState>PlungerInState @53", "act1: enter KeyOnState",
      "act1: send door1 @38", "door1: enter UnlockedState", "door1: send * @90", "crew: enter SolvedState"},
     {},
     nullptr,
     {"crew", "act1", "door1"},
     testing_support::kAtTheReset},
    // The puller runs into the door panel: it takes the lever and pulls, the panel's key goes
    // on and the door it names unlocks and opens.
    {"DoorPanelOpensTheDoor", "play_lever.lvl", "play_lever.script", 10.0f,
     {"send puller @40", "puller: enter LeverPullState", "puller: send panel @38", "panel: skill key1_on start",
      "panel: send door @38", "door: skill opening start"},
     {},
     [](LifeTest& t) { EXPECT_EQ(t.At("puller")->attachedTo, t.At("panel")) << "at the lever's grip"; },
     {"puller", "panel", "door"}},
    // Through the orb: it rewards, and the guard it names turns; the crew member runs on free.
    {"MindControlOrbTurnsTheGuard", "play_orb.lvl", "play_orb.script", 10.0f,
     {"orb: enter RewardState", "orb: send guard @88", "guard: enter TransformState", "guard: skill transform start"},
     {"send crew @81", "crew: enter CapturedState"},
     nullptr,
     {"crew", "orb", "guard"}},
    // The nudgy blows up at the platform's edge: its blast sets off the near crate, whose
    // own blast sets off the far one; both are moved out of the way.
    {"ExplodingCratesGoOffInAChain", "play_crate_chain.lvl", "play_crate_chain.script", 10.0f,
     {"nudgy: enter NudgyExplodingState", "nudgy: send crate1 @60", "crate1: enter ExplodingState",
      "crate1: enter ExplodedState", "crate1: send crate2 @60", "crate2: enter ExplodingState",
      "crate2: enter ExplodedState"},
     {"nudgy: send crate2 @60"},
     [](LifeTest& t) {
         EXPECT_GT(At(t, "crate1").z, 5000.0f) << "moved away";
         EXPECT_GT(At(t, "crate2").z, 5000.0f) << "moved away";
     },
     {"crate1", "crate2", "nudgy", "rider"}},
    // A crate set off beside a weight: its blast reaches the weight, which no blast moves
    // (what hears of one only goes off itself).
    {"ACratesBlastReachesTheWeightBesideIt", "play_crate_blast.lvl", "play_crate_blast.script", 10.0f,
     {"nudgy: send crate1 @60", "crate1: enter ExplodingState", "crate1: enter ExplodedState", "crate1: send weight @60"},
     {},
     [](LifeTest& t) {
         EXPECT_GT(At(t, "crate1").z, 5000.0f) << "moved away";
         EXPECT_LT((At(t, "weight") - NiPoint3(100, -60, 0)).Length(), 1e-3f) << "where it rested";
     },
     {"crate1", "weight", "nudgy", "rider"}},
    // The environment takes its handcart workers, waste workers and sharks onto its nodes
    // and plays their paths; they stay on their nodes through Stop.
    {"EnvironmentCarriesItsWorkersAndSharks", "play_env_workers.lvl", "play_env_workers.script", 10.0f,
     {"env: send cart1 @65", "env: skill HandcartWorker1 Path1 start", "env: send shark1 @65",
      "env: skill Shark1 Path1 start", "env: send waste1 @65", "env: skill WasteWorker1 Path1 start"},
     {},
     [](LifeTest& t) {
         for (const char* who : {"cart1", "cart2", "waste1", "waste2", "shark1", "shark2"})
             EXPECT_EQ(t.At(who)->attachedTo, t.At("env")) << who;
     },
     {"cart1", "cart2", "waste1", "waste2", "shark1", "shark2"}},
    // The villain paces after Go; the goal defeats him in his losing level, whether the
    // environment comes before or after him in the file.
    {"VillainLosesAtTheGoalEnvironmentFirst", "play_villain_env_first.lvl", "play_villain_env_first.script", 13.0f,
     {"villain: fire NormalStartState>PacingState @43", "goal: send * @90", "villain: fire PacingState>LoseState @90"},
     {},
     nullptr,
     {"villain"},
     15.6f},
    {"VillainLosesAtTheGoalEnvironmentLast", "play_villain_env_last.lvl", "play_villain_env_last.script", 13.0f,
     {"villain: fire NormalStartState>PacingState @43", "goal: send * @90", "villain: fire PacingState>LoseState @90"},
     {},
     nullptr,
     {"villain"},
     15.6f},
    // The robot guide waits, goes with Go, and cheers at the goal.
    {"RobotGuideCheersAtTheGoal", "play_guide.lvl", "play_guide.script", 15.0f,
     {"guide: fire IdleState>GoState @43", "guide: skill go start", "goal: send * @90",
      "guide: fire GoState>VictoryState @90", "guide: skill victory start"},
     {},
     nullptr,
     {"guide", "crew"},
     testing_support::kAtTheReset},
    // The presser comes down on the pogo generator's plunger: the generator starts and powers
    // the cord, the anti-gravity device warms up, lights, switches its field on and lifts the
    // floater as it runs across the pad.
    {"PogoGeneratorPowersTheAntiGravityDevice", "play_pogo_antigrav.lvl", "play_pogo_antigrav.script", 10.0f,
     {"pogo: fire PogoNeutralState>PogoPressState @64", "pogo: enter PogoStartingState", "cord: attr On=1",
      "cord: send lifter @34", "lifter: enter WarmUpState", "lifter: enter BlueLightState", "lifter: enter LevitatingState",
      "lifter: send floater @85", "floater: enter FallingState"},
     {},
     [](LifeTest& t) { EXPECT_GT(At(t, "floater").z, 20.0f) << "lifted over the pad"; },
     {"presser", "floater", "pogo", "lifter"}},
    // The same power lifts a weight off the pad; Stop ends the field and puts the weight back
    // on the pad, where it stays.
    {"AntiGravityDeviceLiftsAWeightUntilStop", "play_antigrav_weight.lvl", "play_antigrav_weight.script", 10.0f,
     {"cord: attr On=1", "lifter: enter LevitatingState"},
     {},
     [](LifeTest& t) { EXPECT_GT(At(t, "weight").z, 200.0f) << "lifted high over the pad"; },
     {"weight", "lifter", "pogo", "presser"},
     12.0f},
    // The bike's belt turns the belt changer, which passes the turn to the eject seat's belt:
    // the seat arms and launches its rider.
    {"BeltChangerPassesTheTurnOn", "play_belt_changer.lvl", "play_belt_changer.script", 10.0f,
     {"belt1: attr BeltSpeed=1", "belt1: send changer @31", "belt2: attr BeltSpeed=1", "belt2: send seat1 @31",
      "seat1: enter ArmingState", "seat1: enter LaunchingState", "seat1: send rider @38", "rider: enter FallingState",
      "rider: enter LandingGoodState"},
     {},
     [](LifeTest& t) { EXPECT_LT(At(t, "rider").y, -200.0f) << "launched well away from the seat"; },
     {"rider", "presser", "seat1", "changer", "bike1"}},
};

class PlayWorld : public LifeTest {};

TEST_P(PlayWorld, GoPlaysItsLifeAndStopPutsItBack) { Live(); }

INSTANTIATE_TEST_SUITE_P(Play, PlayWorld, ::testing::ValuesIn(kWorld), [](const auto& i) { return std::string(i.param.name); });

}  // namespace
