#pragma once
// A scenario as a player plays it: every real plug-in through the host, a level of data/levels
// and its input script, nothing sent by the test. It reads the trace (each line stamped with
// the time of its update) and the final state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TimedTrace.h"
#include "host/Game.h"
#include "ni/NiPoint3.h"

class KxActor;
class KxSpace;

namespace testing_support {

// The time a stamped line ("t.tt actor: ...") carries.
inline double TimeOf(const std::string& stamped) { return std::strtod(stamped.c_str(), nullptr); }

// Where an actor stood and on what: its carrier and its seat; a rope or belt, its course.
struct Stood {
    KxActor* actor;
    NiPoint3 at;
    KxActor* on;
    KxActor* seat;
    std::vector<NiPoint3> course;
};

class PlayTest : public ::testing::Test {
protected:
    // Loads the plug-ins, the settings, the script (when given) and the level: names relative
    // to data/levels/ (or to dataDir's levels/).
    void Play(const std::string& level, const std::string& script = {}, const std::string& dataDir = KX_DATA_DIR);
    // The same from a saved game: a copy of data/levels/savedGame is the game's GameState
    // file, read at start and written as the game saves (SavedGame() names the copy).
    void PlayFromSave(const std::string& level, const std::string& script, const std::string& savedGame);
    const std::string& SavedGame() const { return savedGame_; }
    // Play with an input script given as its text (written to a scratch file the test's end
    // removes), for scripts a test makes.
    void PlayWithScript(const std::string& level, const std::string& scriptText);
    // A fresh copy of data/, for a test that changes the files it plays; the test's end
    // removes it.
    std::filesystem::path DataCopy(const char* prefix);
    // Seconds per update of the next Play (1/30 unless set).
    void SetFrameTime(float seconds) { frameTime_ = seconds; }
    // Updates until the game's clock reaches seconds; a failed update fails the test.
    void Until(float seconds);
    // Updates from since until the game flow's Stop (59 to the space) has come, at most ten
    // seconds, then one update more: the poses come back on the poll after it. False when
    // no Stop came.
    bool UntilStopped(float since);
    // The space named "MainSpace" that the game flow loaded, else the level's own space.
    KxSpace* Space() const;
    KxActor* Actor(const char* instance) const;
    // The trace's lines that keep answers true for (it sees each line without its stamp),
    // each stamped "t.tt ".
    template <class Keep>
    std::vector<std::string> Lines(Keep keep) const {
        return trace_->Stamped(keep);
    }
    std::vector<std::string> Lines() const {
        return trace_->Stamped([](const std::string&) { return true; });
    }
    // Lines holding every one of the parts, in order of time.
    std::vector<std::string> Matching(std::initializer_list<const char*> parts) const;
    // What a run did, stamped: every state entered, and every launch, seating, goal, loss,
    // press, cut and grab sent, whoever to whom.
    std::vector<std::string> RunRecord() const;
    // The time of the first line holding every one of the parts; -1 when none came.
    float FirstTime(std::initializer_list<const char*> parts) const;
    host::Game& Game() { return *game_; }
    // Where the named actors stand now (each must be in the level), to hold Stop to.
    std::vector<Stood> Standing(std::initializer_list<const char*> names) const;
    std::vector<Stood> Standing(const std::vector<const char*>& names) const;
    // Each stands where it stood, within tolerance, on the carrier and seat it had, and a
    // connection is laid along the course it had.
    static void ExpectPutBack(const std::vector<Stood>& stood, float tolerance = 1e-3f);
    // Every scenario ends with no event dropped.
    void TearDown() override;

private:
    std::unique_ptr<host::Game> game_;
    std::unique_ptr<TimedTrace> trace_;
    std::string savedGame_;
    std::vector<std::filesystem::path> scratch_;  // removed at the test's end
    float frameTime_ = 1.0f / 30.0f;
};

}  // namespace testing_support
