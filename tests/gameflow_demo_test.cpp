// The main job end to end: the headless host runs the demo level and its input script with
// every real plug-in and nothing injected. The game boots into the headquarters, the player
// continues the saved adventure, runs the road (the crew member presses the spinner bike, the
// belt drives the eject seat, the launched rider lands on the stop tile), the goal records the
// progress and saves the game, the reward menu's instant replay stops the run (every pose
// back) and replays it, the player stops the replay and continues through the door.
#include <gtest/gtest.h>

#include <algorithm>

#include "Play.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"

using Trace = std::vector<std::string>;

namespace {

// The saved game of slot 0 stands at the road; the game saves its progress into a copy.
class Demo : public testing_support::PlayTest {
protected:
    void SetUp() override { PlayFromSave("demo_road.lvl", "demo_road.script", "demo_state.txt"); }
};

// The game flow's way through the demo: the states it enters (the menus' and the play
// state's inner cycles left out) and the events that carry the story.
bool story(const std::string& line) {
    static const char* const kStates[] = {
        "flow: enter PuzzleLoadingState", "flow: enter MainMenuState",   "flow: enter AdventureMenuState",
        "flow: enter LoadingScreenState", "flow: enter VillainIntroState", "flow: enter PlayIdleState",
        "flow: enter GoalState",          "flow: enter RewardMenuState", "flow: enter MenuFadeExitState",
        "rider: enter RideW7201State",    "rider: enter FallingState",   "rider: enter LandingGoodState",
    };
    static const char* const kSends[] = {" @38",    " @43",    " @59",    " @65",    " @74",    " @90",
                                         " @93",    " @94",    " @50000", " @50032", " @50033", " @50038",
                                         " @50042", " @50094"};
    for (const char* s : kStates)
        if (line == s) return true;
    // The framework's own sends name no sender.
    if (line.find(": send ") == std::string::npos && !line.starts_with("send ")) return false;
    return std::any_of(std::begin(kSends), std::end(kSends), [&](const char* code) { return line.ends_with(code); });
}

TEST_F(Demo, TheAdventureRunsFromTheHeadquartersThroughTheRoadToTheNextMission) {
    Until(13.9f);
    KxActor* presser = Actor("presser");
    KxActor* rider = Actor("rider");
    ASSERT_TRUE(presser && rider) << "the road is loaded";
    const NiPoint3 presserAtGo = presser->GetWorldTranslate(), riderAtGo = rider->GetWorldTranslate();

    // Aboard the seat until it launches; then in the air, off the seat.
    Until(15.4f);
    EXPECT_EQ(rider->GetSeat(), Actor("seat1"));
    Until(17.5f);
    EXPECT_EQ(rider->attachedTo, nullptr);
    EXPECT_GT(rider->GetWorldTranslate().z, riderAtGo.z + 50.0f) << "airborne";

    Until(26.0f);
    const NiPoint3 goal = Actor("goal1")->GetWorldTranslate();
    EXPECT_NEAR(rider->GetWorldTranslate().x, goal.x, 30.0f) << "the rider landed on the stop tile";
    EXPECT_NEAR(rider->GetWorldTranslate().y, goal.y, 30.0f);
    // The goal recorded the adventure's progress and saved the game.
    KxInfo::Clear(GameState);
    std::string error;
    ASSERT_TRUE(KxInfo::Load(GameState, SavedGame(), error)) << error;
    std::string high, slot;
    EXPECT_TRUE(KxInfo::Get(GameState, "HighSpace", high) && high == "M1010") << high;
    EXPECT_TRUE(KxInfo::Get(GameState, "P0Space", slot) && slot == "M1020") << "on behind the door: " << slot;

    // The instant replay's Stop puts every unit back on the next poll, which starts the
    // replay at once: by the end of that update the crew has taken one step.
    Until(31.5f);
    EXPECT_GT((presser->GetWorldTranslate() - presserAtGo).Length(), 50.0f) << "down the road";
    EXPECT_GT((rider->GetWorldTranslate() - riderAtGo).Length(), 50.0f) << "on the stop tile";
    Until(31.62f);
    EXPECT_LT((presser->GetWorldTranslate() - presserAtGo).Length(), 5.0f);
    EXPECT_LT((rider->GetWorldTranslate() - riderAtGo).Length(), 5.0f);
    Until(34.9f);
    EXPECT_NE(presser->GetWorldTranslate(), presserAtGo) << "the replay runs";

    // The player stops the replay: it stands where it was while the reward menu is up.
    Until(35.1f);
    const NiPoint3 held = presser->GetWorldTranslate();
    Until(36.9f);
    EXPECT_EQ(presser->GetWorldTranslate(), held);

    Until(44.0f);
    EXPECT_TRUE(Actor("crew1")) << "the next mission is loaded";
    EXPECT_FALSE(Actor("presser"));
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);

