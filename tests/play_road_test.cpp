// The road played as a person plays it, through the host with every real plug-in: the level
// puts the rider on the eject seat, the script looks around, clicks and presses Go on the
// panel; at the goal the reward menu's instant replay puts everything back. Nothing is sent
// by the test: every framework event comes from the platform.
#include <algorithm>
#include <set>

#include "Play.h"
#include "stagecore/KxActor.h"

namespace {

class Road : public testing_support::PlayTest {};

// The codes the framework raised (sends that name no sender), to whom.
std::set<std::string> frameworkSends(const std::vector<std::string>& lines) {
    std::set<std::string> out;
    for (const std::string& l : lines) {
        const std::string what = l.substr(l.find(' ') + 1);
        if (what.starts_with("send ")) out.insert(what);
    }
    return out;
}

TEST_F(Road, TheSeatTakesItsRiderAboardAndLaunchesItOntoTheStopTile) {
    Play("play_road.lvl", "play_road.script");
    Until(8.9f);
    KxActor* rider = Actor("rider");
    KxActor* seat = Actor("seat1");
    ASSERT_TRUE(rider && seat) << "the road is loaded";
    EXPECT_EQ(rider->GetSeat(), seat) << "the level put it on the seat";
    EXPECT_EQ(Matching({"send seat1 @74"}).size(), 1u);
    EXPECT_EQ(Matching({"seat1: send rider @65"}).size(), 1u);
    const std::vector<testing_support::Stood> stood = Standing({"rider", "presser", "seat1", "bike1", "belt1"});
    const float startZ = rider->GetWorldTranslate().z;
    Until(12.0f);
    EXPECT_EQ(Matching({"seat1: send rider @38"}).size(), 1u) << "launched";
    EXPECT_EQ(rider->attachedTo, nullptr);
    EXPECT_EQ(rider->GetSeat(), nullptr) << "it left the seat";
    EXPECT_GT(rider->GetWorldTranslate().z, startZ + 50.0f) << "in the air";
    Until(16.0f);
    const NiPoint3 goal = Actor("goal1")->GetWorldTranslate();
    EXPECT_NEAR(rider->GetWorldTranslate().x, goal.x, 30.0f) << "on the stop tile";
    EXPECT_NEAR(rider->GetWorldTranslate().y, goal.y, 30.0f);
    EXPECT_FALSE(Matching({"rider: enter LandingGoodState"}).empty());
    EXPECT_EQ(Matching({"goal1: send * @90"}).size(), 1u);
    // The reward menu's instant replay stops the run: everything back, the rider on its seat
    // (the replay's Go comes with the put-back: one update's run from where they stood).
    ASSERT_TRUE(UntilStopped(22.5f)) << "the instant replay stopped the run";
    ExpectPutBack(stood, 2.5f);
}

// Every input and every placement, seating, activity, contact, sphere and timer event of the
// run is raised by the platform itself.
TEST_F(Road, ThePlatformRaisesTheFrameworksEventsOfTheRun) {
    Play("play_road.lvl", "play_road.script");
    Until(16.0f);
    Game().Shutdown();  // the end of the run: 23, then every actor removed (24)
    const std::set<std::string> sent = frameworkSends(Lines());
    for (const char* expected :
         {"send * @18",     "send flow @17",  "send rider @17", "send seat1 @74", "send seat1 @75", "send flow @1",
          "send flow @3",   "send flow @6",   "send flow @7",   "send flow @8",   "send flow @9",   "send flow @11",
          "send flow @12",  "send flow @13",  "send flow @54",  "send * @56",     "send goal1 @39", "send rider @19",
          "send presser @52", "send rider @53", "send flow @50", "send * @23", "send * @24"})
        EXPECT_TRUE(sent.count(expected)) << expected;
    // The right button held and moved turns the camera about the scene.
    EXPECT_FALSE(Matching({"flow: enter NavOrbitDragState"}).empty());
    // A plain click on the bike opens its unit menu; one on open ground closes it.
    EXPECT_EQ(Matching({"ui show UnitMenu"}).size(), 1u);
    EXPECT_EQ(Matching({"ui hide UnitMenu"}).size(), 1u);
}

// Go may come on any frame: the run is the same. The crew's probe of the ground comes on the
// timer; were its phase the update's rather than the run's, Go one frame late would probe a
// frame before the plunger, and the presser would hop off the bike without pressing it.
TEST_F(Road, GoOnAnyFramePlaysTheSameRun) {
    double firstPress = -1.0;  // after Go, in the first run
    for (int late = 0; late < 3; ++late) {
        SCOPED_TRACE("Go " + std::to_string(late) + " frames after 9 s");
        const double go = 9.0 + late / 30.0;
        PlayWithScript("play_road.lvl", "at 4 press 32\nat 4.1 release 32\nat " + std::to_string(go) + " click GoStop\n");
        Until(16.0f);
        const auto pressed = Matching({"bike1: enter BikePressState"});
        ASSERT_EQ(pressed.size(), 1u) << "the presser pressed the bike";
        const double press = testing_support::TimeOf(pressed.front()) - go;
        if (late == 0) firstPress = press;
        EXPECT_NEAR(press, firstPress, 0.015) << "as long after Go (stamps are to 0.01 s)";
        const NiPoint3 goal = Actor("goal1")->GetWorldTranslate();
        EXPECT_NEAR(Actor("rider")->GetWorldTranslate().x, goal.x, 30.0f) << "on the stop tile";
        EXPECT_NEAR(Actor("rider")->GetWorldTranslate().y, goal.y, 30.0f);
        EXPECT_EQ(Matching({"goal1: send * @90"}).size(), 1u);
        TearDown();
    }
}

// A level the host loads by itself, with no start level and no input, announces its units'
// attributes as a space the game loads does: the plunger activator is armed and the door
// tagged at once. (Its run from Go, with the game flow loading it, is PlayWorld's plunger case:
// a level on its own has no panel to press.)
TEST_F(Road, AHostLoadedLevelAnnouncesItsAttributes) {
    Play("world_plungers.lvl");
    const auto armed = Matching({"act1: enter FlashState"}), tagged = Matching({"door1: enter ReadyState"});
    ASSERT_FALSE(armed.empty());
    ASSERT_FALSE(tagged.empty());
    EXPECT_TRUE(armed.front().starts_with("0.00 ")) << "armed by its \"Activate\" at load: " << armed.front();
    EXPECT_TRUE(tagged.front().starts_with("0.00 ")) << "tagged by its \"Tagname\" at load: " << tagged.front();
    Until(3.0f);
    EXPECT_TRUE(Matching({"door1: enter OpenState"}).empty()) << "nothing opens the door without a run";
}

}  // namespace
