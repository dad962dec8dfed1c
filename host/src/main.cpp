// kxhost: the headless game host.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "data/DataFile.h"
#include "host/Game.h"
#include "host/HugePages.h"
#include "host/JsonTrace.h"
#include "host/PluginLibrary.h"
#include "ni/NiRefObject.h"
#include "rootcore/KxEvent.h"
#include "rootcore/KxMessage.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "statecore/Statecore.h"

namespace {

const char* kUsage =
    "usage: kxhost run LEVEL [--plugins DIR] [--data DIR] [--updates N | --seconds S]\n"
    "                        [--frame-time DT] [--input SCRIPT] [--state FILE] [--trace FILE]\n"
    "                        [--clock real|SECONDS] [--shot T:FILE ...] [--detailed]\n"
    "       kxhost plugin FILE --behaviour NAME [--events CODE,CODE,...] [--trace FILE] [--detailed]\n"
    "\n"
    "  run       load every plug-in of the plug-in directory, build the level's space, run\n"
    "            the update loop with the input script\n"
    "            (lines \"at SECONDS\" then \"event INSTANCE CODE\", \"click ELEMENT\",\n"
    "            \"drag ELEMENT X Y\", \"press KEY\", \"release KEY\", \"move X Y\", or\n"
    "            \"down\", \"up\" or \"doubleclick\" then left|right X Y), then\n"
    "            remove everything; the trace is written as JSON Lines; the run ends when\n"
    "            its updates are done or the game asks to exit; a level with the option\n"
    "            LoadRequest gets the load request (18) once its actors have started, the\n"
    "            way data/levels/boot.lvl starts the game\n"
    "            LEVEL      the path of a level file (not a name in the level directory)\n"
    "            --plugins  the plug-in directory (default " KX_DEFAULT_PLUGIN_DIR ")\n"
    "            --data     the data directory: models/, levels/, ui/, config/, text/\n"
    "                       (default " KX_DEFAULT_DATA_DIR ")\n"
    "            --updates  how many updates (default 300); --seconds S: S / DT of them\n"
    "            --frame-time  seconds per update (default 1/30)\n"
    "            --input    the input script (default none); a line naming a button no layout\n"
    "                       has, or an actor in no level, is an error before the run\n"
    "            --state    the file GameState is saved to and read back from (default none:\n"
    "                       GameState is not saved)\n"
    "            --trace    the trace file (default stdout)\n"
    "            --clock    the game's clock: SECONDS since 1970 at the start, then running with\n"
    "                       the simulated time (default 1800000000, so a run is repeatable);\n"
    "                       real: the machine's clock\n"
    "            --shot     T:FILE, repeatable: a BMP picture of the camera's view at simulated\n"
    "                       time T (default none)\n"
    "            --detailed machine steps in the trace besides state changes (default off)\n"
    "  plugin    load one behaviour plug-in, give its behaviour to one actor, deliver the\n"
    "            events in order (each drained before the next), then remove the actor and\n"
    "            unload; the trace is written as JSON Lines (default stdout)\n"
    "\n"
    "exit status: 0 success\n"
    "             1 a run-time failure: a plug-in, level, state or script that does not load,\n"
    "               a missing behaviour, a script line whose button or actor is missing when\n"
    "               its time comes, a looping queue, dropped events, a save that failed or a\n"
    "               level that failed to load during play, a picture not written (each\n"
    "               said on stderr)\n"
    "             2 bad usage\n"
    "             3 the trace could not be written (a full disk, a closed stdout)\n";

// Returns the bad-usage status, so a caller can print and leave in one statement. A null problem
// prints the usage text alone.
int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "kxhost: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Splits at commas and appends the codes: "1001,1002" gives 1001 and 1002. On false, codes may
// already hold the items before the bad one, so the caller must not use it.
bool parseCodes(const char* text, std::vector<int>& codes) {
    std::string s = text;
    size_t start = 0;
    // The test is <= so that a trailing comma is noticed: after "1001," start is 5, equal to the
    // size, and the empty item there is refused.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        long v = std::strtol(item.c_str(), &end, 10);
        // A number too large for long comes back from strtol as the largest long, so the upper
        // limit refuses it too. The limit also makes the cast to int below lossless.
        if (item.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
        codes.push_back(static_cast<int>(v));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// Replaces any other status at the end of a run, since an incomplete trace cannot be relied on
// even when the run itself went well.
constexpr int kTraceFailed = 3;

// Where the trace goes: a file when asked, else stdout; closed when it goes out of scope.
struct TraceOutput {
    std::FILE* file = stdout;
    bool open(const char* path) {
        if (!path) {
            // A closed stdout would hand its descriptor to the next file opened.
            if (::fcntl(STDOUT_FILENO, F_GETFD) != -1) return true;
            std::fputs("kxhost: stdout is closed: the trace cannot be written\n", stderr);
            return false;
        }
        file = std::fopen(path, "w");
        if (file) return true;
        std::fprintf(stderr, "kxhost: cannot write the trace file %s\n", path);
        return false;
    }
    // Flushes: false with a message on stderr when any part of the trace was not written.
    bool finish(const char* path) {
        // fflush reports the bytes still buffered, while ferror remembers a write that failed
        // earlier in the run; both are needed to know that the whole trace went out.
        const bool ok = std::fflush(file) == 0 && !std::ferror(file);
        if (!ok)
            std::fprintf(stderr, "kxhost: the trace could not be written to %s (%s)\n", path ? path : "stdout",
                         std::strerror(errno));
        return ok;
    }
    ~TraceOutput() {
        // file is null after a failed fopen, and stdout is not ours to close.
        if (file && file != stdout) std::fclose(file);
    }
};

// Says each failure the run reported besides its trace (script lines whose target was
// missing, saves and loads that failed during play); true when there was one.
bool reportRunFailures(const host::Game& game) {
    for (const std::string& f : game.ScriptFaults()) std::fprintf(stderr, "kxhost: %s\n", f.c_str());
    for (const std::string& f : kxfault::Failures()) std::fprintf(stderr, "kxhost: %s\n", f.c_str());
    // The list of failures can be shorter than their count. With 25 counted and 20 listed, this
    // line says that 5 more happened.
    if (kxfault::Count() > static_cast<long>(kxfault::Failures().size()))
        std::fprintf(stderr, "kxhost: and %ld more failures\n", kxfault::Count() - static_cast<long>(kxfault::Failures().size()));
    return !game.ScriptFaults().empty() || kxfault::Count() > 0;
}

// Runs one behaviour on one actor without a level. argc and argv start after the command word. The
// result is the process's exit status.
int runPlugin(int argc, char** argv) {
    const char* file = nullptr;
    const char* behaviour = nullptr;
    const char* tracePath = nullptr;
    bool detailed = false;
    std::vector<int> codes;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // see it again; null when the option came last. The value is taken as it is, even when it
        // begins with a dash.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--behaviour") {
            if (!(behaviour = value())) return usage("--behaviour needs a name");
        } else if (a == "--events") {
            const char* v = value();
            // A repeated --events adds its codes after the earlier ones.
            if (!v || !parseCodes(v, codes)) return usage("--events needs codes such as 1001,1002");
        } else if (a == "--trace") {
            if (!(tracePath = value())) return usage("--trace needs a file");
        } else if (a == "--detailed") {
            detailed = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else if (!file) {
            file = argv[i];
        } else {
            return usage("one plug-in file only");
        }
    }
    if (!file) return usage("plugin needs a FILE");
    if (!behaviour) return usage("plugin needs --behaviour NAME");

    // Opened before the plug-in is loaded, so that none of its code runs when there is nowhere to
    // write the trace.
    TraceOutput output;
    if (!output.open(tracePath)) return kTraceFailed;
    std::FILE* out = output.file;
    int status = 0;
    {
        // Declared first in this block and so destroyed last: the actor and its behaviour go while
        // the plug-in's code is still mapped, and the trace hands back the sink before the
        // libraries are unloaded.
        host::PluginSet plugins;
        std::string error;
        if (!plugins.LoadFile(file, error)) {
            std::fprintf(stderr, "kxhost: %s\n", error.c_str());
            return 1;
        }
        // Installed before the actor is made, so the records of its start are caught, at time 0.
        host::JsonTrace trace(out);
        trace.SetDetailed(detailed);
        NiPointer<KxActor> actor = new KxActor("TEST", "actor");
        KxBehavior* b = plugins.CreateBehavior(behaviour);
        if (!b) {
            std::fprintf(stderr, "kxhost: no loaded plug-in has the behaviour \"%s\"\n", behaviour);
            status = 1;
        } else {
            // The actor gets its behaviour and is entered with the manager before the start, and
            // the first drain settles what the start queued before any event from the command line
            // is sent.
            actor->AddBehavior(b);
            KxActorManager::InsertActor(actor);
            actor->StartBehaviors();
            bool ok = KxEventManager::Drain();
            for (size_t i = 0; ok && i < codes.size(); ++i) {
                // There is no real time here: the trace time is the event's place in the list.
                // With codes 1001,1002 the start is at 0, code 1001 at 1 and code 1002 at 2.
                trace.SetTime(static_cast<double>(i + 1));
                KxEventManager::SendEvent(actor, new KxEvent(codes[i]));
                // A failed drain ends the loop, and the codes after it are not sent.
                ok = KxEventManager::Drain();
            }
            KxActorManager::DelActor(actor);
            // Handles what the removal may have queued, before the counts are written to the last
            // line.
            KxEventManager::Drain();
            if (!ok) {
                std::fprintf(stderr, "kxhost: %s\n", KxEventManager::OverflowMessage().c_str());
                status = 1;
            }
        }
        trace.WriteRaw("done", "\"delivered\":" + std::to_string(KxEventManager::DeliveredCount()) +
                                   ",\"dropped\":" + std::to_string(KxEventManager::DroppedCount()));
        if (KxEventManager::DroppedCount() > 0) status = 1;
    }
    // Done after the block, when the trace has been destroyed and can add no more lines.
    if (!output.finish(tracePath)) status = kTraceFailed;
    return status;
}

// Game takes a plain function pointer and a context pointer for its time callback; this function
// turns the context back into the trace, so it must be given a JsonTrace.
struct TraceClock {
    static void set(double t, void* trace) { static_cast<host::JsonTrace*>(trace)->SetTime(t); }
};

// Parses the options, then loads, runs and shuts down one level. Options may come in any order,
// and the last of a repeated one wins, except --shot, which adds a picture each time.
int runLevel(int argc, char** argv) {
    host::GameOptions options;
    options.pluginDir = KX_DEFAULT_PLUGIN_DIR;
    options.dataDir = KX_DEFAULT_DATA_DIR;
    const char* level = nullptr;
    const char* tracePath = nullptr;
    const char* script = nullptr;
    bool detailed = false;
    // Negative means --seconds was not given; the option itself accepts 0 and up.
    float seconds = -1.0f;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // Reads the next argument as a number within lo to hi. Text left after the number, as in
        // 3s, is refused, and so is a NaN, because it fails both comparisons.
        auto number = [&](double lo, double hi, double& out) {
            const char* v = value();
            char* end = nullptr;
            if (!v) return false;
            out = std::strtod(v, &end);
            return *end == '\0' && out >= lo && out <= hi;
        };
        double n;
        if (a == "--plugins") {
            const char* v = value();
            if (!v) return usage("--plugins needs a directory");
            options.pluginDir = v;
        } else if (a == "--data") {
            const char* v = value();
            if (!v) return usage("--data needs a directory");
            options.dataDir = v;
        } else if (a == "--updates") {
            // n is read only when number returned true and so has set it. The range keeps the cast
            // within int, and comparing with the cast value refuses fractions such as 2.5.
            if (!number(0, 10000000, n) || n != static_cast<int>(n)) return usage("--updates needs a whole number");
            options.updates = static_cast<int>(n);
        } else if (a == "--seconds") {
            if (!number(0, 100000, n)) return usage("--seconds needs a number of seconds");
            seconds = static_cast<float>(n);
        } else if (a == "--frame-time") {
            if (!number(1e-4, 1.0, n)) return usage("--frame-time needs seconds between 0.0001 and 1");
            options.frameTime = static_cast<float>(n);
        } else if (a == "--input") {
            if (!(script = value())) return usage("--input needs a script file");
        } else if (a == "--trace") {
            if (!(tracePath = value())) return usage("--trace needs a file");
        } else if (a == "--detailed") {
            detailed = true;
        } else if (a == "--state") {
            const char* v = value();
            if (!v) return usage("--state needs a file");
            options.stateFile = v;
        } else if (a == "--clock") {
            const char* v = value();
            char* end = nullptr;
            const long long start = v ? std::strtoll(v, &end, 10) : -1;
            // The word is tested before the number, since strtoll finds no digits in it. In the
            // next test !v comes first because end is still null when there is no value.
            if (v && std::strcmp(v, "real") == 0) options.realClock = true;
            else if (!v || end == v || *end != '\0' || start < 0 || start > 4000000000LL)
                return usage("--clock needs real or whole seconds since 1970 (0 to 4000000000)");
            else options.clockStart = start;
        } else if (a == "--shot") {
            const char* v = value();
            const char* colon = v ? std::strchr(v, ':') : nullptr;
            char* end = nullptr;
            const double t = colon ? std::strtod(v, &end) : -1.0;
            // The number must reach exactly to the first colon, and later colons belong to the
            // file name: 13.5:a:b.bmp is time 13.5 and file a:b.bmp. An empty time needs its own
            // test, because for :road.bmp strtod stops at the colon and returns 0. The negated
            // range also refuses a NaN.
            if (!colon || end != colon || colon == v || !(t >= 0.0 && t <= 100000.0) || !colon[1])
                return usage("--shot needs SECONDS:FILE, such as 13.5:road.bmp");
            options.shots.push_back({static_cast<float>(t), colon + 1});
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else if (!level) {
            level = argv[i];
        } else {
            return usage("one level only");
        }
    }
    if (!level) return usage("run needs a LEVEL file");
    // Worked out after the loop so that a later --frame-time counts; --seconds wins over --updates
    // in either order. Adding 0.5 rounds to the nearest whole update: 1 second at 0.3 is 3.33,
    // plus 0.5 is 3.83, so 3 updates. The largest case, 100000 seconds at 0.0001, is a thousand
    // million and fits an int.
    if (seconds >= 0.0f) options.updates = static_cast<int>(seconds / options.frameTime + 0.5f);

    TraceOutput output;
    if (!output.open(tracePath)) return kTraceFailed;
    std::FILE* out = output.file;
    int status = 0;
    {
        // Declared before the game and so destroyed after it: the game holds a pointer to the
        // trace as its time context, and what it records while being destroyed still has a sink.
        host::JsonTrace trace(out);
        trace.SetDetailed(detailed);
        host::Game game(options);
        game.onTime = TraceClock::set;
        game.onTimeContext = &trace;
        std::string error;
        std::vector<std::string> warnings;
        const bool pluginsLoaded = game.LoadPlugins(error, &warnings);
        // Printed whether or not loading succeeded, as the skipped plug-ins may explain the
        // failure.
        for (const std::string& w : warnings) std::fprintf(stderr, "kxhost: skipped: %s\n", w.c_str());
        // The steps run in this order and stop at the first that fails, leaving its message in
        // error. The script is checked after the level is loaded, because the check needs the
        // actors and buttons its lines name.
        const bool loaded = pluginsLoaded && game.LoadSettings(error) && (!script || game.LoadScript(script, error)) &&
                            game.LoadLevel(level, error) && (!script || game.CheckScript(error));
        if (!loaded) host::Game::NoteRunEnd("load", error);
        if (!loaded || !game.Run(error)) {
            std::fprintf(stderr, "kxhost: %s\n", kxdata::Printable(error, 4096).c_str());
            status = 1;
        }
        // When loading failed no update ran, so missing pictures would be noise beside the real
        // error.
        if (loaded) {
            for (const host::GameOptions::Shot& shot : game.FailedShots()) {
                std::fprintf(stderr, "kxhost: the picture at %g s could not be written to %s\n", shot.time, shot.file.c_str());
                status = 1;
            }
            // These pictures were due after the last update: with 20 updates of 0.5 s the run
            // ended at 10 s, and a shot asked for at 12 s is reported here.
            for (const host::GameOptions::Shot& shot : game.PendingShots()) {
                std::fprintf(stderr, "kxhost: no picture at %g s for %s: the run ended at %g s\n", shot.time,
                             shot.file.c_str(), game.UpdatesDone() * static_cast<double>(options.frameTime));
                status = 1;
            }
        }
        // Comes before the failures are reported and the counts are written, so that both include
        // what happens while the game is taken down.
        game.Shutdown();
        if (reportRunFailures(game)) status = 1;
        trace.WriteRaw("done", "\"updates\":" + std::to_string(game.UpdatesDone()) +
                                   ",\"delivered\":" + std::to_string(KxEventManager::DeliveredCount()) +
                                   ",\"dropped\":" + std::to_string(KxEventManager::DroppedCount()));
        // The message is left out when something else has already failed; the count is in the done
        // line either way.
        if (status == 0 && KxEventManager::DroppedCount() > 0) {
            std::fprintf(stderr, "kxhost: %ld events were sent to removed actors\n", KxEventManager::DroppedCount());
            status = 1;
        }
    }
    // The trace has gone out of scope by now, so this flush covers its last line.
    if (!output.finish(tracePath)) status = kTraceFailed;
    return status;
}

}  // namespace

// UseHugePages may replace the process with a new start of the same program, so it comes before
// anything is opened or printed. The new start gets the same arguments and finds the setting
// already in its environment, so it goes straight on.
int main(int argc, char** argv) {
    host::UseHugePages(argv);
    if (argc < 2) return usage(nullptr);
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        // Help that was asked for is a success and goes to stdout; the same text after a mistake
        // goes to stderr with status 2.
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Skips the program name and the command word; argc is at least 2 here, so the count passed on
    // is not negative.
    if (command == "plugin") return runPlugin(argc - 2, argv + 2);
    if (command == "run") return runLevel(argc - 2, argv + 2);
    return usage(("unknown command " + command).c_str());
}
