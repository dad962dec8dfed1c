#include "Play.h"

#include <cstring>
#include <filesystem>

#include "Harness.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"

namespace testing_support {

void PlayTest::PlayFromSave(const std::string& level, const std::string& script, const std::string& savedGame) {
    const std::filesystem::path dir = ScratchDir("kxplaysave");
    std::filesystem::create_directories(dir);
    savedGame_ = (dir / "GameState.txt").string();
    std::error_code ec;
    std::filesystem::copy_file(std::string(KX_DATA_DIR) + "/levels/" + savedGame, savedGame_,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << savedGame << ": " << ec.message();
    Play(level, script);
}

void PlayTest::Play(const std::string& level, const std::string& script, const std::string& dataDir) {
    game_ = std::make_unique<host::Game>(host::GameOptions{PluginDir(), dataDir, 1.0f / 30.0f, 0, savedGame_});
    std::string error;
    ASSERT_TRUE(game_->LoadPlugins(error)) << error;
    ASSERT_TRUE(game_->LoadSettings(error)) << error;
    if (!script.empty()) {
        ASSERT_TRUE(game_->LoadScript(dataDir + "/levels/" + script, error)) << error;
    }
    trace_ = std::make_unique<TimedTrace>(*game_);
    ASSERT_TRUE(game_->LoadLevel(dataDir + "/levels/" + level, error)) << error;
}

void PlayTest::Until(float seconds) {
    ASSERT_TRUE(game_) << "no level is playing";
    std::string error;
    while (KxDirector::instance()->clock + 1e-4f < seconds) ASSERT_TRUE(game_->Step(error)) << error;
}

KxSpace* PlayTest::Space() const {
    if (!game_) return nullptr;
    for (KxSpace* s : game_->Spaces())
        if (s != game_->Space() && std::strcmp(s->GetName(), "MainSpace") == 0) return s;
    return game_->Space();
}

KxActor* PlayTest::Actor(const char* instance) const {
    KxSpace* s = Space();
    return s ? s->GetActorByInstanceName(instance) : nullptr;
}

std::vector<std::string> PlayTest::Matching(std::initializer_list<const char*> parts) const {
    return Lines([&](const std::string& l) {
        for (const char* p : parts)
            if (l.find(p) == std::string::npos) return false;
        return true;
    });
}

float PlayTest::FirstTime(std::initializer_list<const char*> parts) const {
    const std::vector<std::string> lines = Matching(parts);
    return lines.empty() ? -1.0f : static_cast<float>(TimeOf(lines.front()));
}

void PlayTest::TearDown() {
    if (game_) game_->Shutdown();
    EXPECT_EQ(KxEventManager::DroppedCount(), 0) << "events were sent to removed actors";
    trace_.reset();
    game_.reset();
    KxDirector::instance()->Reset();
    KxInfo::Clear(ConfigState);
    KxInfo::Clear(GameState);
    KxInfo::SetFile(GameState, "");
    if (!savedGame_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(savedGame_).parent_path(), ec);
        savedGame_.clear();
    }
}

}  // namespace testing_support
