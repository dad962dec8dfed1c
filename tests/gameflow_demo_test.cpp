// The main job end to end: the headless host runs the demo level and its input script with
// every real plug-in and nothing injected. The game boots into the headquarters, the player
// continues the saved adventure, runs the road (the crew member presses the spinner bike, the
// belt drives the eject seat, the launched rider lands on the stop tile), the goal records the
// progress and saves the game, the reward menu's instant replay stops the run (every pose
// back) and replays it, the player stops the replay and continues through the door.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "Harness.h"
#include "TimedTrace.h"
#include "host/Game.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxdemo");
        fs::create_directories(dir_);
        state_ = (dir_ / "GameState.txt").string();
        fs::copy_file(kData + "/levels/demo_state.txt", state_);
        game_ = std::make_unique<host::Game>(host::GameOptions{testing_support::PluginDir(), kData, 1.0f / 30.0f, 0, state_});
        std::string error;
        ASSERT_TRUE(game_->LoadPlugins(error)) << error;
        ASSERT_TRUE(game_->LoadSettings(error)) << error;
        ASSERT_TRUE(game_->LoadScript(kData + "/levels/demo_road.script", error)) << error;
        trace_ = std::make_unique<testing_support::TimedTrace>(*game_);
        ASSERT_TRUE(game_->LoadLevel(kData + "/levels/demo_road.lvl", error)) << error;
    }
    void TearDown() override {
        trace_.reset();
        game_.reset();
        KxDirector::instance()->Reset();
        KxInfo::Clear(ConfigState);
        KxInfo::Clear(GameState);
        KxInfo::SetFile(GameState, "");
        fs::remove_all(dir_);
    }
    void until(float t) {
        std::string error;
        while (KxDirector::instance()->clock + 1e-4f < t) ASSERT_TRUE(game_->Step(error)) << error;
    }
    // The game's own space, "MainSpace", under the scene root.
    KxSpace* mission() const {
        for (KxSpace* s : game_->Spaces())
            if (s != game_->Space() && std::strcmp(s->GetName(), "MainSpace") == 0) return s;
        return nullptr;
    }
    KxActor* actor(const char* name) const { return mission() ? mission()->GetActorByInstanceName(name) : nullptr; }

    fs::path dir_;
    std::string state_;
    std::unique_ptr<host::Game> game_;
    std::unique_ptr<testing_support::TimedTrace> trace_;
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
    until(13.9f);
    KxActor* presser = actor("presser");
    KxActor* rider = actor("rider");
    ASSERT_TRUE(presser && rider) << "the road is loaded";
    const NiPoint3 presserAtGo = presser->GetWorldTranslate(), riderAtGo = rider->GetWorldTranslate();

    // Aboard the seat until it launches; then in the air, off the seat.
    until(15.4f);
    EXPECT_EQ(rider->GetSeat(), actor("seat1"));
    until(17.5f);
    EXPECT_EQ(rider->attachedTo, nullptr);
    EXPECT_GT(rider->GetWorldTranslate().z, riderAtGo.z + 50.0f) << "airborne";

    until(26.0f);
    const NiPoint3 goal = actor("goal1")->GetWorldTranslate();
    EXPECT_NEAR(rider->GetWorldTranslate().x, goal.x, 30.0f) << "the rider landed on the stop tile";
    EXPECT_NEAR(rider->GetWorldTranslate().y, goal.y, 30.0f);
    // The goal recorded the adventure's progress and saved the game.
    KxInfo::Clear(GameState);
    std::string error;
    ASSERT_TRUE(KxInfo::Load(GameState, state_, error)) << error;
    std::string high, slot;
    EXPECT_TRUE(KxInfo::Get(GameState, "HighSpace", high) && high == "M1010") << high;
    EXPECT_TRUE(KxInfo::Get(GameState, "P0Space", slot) && slot == "M1020") << "on behind the door: " << slot;

    // The instant replay's Stop puts every unit back on the next poll, which starts the
    // replay at once: by the end of that update the crew has taken one step.
    until(31.5f);
    EXPECT_GT((presser->GetWorldTranslate() - presserAtGo).Length(), 50.0f) << "down the road";
    EXPECT_GT((rider->GetWorldTranslate() - riderAtGo).Length(), 50.0f) << "on the stop tile";
    until(31.62f);
    EXPECT_LT((presser->GetWorldTranslate() - presserAtGo).Length(), 5.0f);
    EXPECT_LT((rider->GetWorldTranslate() - riderAtGo).Length(), 5.0f);
    until(34.9f);
    EXPECT_NE(presser->GetWorldTranslate(), presserAtGo) << "the replay runs";

    // The player stops the replay: it stands where it was while the reward menu is up.
    until(35.1f);
    const NiPoint3 held = presser->GetWorldTranslate();
    until(36.9f);
    EXPECT_EQ(presser->GetWorldTranslate(), held);

    until(44.0f);
    EXPECT_TRUE(actor("crew1")) << "the next mission is loaded";
    EXPECT_FALSE(actor("presser"));
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);

    const Lines expected = {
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
        "15.50 seat1: send rider @38",
        "16.27 rider: enter FallingState",
        "19.13 rider: enter LandingGoodState",
        "19.13 goal1: send * @90",
        "19.13 flow: enter GoalState",
        "27.27 flow: enter RewardMenuState",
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
        "33.10 seat1: send rider @38",
        "33.87 rider: enter FallingState",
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
    Lines got;
    std::string last;
    for (const std::string& l : trace_->Stamped(story)) {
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
