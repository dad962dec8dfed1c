#pragma once
// The headless game: plug-ins loaded from a directory, one space built from a level, the
// update loop with a fixed frame time, scripted input, and a clean teardown.
#include <memory>
#include <string>
#include <vector>

#include "crt/KxTime.h"
#include "host/PluginLibrary.h"
#include "ni/NiRefObject.h"

class KxActor;
class KxSpace;

namespace host {

struct GameOptions {
    GameOptions() = default;
    GameOptions(std::string plugins, std::string data, float dt = 1.0f / 30.0f, int updateCount = 300,
                std::string state = {})
        : pluginDir(std::move(plugins)), dataDir(std::move(data)), frameTime(dt), updates(updateCount),
          stateFile(std::move(state)) {}

    std::string pluginDir;
    std::string dataDir;  // models/, levels/ beneath it
    float frameTime = 1.0f / 30.0f;
    int updates = 300;
    std::string stateFile;  // where GameState is saved and read back; empty: not saved
    // The clock the game reads (crt/KxTime.h): from clockStart advanced by the simulated time,
    // or the machine's own when realClock is set.
    bool realClock = false;
    long long clockStart = kxcrt::kDefaultClockStart;
    // Pictures of the camera's view (KxDirector::SaveBuffer) to take at simulated times.
    struct Shot {
        float time = 0.0f;
        std::string file;
    };
    std::vector<Shot> shots;
};

// One scripted input, at a time in seconds:
//   at 1.5 event INSTANCE CODE      a plain event to an actor ("*": every actor)
//   at 1.5 click ELEMENT            a left click on a named interface button: press (7, then
//                                   50), click (54 in its current state), release (8)
//   at 1.5 drag ELEMENT X Y         a left press on the button (7, 50), the pointer moved to
//                                   screen fractions X Y (9, then 55), release there (8)
//   at 1.5 press KEY                a key goes down (1) or up (3), by virtual-key code
//   at 1.5 release KEY
//   at 1.5 move X Y                 the pointer moves to screen fractions (9)
//   at 1.5 down BUTTON X Y          the pointer moves to X Y (9), then the left or right
//                                   button goes down there (7 or 12; on an interface
//                                   button also its press, 50)
//   at 1.5 up BUTTON X Y            the pointer moves to X Y, the button comes up (8 or 13)
//   at 1.5 doubleclick BUTTON X Y   the pointer moves to X Y, a double click (6 or 11)
struct ScriptEntry {
    float time = 0.0f;
    std::string kind;
    std::string target;
    int code = 0;
    float x = 0.0f, y = 0.0f;
    int line = 0;
};

class Game {
public:
    explicit Game(GameOptions options);
    // Removes every actor, destroys the behaviour objects and unloads the plug-ins.
    ~Game();

    // False with a message when the plug-in directory cannot be read; a library in it that
    // is not a good plug-in is skipped with a warning.
    bool LoadPlugins(std::string& error, std::vector<std::string>* warnings = nullptr);
    // ConfigState and GameState from the data directory's config/, then the state file when
    // it exists; false with a message for a bad file.
    bool LoadSettings(std::string& error);
    // False with a message: the level, the script. A level with the option "LoadRequest"
    // gets the framework's load request (18) to every actor once its actors have started.
    bool LoadLevel(const std::string& path, std::string& error);
    bool LoadScript(const std::string& path, std::string& error);
    // After LoadLevel, before the run: false with "script:line: what was expected" for a line
    // that names a button no layout of the interface has, or an actor ("*" aside) that is in
    // no space and in no level of the level directory.
    bool CheckScript(std::string& error) const;
    // The script lines that found their target missing when their time came ("script:line:
    // the button X on the screen", "... the actor X in a space"), in order; the host fails
    // the run for them.
    const std::vector<std::string>& ScriptFaults() const { return scriptFaults_; }
    // Runs the updates until they are done or the game asks to exit (the director's
    // exitRequested); false when the event queue looped (message in error). The trace's
    // "run ended" line says which.
    bool Run(std::string& error);
    // The trace line of a run's end: "run ended REASON" with what explains it.
    static void NoteRunEnd(const char* reason, const std::string& detail);
    // The shots not taken yet (after a run: those past its end) and those whose file could not
    // be written.
    const std::vector<GameOptions::Shot>& PendingShots() const { return shots_; }
    const std::vector<GameOptions::Shot>& FailedShots() const { return failedShots_; }
    // The game has ended its exit sequence and asks its host to end the run.
    bool ExitRequested() const;
    // One update (tests drive it step by step).
    bool Step(std::string& error);
    // Ends the run: 23 to every actor, then every actor removed, events drained.
    void Shutdown();

    // The level's space.
    KxSpace* Space() const { return space_; }
    // Every space an update runs over: the level's, then each other space under the
    // director's scene root (those the plug-ins made), in slot order.
    std::vector<KxSpace*> Spaces() const;
    PluginSet& Plugins() { return plugins_; }
    int UpdatesDone() const { return updatesDone_; }
    // Called before each update with the time it will reach (the trace stamps with it).
    void (*onTime)(double time, void* context) = nullptr;
    void* onTimeContext = nullptr;

private:
    void runScriptUntil(float time);
    void takeShotsUntil(double time);
    void scriptFault(const ScriptEntry& e, const std::string& what);
    KxActor* findActor(const std::string& name) const;
    std::string scriptName_;
    std::vector<std::string> scriptFaults_;
    GameOptions options_;
    PluginSet plugins_;
    NiPointer<KxSpace> space_;
    std::vector<ScriptEntry> script_;
    std::vector<GameOptions::Shot> shots_;  // in order of time, the next first
    std::vector<GameOptions::Shot> failedShots_;
    std::size_t nextScript_ = 0;
    int updatesDone_ = 0;
    bool shutDown_ = false;
};

}  // namespace host
