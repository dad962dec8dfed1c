// The adventure as a player plays it, through the host with every real plug-in: from the
// headquarters' main menu to the saved adventure's mission, the run, the goal, the reward
// menu with the robot guide's line, and on through the door to the next mission. Nothing is
// sent by the test; the saved game is a copy of data/levels/demo_state.txt.
#include <algorithm>
#include <string>

#include "Play.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxInfo.h"

namespace {

class Adventure : public testing_support::PlayTest {
protected:
    std::string saved(const char* key) const {
        KxInfo::Clear(GameState);
        std::string error, value;
        if (!KxInfo::Load(GameState, SavedGame(), error)) return "unreadable: " + error;
        return KxInfo::Get(GameState, key, value) ? value : "";
    }
};

TEST_F(Adventure, FromTheHeadquartersThroughAMissionAndItsRewardToTheNextMission) {
    PlayFromSave("play_adventure.lvl", "play_adventure.script", "demo_state.txt");
    Until(13.9f);
    // The headquarters' menu, the adventures, slot 0's mission: the road.
    const float menu = FirstTime({"flow: enter MainMenuState"});
    const float adventures = FirstTime({"flow: enter AdventureMenuState"});
    EXPECT_GE(menu, 0.0f);
    EXPECT_GT(adventures, menu);
    ASSERT_TRUE(Actor("presser") && Actor("rider") && Actor("goal1")) << "the road is loaded";
    EXPECT_EQ(saved("HighSpace"), "") << "no mission solved yet";
    // The headquarters' greeting: the guide speaks (76 on, then off) and the music ducks.
    EXPECT_FALSE(Matching({"sound play audio/voice/MM.kxs"}).empty());
    EXPECT_GE(Matching({"flow: send guide @76"}).size(), 2u);

    // Go: the goal is reached and the progress saved.
    Until(28.0f);
    const float goal = FirstTime({"goal1: send * @90"});
    EXPECT_GT(goal, 14.0f);
    EXPECT_GT(FirstTime({"flow: enter GoalState"}), 0.0f);
    EXPECT_EQ(saved("HighSpace"), "M1010") << "the mission counts as solved";
    EXPECT_EQ(saved("P0Space"), "M1020") << "the adventure goes on behind the door";

    // The reward menu, with the guide's line.
    const float reward = FirstTime({"flow: enter RewardMenuState"});
    EXPECT_GT(reward, goal);
    EXPECT_GE(FirstTime({"ui apply MenuRewardTitle", "Well done!"}), reward);
    EXPECT_GE(FirstTime({"ui apply MenuRewardContinueButton", "Continue"}), reward);

    // Continue: through the door to the next mission.
    Until(38.0f);
    const float line = FirstTime({"sound play audio/voice/Reward.kxs"});
    EXPECT_GE(line, reward);
    EXPECT_LT(line, 29.0f) << "while the menu is up";
    const std::vector<std::string> spoken = Matching({"flow: send guide @76"});
    EXPECT_TRUE(std::any_of(spoken.begin(), spoken.end(), [&](const std::string& l) { return line >= 0.0f && std::stof(l) >= line; }))
        << "the guide speaks it";
    EXPECT_GE(FirstTime({"flow: send flow @50032"}), 29.0f);
    EXPECT_GT(FirstTime({"ui hide MenuRewardContinueButton"}), 29.0f);
    EXPECT_TRUE(Actor("crew1")) << "the next mission is loaded";
    EXPECT_FALSE(Actor("presser"));
}

}  // namespace