    const Trace expected = {
        // The headquarters, then slot 0's adventure: the road and its fly-through.
        "0.00 flow: enter PlayIdleState",
        "0.00 flow: enter PuzzleLoadingState",
        "2.53 flow: send * @94",
        "2.53 flow: enter PlayIdleState",
        "2.53 flow: enter MainMenuState",
        "4.00 flow: send flow @50038",
        "4.57 flow: enter AdventureMenuState",
        "6.00 flow: send flow @50042",
        "6.57 flow: enter PuzzleLoadingState",
        // The road puts the rider on the eject seat: the framework seats it, the seat takes it aboard.
        "9.20 send seat1 @74",
        "9.20 seat1: send rider @65",
        "9.20 rider: enter RideW7201State",
        "9.37 flow: send * @94",
        "9.37 flow: enter PlayIdleState",
        "9.37 flow: enter LoadingScreenState",
        "12.00 flow: enter VillainIntroState",
        "12.03 flow: enter PlayIdleState",
        // Go, the goal, the reward menu.
        "14.00 flow: send flow @50000",
        "14.00 flow: send @space @43",
        // The belt arms the seat, which launches the rider onto the stop tile.
        "15.53 seat1: send rider @38",
        "16.30 rider: enter FallingState",
        "19.17 rider: enter LandingGoodState",
        "19.17 goal1: send * @90",
        "19.17 flow: enter GoalState",
        "27.30 flow: enter RewardMenuState",
        // The instant replay: Stop, the poses back, Go again; the player stops it.
        "29.00 flow: send flow @50033",
        "29.57 flow: enter MenuFadeExitState",
        "31.60 flow: send flow @50000",
        "31.60 flow: enter PlayIdleState",
        "31.60 flow: send @space @59",
        "31.63 send seat1 @74",  // the rider back on its seat, seated again
        "31.63 flow: send flow @50000",
        "31.63 seat1: send rider @65",
        "31.63 rider: enter RideW7201State",  // seating settles before the run starts again
        "31.63 flow: send @space @43",
        "33.13 seat1: send rider @38",
        "33.90 rider: enter FallingState",
        "35.00 flow: send flow @50000",
        "35.00 flow: send flow @50094",
        "35.00 flow: enter RewardMenuState",
        // Continue: through the door to the next mission.
        "37.00 flow: send flow @50032",
        "37.00 flow: send @space @93",
        "37.57 flow: enter PuzzleLoadingState",
        "40.17 flow: send * @94",
        "40.17 flow: enter PlayIdleState",
        "40.17 flow: enter LoadingScreenState",
        "42.00 flow: enter VillainIntroState",
        "42.03 flow: enter PlayIdleState",
    };
    // The menus and play are re-entered on every poll: a state counts once until another follows.
    Trace got;
    std::string last;
    for (const std::string& l : Lines(story)) {
        const std::string what = l.substr(l.find(' ') + 1);
        if (what.find(": enter ") != std::string::npos) {
            if (what == last) continue;
            last = what;
        }
        got.push_back(l);
    }
    EXPECT_EQ(got, expected);
}

}  // namespace
