// The player leaves the game from the headquarters' main menu: the game plays its exit
// sequence and asks the host to end the run, which ends it there.
#include "Harness.h"
#include "Play.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"

namespace {

class ExitGame : public testing_support::PlayTest {};

TEST_F(ExitGame, TheHostEndsTheRunWhenTheGameAsksToExit) {
    Play("demo_road.lvl", "play_exit.script");
    Until(5.9f);
    EXPECT_FALSE(Game().ExitRequested());
    std::string error;
    int updates = 0;
    while (!Game().ExitRequested() && updates < 600) {
        ASSERT_TRUE(Game().Step(error)) << error;
        ++updates;
    }
    EXPECT_TRUE(Game().ExitRequested()) << "the exit sequence ended";
    EXPECT_FALSE(Matching({"flow: enter ExitGameState"}).empty());
    EXPECT_LT(KxDirector::instance()->clock, 10.0f);
}

// The host's own run of a minute ends where the game asked to exit.
TEST(ExitRun, RunStopsAtTheGamesExitRequest) {
    {
        host::Game game({testing_support::PluginDir(), KX_DATA_DIR, 1.0f / 30.0f, 1800});
        std::string error;
        ASSERT_TRUE(game.LoadPlugins(error)) << error;
        ASSERT_TRUE(game.LoadSettings(error)) << error;
        ASSERT_TRUE(game.LoadScript(std::string(KX_DATA_DIR) + "/levels/play_exit.script", error)) << error;
        ASSERT_TRUE(game.LoadLevel(std::string(KX_DATA_DIR) + "/levels/demo_road.lvl", error)) << error;
        ASSERT_TRUE(game.Run(error)) << error;
        EXPECT_TRUE(game.ExitRequested());
        EXPECT_LT(game.UpdatesDone(), 300);
        game.Shutdown();
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
    }
    KxDirector::instance()->Reset();
    KxInfo::Clear(ConfigState);
    KxInfo::Clear(GameState);
}

}  // namespace
