/*
 * Boots a whole game for a test, steps it by its own clock and answers questions from the recorded
 * trace and the live actors. One of the Play calls must come first; Until then advances the game,
 * the trace readers filter the lines gathered so far, and Standing and ExpectPutBack compare
 * actors before and after a Stop. TearDown undoes all of it, including the platform's global state
 * and the scratch files, so that the next test in the process starts afresh.
 */
#include "Play.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "Harness.h"
#include "gadgetcore/KxConnLogic.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"

namespace testing_support {

void PlayTest::PlayFromSave(const std::string& level, const std::string& script, const std::string& savedGame) {
    const std::filesystem::path dir = ScratchDir("kxplaysave");
    std::filesystem::create_directories(dir);
    // Set before the copy and before Play: Play hands this path to the game, and TearDown finds
    // the directory to remove through it even when the copy fails.
    savedGame_ = (dir / "GameState.txt").string();
    std::error_code ec;
    std::filesystem::copy_file(std::string(KX_DATA_DIR) + "/levels/" + savedGame, savedGame_,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << savedGame << ": " << ec.message();
    Play(level, script);
}

void PlayTest::Play(const std::string& level, const std::string& script, const std::string& dataDir) {
    game_ = std::make_unique<host::Game>(host::GameOptions{PluginDir(), dataDir, frameTime_, 0, savedGame_});
    std::string error;
    ASSERT_TRUE(game_->LoadPlugins(error)) << error;
    ASSERT_TRUE(game_->LoadSettings(error)) << error;
    if (!script.empty()) {
        ASSERT_TRUE(game_->LoadScript(dataDir + "/levels/" + script, error)) << error;
    }
    // Created before the level loads, so that the events of loading are in the trace too.
    trace_ = std::make_unique<TimedTrace>(*game_);
    ASSERT_TRUE(game_->LoadLevel(dataDir + "/levels/" + level, error)) << error;
}

void PlayTest::PlayWithScript(const std::string& level, const std::string& scriptText) {
    const std::filesystem::path dir = ScratchDir("kxplayscript");
    scratch_.push_back(dir);
    const std::filesystem::path script = dir / "input.script";
    {
        // The inner block closes the stream, which puts the text on disk before LoadScript reads
        // it.
        std::ofstream out(script);
        out << scriptText;
        ASSERT_TRUE(out.good()) << "cannot write " << script;
    }
    Play(level);
    std::string error;
    ASSERT_TRUE(game_->LoadScript(script.string(), error)) << error;
}

std::filesystem::path PlayTest::DataCopy(const char* prefix) {
    // From empty: a file a test left in a directory of the same name must not be played.
    const std::filesystem::path dir = ScratchDir(prefix);
    scratch_.push_back(dir);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // Without an error code this throws on failure, so a test cannot go on with half a copy.
    std::filesystem::copy(KX_DATA_DIR, dir, std::filesystem::copy_options::recursive);
    return dir;
}

// The 1e-4 absorbs rounding in the summed clock: at 0.99999, a call for 1.0 makes no extra update.
// Otherwise the clock may end up to one update past seconds, and a time already reached does
// nothing.
void PlayTest::Until(float seconds) {
    ASSERT_TRUE(game_) << "no level is playing";
    std::string error;
    while (KxDirector::instance()->clock + 1e-4f < seconds) ASSERT_TRUE(game_->Step(error)) << error;
}

bool PlayTest::UntilStopped(float since) {
    const auto stopped = [&] {
        // The trace keeps the whole run, so a Stop from before since must not count. The small
        // margin allows for the stamp being parsed as a double.
        for (const std::string& line : Matching({"flow: send @space @59"}))
            if (TimeOf(line) >= since - 1e-6) return true;
        return false;
    };
    for (float t = since; !stopped() && t < since + 10.0f; t += 1.0f / 30.0f) Until(t);
    if (!stopped()) return false;
    // Half of a 1/30 s update ahead of the clock, which makes exactly one update at the default
    // frame time.
    Until(KxDirector::instance()->clock + 1.0f / 60.0f);
    return true;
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
    // The parts are sought in the line without its stamp, so digits of the time cannot match.
    return Lines([&](const std::string& l) {
        for (const char* p : parts)
            if (l.find(p) == std::string::npos) return false;
        return true;
    });
}

std::vector<std::string> PlayTest::RunRecord() const {
    // 38 activate, 40 lever, 60 blast, 67 cut, 74 and 75 seated and unseated, 81 grab,
    // 85 propel, 87 plunger, 88 mind control, 90 goal, 91 lost.
    static const std::set<int> kOutcomes = {38, 40, 60, 67, 74, 75, 81, 85, 87, 88, 90, 91};
    return Lines([](const std::string& l) {
        if (l.find(": enter ") != std::string::npos) return true;
        // The code follows the last " @", because a receiver may hold an @ itself: "flow: send
        // @space @59" gives 59, which is not among the outcomes.
        const std::size_t at = l.rfind(" @");
        if (l.find("send ") == std::string::npos || at == std::string::npos) return false;
        return kOutcomes.count(std::atoi(l.c_str() + at + 2)) > 0;
    });
}

float PlayTest::FirstTime(std::initializer_list<const char*> parts) const {
    const std::vector<std::string> lines = Matching(parts);
    // Lines are recorded in order of time, so the first match is the earliest; its time is rounded
    // to hundredths by the stamp.
    return lines.empty() ? -1.0f : static_cast<float>(TimeOf(lines.front()));
}

std::vector<Stood> PlayTest::Standing(std::initializer_list<const char*> names) const {
    return Standing(std::vector<const char*>(names));
}

// A missing actor fails the test but is skipped, so the result can be shorter than names. The
// actors are held as plain pointers and must still exist when ExpectPutBack reads them.
std::vector<Stood> PlayTest::Standing(const std::vector<const char*>& names) const {
    std::vector<Stood> out;
    for (const char* name : names) {
        KxActor* a = Actor(name);
        EXPECT_TRUE(a) << name << " is in the level";
        if (!a) continue;
        const KxConnGeom* geom = KxConnGeom::Of(a);
        out.push_back({a, a->GetWorldTranslate(), a->attachedTo, a->GetSeat(),
                       geom ? geom->course : std::vector<NiPoint3>{}});
    }
    return out;
}

// Carrier and seat must be the very same objects; only positions get the tolerance. Courses of
// different length fail once, then the points they share are still compared.
void PlayTest::ExpectPutBack(const std::vector<Stood>& stood, float tolerance) {
    for (const Stood& s : stood) {
        SCOPED_TRACE(s.actor->GetInstanceName());
        EXPECT_LT((s.actor->GetWorldTranslate() - s.at).Length(), tolerance) << "put back where it stood";
        EXPECT_EQ(s.actor->attachedTo, s.on) << "and on what it stood";
        EXPECT_EQ(s.actor->GetSeat(), s.seat) << "and on its seat";
        const KxConnGeom* geom = KxConnGeom::Of(s.actor);
        const std::vector<NiPoint3> course = geom ? geom->course : std::vector<NiPoint3>{};
        EXPECT_EQ(course.size(), s.course.size()) << "laid again";
        for (std::size_t i = 0; i < course.size() && i < s.course.size(); ++i)
            EXPECT_LT((course[i] - s.course[i]).Length(), tolerance) << "along its course, point " << i;
    }
}

void PlayTest::TearDown() {
    if (game_) game_->Shutdown();
    // Counted after Shutdown, so that events dropped while the game closes fail the test as well.
    EXPECT_EQ(KxEventManager::DroppedCount(), 0) << "events were sent to removed actors";
    trace_.reset();
    game_.reset();
    // The director and the info stores outlive the game object; left alone, their clock and values
    // would carry over into the next test.
    KxDirector::instance()->Reset();
    KxInfo::Clear(ConfigState);
    KxInfo::Clear(GameState);
    KxInfo::SetFile(GameState, "");
    for (const std::filesystem::path& dir : scratch_) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    scratch_.clear();
    if (!savedGame_.empty()) {
        std::error_code ec;
        // PlayFromSave does not list its directory in scratch_, so it is removed here, as the
        // parent of the saved file.
        std::filesystem::remove_all(std::filesystem::path(savedGame_).parent_path(), ec);
        savedGame_.clear();
    }
}

}  // namespace testing_support
