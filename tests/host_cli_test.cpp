// The kxhost command as a user meets it: the real binary, run as a child process. Bad input
// ends with exit status 1 (a run failure), 2 (bad usage) or 3 (the trace was not written)
// and a message on stderr that names the file and line at fault; never with a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BadLevels.h"
#include "data/DataFile.h"
#include "Harness.h"
#include "stagecore/KxPicture.h"

// Starts the kxhost binary as a child process and judges it from outside: by its exit status, its
// captured stdout and stderr, and the trace, state and picture files it leaves. runHost spawns the
// child and returns an Outcome; the HostCli fixture gives each test a directory for input and
// output, and the derived fixtures add tables of bad input or the full road run. Tests first
// assert that the child exited, since its status means nothing otherwise, and then compare text or
// bytes. Runs within one test share the directory, so a later run overwrites the captured output
// of an earlier one.
extern char** environ;

using testing_support::PluginDir;
using testing_support::TestPluginDir;
using testing_support::PluginDir;
namespace fs = std::filesystem;

namespace {

const std::string kData = KX_DATA_DIR;
// Levels that need the test plug-ins or stand-in models live with the tests.
const std::string kTestLevels = KX_TEST_LEVEL_DIR;
// A hung host fails its test instead of stalling the suite.
constexpr auto kTimeLimit = std::chrono::seconds(60);

// The defaults describe a child that never ran: not exited, status -1, signal 0. A status is
// filled in just when exited is true, so check exited before reading it.
struct Outcome {
    bool exited = false;  // false: a signal ended it (or it hung and was killed)
    int status = -1;      // the exit status when it exited
    int signal = 0;
    std::string out, err;
};

// The assertions stream the Outcome, so a failure shows what the child said. Stderr is given
// whole; stdout may hold an entire trace and is cut to its first 2000 characters.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    if (o.exited) os << "exit " << o.status;
    else os << "signal " << o.signal;
    return os << "\n--- stderr:\n" << o.err << "--- stdout (start):\n" << o.out.substr(0, 2000);
}

// Reads in binary, so that NUL bytes and line ends arrive unchanged and traces and pictures can be
// compared byte for byte. A file that is absent or empty gives an empty string, with no error.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs kxhost with args (no shell); its stdout and stderr go to files in dir.
Outcome runHost(const std::vector<std::string>& args, const std::filesystem::path& dir, bool closedStdout = false) {
    // The output goes to files rather than pipes, so a child that writes a lot cannot block on a
    // full pipe while this process is only waiting for it to end.
    Outcome o;
    const std::string outPath = (dir / "stdout.txt").string(), errPath = (dir / "stderr.txt").string();
    // The first word is the program's own name, as argv[0] must be; the caller's args follow it.
    std::vector<std::string> words{KX_HOST_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must neither grow nor go out of scope before
    // posix_spawn has returned. The null pointer after the last word ends the list.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // These actions are carried out in the child before kxhost starts, and leave the descriptors
    // of the test process alone. Stdin is /dev/null, so a host that read from it would get end of
    // file at once instead of waiting.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    // Closing descriptor 1 differs from sending it to /dev/null: the child starts with no stdout
    // at all. No stdout.txt is made then, and out reads back empty unless an earlier run in the
    // same directory left one.
    if (closedStdout) posix_spawn_file_actions_addclose(&files, 1);
    else posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // The child inherits the test's environment. posix_spawn returns the error number itself,
    // which is why strerror is given the result and not errno.
    const int spawned = posix_spawn(&pid, KX_HOST_EXE, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        // exited is still false here, so the caller's ASSERT_TRUE(o.exited) fails and prints this
        // text as the child's stderr.
        o.err = std::string("posix_spawn failed: ") + std::strerror(spawned);
        return o;
    }
    int wstatus = 0;
    // The steady clock is used so that a change of the system time can neither shorten nor stretch
    // the limit.
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    pid_t done = 0;
    // With WNOHANG, waitpid answers 0 while the child still runs and its pid once it has ended.
    // The loop therefore stops with done at 0 only when the deadline has passed; the 5 ms sleep
    // keeps the polling cheap.
    while ((done = ::waitpid(pid, &wstatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The child is killed and then waited for without WNOHANG: that reaps it, and it also makes
    // sure nothing more is written to the output files before they are read below.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &wstatus, 0);
        o.out = slurp(outPath);
        // The time limit is named ahead of the child's own stderr, so that the failure does not
        // read like a crash by signal 9.
        o.err = "kxhost did not finish within the time limit\n" + slurp(errPath);
        o.signal = SIGKILL;
        return o;
    }
    // wstatus packs both endings into one number, and the exit status may be taken from it only
    // after WIFEXITED has said yes. Exit status 3, for example, gives exited true, status 3 and
    // signal 0.
    o.exited = WIFEXITED(wstatus);
    if (o.exited) o.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) o.signal = WTERMSIG(wstatus);
    o.out = slurp(outPath);
    o.err = slurp(errPath);
    return o;
}

// A temporary directory per test, for its files and the host's output.
class HostCli : public ::testing::Test {
protected:
    // The directory exists before the test body runs, and its name holds the process id and the
    // test name, so tests run in parallel by several processes do not share files.
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test is named like ExitsWithItsStatusAndAClearMessage/NoCommand. Left as
        // it is, the slash would split the name into two path levels.
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() / ("kxcli-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::create_directories(dir_);
    }
    // remove_all deletes symbolic links without following them, so the links that data() makes
    // vanish and the real data files they point to stay.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Returns the full path, ready to be used as an argument or looked for in a message. A file
    // already there under that name is replaced.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before the host is started. Binary mode and the string's own length carry NUL bytes
        // through.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    Outcome run(const std::vector<std::string>& args, bool closedStdout = false) {
        return runHost(args, dir_, closedStdout);
    }
    // A data directory beside the real one: the real files, and the given models and levels
    // ({name, text}) added to its models/ and levels/.
    std::string data(const std::vector<std::pair<std::string, std::string>>& models,
                     const std::vector<std::pair<std::string, std::string>>& levels = {}) {
        namespace fs = std::filesystem;
        // Call this once per test: the links are created without checking for old ones, and
        // creating a link that already exists throws.
        const fs::path root = dir_ / "data";
        fs::create_directories(root);
        for (const fs::directory_entry& e : fs::directory_iterator(kData)) {
            const std::string name = e.path().filename().string();
            // The two directories that receive extra files must be real ones. If models/ were a
            // link, a model written into it would land in the real data directory. Everything else
            // can be linked whole.
            if (name != "models" && name != "levels") {
                fs::create_directory_symlink(e.path(), root / name);
                continue;
            }
            fs::create_directory(root / name);
            // Each file is linked one by one, so the real models and levels stay available beside
            // the added ones.
            for (const fs::directory_entry& f : fs::directory_iterator(e.path()))
                fs::create_symlink(f.path(), root / name / f.path().filename());
        }
        // Give names that the real data does not use. Opening a path that is a link writes to the
        // file it points to, which here would be the real model or level.
        for (const auto& [name, text] : models) std::ofstream(root / "models" / name, std::ios::binary) << text;
        for (const auto& [name, text] : levels) std::ofstream(root / "levels" / name, std::ios::binary) << text;
        return root.string();
    }

    std::filesystem::path dir_;
};

// ---------------------------------------------------------------- bad levels
// The bad level files of the stage tests, given to the command.
using testing_support::BadLevel;
using testing_support::kBadLevels;


// Joins the fixture's directory and run() with one BadLevel per test.
class HostCliBadLevel : public HostCli, public ::testing::WithParamInterface<BadLevel> {};

// Each bad text is written to its own level file and the host is asked for a single update. The
// expected line is the program name, the level's path and the table's message with nothing between
// path and message, so the message must bring its own separator.
TEST_P(HostCliBadLevel, ExitsWithStatus1AndFileLineMessage) {
    const BadLevel& c = GetParam();
    const std::string level = write(std::string(c.name) + ".lvl", std::string(c.text));
    const Outcome o = run({"run", level, "--plugins", TestPluginDir(), "--data", kData, "--updates", "1"});
    ASSERT_TRUE(o.exited) << o;
    EXPECT_EQ(o.status, 1) << o;
    // The closing line break is part of the search, so extra words after the message fail the
    // test, while other lines on stderr do not.
    EXPECT_NE(o.err.find("kxhost: " + level + c.message + "\n"), std::string::npos) << o;
}

INSTANTIATE_TEST_SUITE_P(Table, HostCliBadLevel, ::testing::ValuesIn(kBadLevels),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- other bad input
// Arguments may name "{dir}" (the test's directory), "{plugins}", "{data}" and "{demo}"
// (the demo level); the message likewise.
struct BadRun {
    const char* name;
    std::vector<std::string> args;
    // A view made from a plain literal stops at the first NUL; a script that holds one needs the
    // sv suffix, which keeps the full length. Left as {}, the view has a null data pointer, which
    // means no script file is written.
    std::string_view script;  // written to {dir}/input.script when given (it may hold NUL bytes)
    int status;
    // Looked for as a part of stderr, so it may be just the start of a line. End it with a line
    // break to pin the end of the line as well.
    const char* message;
};

using namespace std::string_view_literals;
// Each row is one run. Rows with status 2 fail on the command line itself, so several name no
// plug-ins. ShotPastTheEnd asks for 3 updates of 1/30 s: the run ends at 0.1 s and the picture due
// at 9 s is never taken. /dev/full can be opened but refuses each write for lack of space, so
// TraceToAFullDisk tests a failure that comes after the trace file was opened, unlike
// TraceCannotBeWritten, where its directory is absent.
const BadRun kBadRuns[] = {
    {"NoCommand", {}, {}, 2, "usage: kxhost run LEVEL"},
    {"UnknownCommand", {"fly"}, {}, 2, "kxhost: unknown command fly\nusage: kxhost run LEVEL"},
    {"RunWithoutLevel", {"run", "--updates", "1"}, {}, 2, "kxhost: run needs a LEVEL file"},
    {"UnknownOption", {"run", "{demo}", "--plugins", "{plugins}", "--bogus"}, {}, 2,
     "kxhost: unknown option --bogus\nusage: kxhost run LEVEL"},
    {"UpdatesNotANumber", {"run", "{demo}", "--updates", "ten"}, {}, 2, "kxhost: --updates needs a whole number"},
    {"UpdatesFraction", {"run", "{demo}", "--updates", "1.5"}, {}, 2, "kxhost: --updates needs a whole number"},
    {"UpdatesNegative", {"run", "{demo}", "--updates", "-3"}, {}, 2, "kxhost: --updates needs a whole number"},
    {"UpdatesTrailingText", {"run", "{demo}", "--updates", "5x"}, {}, 2, "kxhost: --updates needs a whole number"},
    {"UpdatesWithoutValue", {"run", "{demo}", "--updates"}, {}, 2, "kxhost: --updates needs a whole number"},
    {"MissingLevel", {"run", "{dir}/absent.lvl", "--plugins", "{plugins}"}, {}, 1,
     "kxhost: {dir}/absent.lvl: cannot be read"},
    {"LevelIsADirectory", {"run", "{dir}", "--plugins", "{plugins}"}, {}, 1, "kxhost: {dir}: cannot be read"},
    {"PluginDirectoryMissing", {"run", "{demo}", "--plugins", "{dir}/no-such-dir"}, {}, 1,
     "kxhost: cannot read the plug-in directory {dir}/no-such-dir"},
    {"BadScriptLine", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "# Go, then a line without its time\nat 0.5 event * 43\nat soon event * 43\n", 1,
     "kxhost: {dir}/input.script:3: at SECONDS then event INSTANCE CODE, click ELEMENT, drag ELEMENT X Y, press KEY, "
     "release KEY, move X Y, or down, up or doubleclick left|right X Y\n"},
    {"ScriptUnknownKind", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "at 1 jump 3\n", 1, "kxhost: {dir}/input.script:1: at SECONDS then event INSTANCE CODE, click ELEMENT, drag "
     "ELEMENT X Y, press KEY, release KEY, move X Y, or down, up or doubleclick left|right X Y (not \"jump\")\n"},
    {"ScriptClickTooManyFields", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "at 1 click Go Stop\n", 1, "kxhost: {dir}/input.script:1: at SECONDS click ELEMENT (a button of the interface)\n"},
    {"ScriptUnknownButton", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "at 0.5 event * 43\nat 1 click GoStp\n", 1,
     "kxhost: {dir}/input.script:2: a button of the interface's layouts (\"GoStp\" is none)\n"},
    {"ScriptUnknownActor", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "at 0.5 event * 43\nat 1 event nosuchactor 43\n", 1,
     "kxhost: {dir}/input.script:2: an actor of the level or of a level the game loads, or * (\"nosuchactor\" is none)\n"},
    {"ScriptUnassignedKey", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "at 1 press 7\n", 1, "kxhost: {dir}/input.script:1: at SECONDS press KEY (a virtual-key code from 1 to 254)\n"},
    {"ScriptNulInTime", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "at 1\0" "5 press 32\n"sv, 1, "kxhost: {dir}/input.script:1: at SECONDS then event"},
    // The layout has the button, but nothing has put it on the screen when its time comes.
    {"ScriptButtonNotOnTheScreen", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "at 0.5 click GoStop\n", 1, "kxhost: {dir}/input.script:1: the button GoStop on the screen\n"},
    // The adventure continues slot 0 of an empty saved game: its mission level is not shipped.
    // The saved game (written where a script would go) continues at a mission that is not shipped.
    {"LevelFailsToLoadDuringPlay", {"run", "{data}/levels/demo_road.lvl", "--plugins", "{shipped}", "--input",
     "{data}/levels/demo_road.script", "--state", "{dir}/input.script", "--seconds", "44"},
     "set P0Space s M9999\nset P0Time i 1798000000\n", 1, "levels/M9999.lvl: cannot be read\n"},
    {"TraceToAFullDisk", {"run", "{demo}", "--plugins", "{plugins}", "--trace", "/dev/full"}, {}, 3,
     "kxhost: the trace could not be written to /dev/full (No space left on device)\n"},
    {"BadScriptCode", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/input.script"},
     "at 0.5 event * -43\n", 1, "kxhost: {dir}/input.script:1: at SECONDS event INSTANCE CODE"},
    {"MissingScript", {"run", "{demo}", "--plugins", "{plugins}", "--input", "{dir}/absent.script"}, {}, 1,
     "kxhost: {dir}/absent.script: cannot be read"},
    {"TraceCannotBeWritten", {"run", "{demo}", "--plugins", "{plugins}", "--trace", "{dir}/no-such-dir/trace"},
     {}, 3, "kxhost: cannot write the trace file {dir}/no-such-dir/trace"},
    {"ClockNotANumber", {"run", "{demo}", "--clock", "soon"}, {}, 2, "kxhost: --clock needs real or whole seconds"},
    {"ClockNegative", {"run", "{demo}", "--clock", "-5"}, {}, 2, "kxhost: --clock needs real or whole seconds"},
    {"ClockFraction", {"run", "{demo}", "--clock", "1.5"}, {}, 2, "kxhost: --clock needs real or whole seconds"},
    {"ClockWithoutValue", {"run", "{demo}", "--clock"}, {}, 2, "kxhost: --clock needs real or whole seconds"},
    {"ShotWithoutFile", {"run", "{demo}", "--shot", "3"}, {}, 2, "kxhost: --shot needs SECONDS:FILE"},
    {"ShotEmptyFile", {"run", "{demo}", "--shot", "3:"}, {}, 2, "kxhost: --shot needs SECONDS:FILE"},
    {"ShotBadTime", {"run", "{demo}", "--shot", "soon:{dir}/x.bmp"}, {}, 2, "kxhost: --shot needs SECONDS:FILE"},
    {"ShotNegativeTime", {"run", "{demo}", "--shot", "-1:{dir}/x.bmp"}, {}, 2, "kxhost: --shot needs SECONDS:FILE"},
    {"ShotPastTheEnd", {"run", "{demo}", "--plugins", "{plugins}", "--updates", "3", "--shot", "9:{dir}/late.bmp"},
     {}, 1, "kxhost: no picture at 9 s for {dir}/late.bmp: the run ended at 0.1 s"},
    {"ShotCannotBeWritten", {"run", "{demo}", "--plugins", "{plugins}", "--updates", "3", "--shot", "0:{dir}/no/x.bmp"},
     {}, 1, "kxhost: the picture at 0 s could not be written to {dir}/no/x.bmp"},
};

// GoogleTest finds this by its name and uses it to print the parameter, so a failing row shows as
// its name and not as a dump of bytes.
void PrintTo(const BadRun& c, std::ostream* os) { *os << c.name; }

class HostCliBadRun : public HostCli, public ::testing::WithParamInterface<BadRun> {
protected:
    // Works on a copy, so the shared table stays unchanged. For example \"{dir}/absent.lvl\"
    // becomes the test directory's path followed by /absent.lvl. Text in braces that is not in the
    // list stays as it is.
    std::string expand(std::string s) const {
        const std::pair<std::string, std::string> names[] = {
            {"{dir}", dir_.string()}, {"{plugins}", TestPluginDir()}, {"{shipped}", PluginDir()}, {"{data}", kData},
            {"{demo}", kTestLevels + "/demo.lvl"}};
        // After a replacement the search goes on behind the inserted text. A value that held its
        // own placeholder would otherwise be replaced without end.
        for (const auto& [from, to] : names)
            for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
                s.replace(at, from.size(), to);
        return s;
    }
};

TEST_P(HostCliBadRun, ExitsWithItsStatusAndAClearMessage) {
    const BadRun& c = GetParam();
    // The test is on the pointer and not on the length: a row with an empty script \"\" would
    // still get its file, while a row with {} gets none.
    if (c.script.data()) write("input.script", std::string(c.script));
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    const Outcome o = run(args);
    ASSERT_TRUE(o.exited) << o;
    EXPECT_EQ(o.status, c.status) << o;
    // The message is expanded like the arguments, because the host reports the real path it was
    // given and not the placeholder.
    EXPECT_NE(o.err.find(expand(c.message)), std::string::npos) << o;
}

INSTANTIATE_TEST_SUITE_P(Table, HostCliBadRun, ::testing::ValuesIn(kBadRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- good runs
TEST_F(HostCli, HelpPrintsTheUsageAndSucceeds) {
    // Help counts as a success: the text goes to stdout and stderr stays empty, unlike the
    // NoCommand row, which expects the usage on stderr with status 2.
    const Outcome o = run({"--help"});
    ASSERT_TRUE(o.exited) << o;
    EXPECT_EQ(o.status, 0) << o;
    // rfind with position 0 can match only at the very start, so this asks that the output begins
    // with the usage line.
    EXPECT_EQ(o.out.rfind("usage: kxhost run LEVEL", 0), 0u) << o;
    EXPECT_NE(o.out.find("exit status:"), std::string::npos) << o;
    // Each option says its default; LEVEL is a path; each failure status is named.
    for (const char* text : {"LEVEL      the path of a level file", "(default " KX_DATA_DIR ")", "(default 300)",
                             "(default 1/30)", "(default stdout)", "GameState is not saved", "(default off)",
                             "1 a run-time failure", "2 bad usage", "3 the trace could not be written"})
        EXPECT_NE(o.out.find(text), std::string::npos) << text;
    EXPECT_EQ(o.err, "");
}

TEST_F(HostCli, DemoRunEndsWithADoneRecordAndNothingDropped) {
    // With --trace the records go to a file, which leaves stdout free to be checked for stray
    // output.
    const std::string trace = (dir_ / "trace.jsonl").string();
    const Outcome o = run({"run", kTestLevels + "/demo.lvl", "--plugins", TestPluginDir(), "--input",
                           kTestLevels + "/demo.script", "--seconds", "2.5", "--trace", trace});
    ASSERT_TRUE(o.exited) << o;
    ASSERT_EQ(o.status, 0) << o;
    EXPECT_EQ(o.out, "");  // the trace went to its file
    std::vector<std::string> lines;
    std::istringstream in(slurp(trace));
    // A trace holds one record per line, so the last line read is the last record written.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GT(lines.size(), 1u);
    const std::string& last = lines.back();
    EXPECT_NE(last.find("\"kind\":\"done\""), std::string::npos) << last;
    // 2.5 s times 30 updates a second is 75. The comma after the number keeps 750 from matching,
    // as the brace after the dropped count does for a number that merely begins with 0.
    EXPECT_NE(last.find("\"updates\":75,"), std::string::npos) << last;  // 2.5 s of 1/30 s
    EXPECT_NE(last.find("\"dropped\":0}"), std::string::npos) << last;
    EXPECT_NE(slurp(trace).find("\"kind\":\"run\",\"name\":\"time\",\"op\":\"ended\",\"text\":\"run ended time after 75 updates"),
              std::string::npos);
}

// ---------------------------------------------------------------- repeatable runs and pictures
// The main job: the road, from the saved game, through Go and the goal. Its trace, the saved
// game and its pictures land in the test's directory under fixed names.
class HostCliRoad : public HostCli {
protected:
    // Holds the contents and not the paths, because the next call of road() writes to the same
    // files.
    struct Result {
        Outcome outcome;
        std::string trace, state, beforeGo, launch;
    };
    // Runs the road for 44 s with pictures at 13.9 s and 16.5 s, then reads back what the run
    // left. It does not check the outcome; each caller asserts that first.
    Result road(const std::vector<std::string>& extra = {}) {
        // The trace records the path of the state file, so two runs can match byte for byte only
        // if both use the same path.
        const fs::path state = dir_ / "GameState.txt";
        // The run saves its progress into this file. Copying it afresh gives each call the same
        // starting point and keeps the shipped state file unchanged.
        fs::copy_file(kData + "/levels/demo_state.txt", state, fs::copy_options::overwrite_existing);
        std::vector<std::string> args{"run", kData + "/levels/demo_road.lvl", "--plugins", PluginDir(), "--input",
                                      kData + "/levels/demo_road.script", "--state", state.string(), "--seconds", "44",
                                      "--trace", (dir_ / "trace.jsonl").string(), "--shot",
                                      "13.9:" + (dir_ / "before_go.bmp").string(), "--shot",
                                      "16.5:" + (dir_ / "launch.bmp").string()};
        // The extra options come last, after the fixed ones, such as --detailed or --clock with
        // its value.
        args.insert(args.end(), extra.begin(), extra.end());
        Result r;
        r.outcome = run(args);
        r.trace = slurp(dir_ / "trace.jsonl");
        r.state = slurp(state);
        r.beforeGo = slurp(dir_ / "before_go.bmp");
        r.launch = slurp(dir_ / "launch.bmp");
        return r;
    }
    // Takes the value from the line \"set P0Time i VALUE\"; the searched text is 13 characters
    // long, so the value starts at at + 13 and runs up to the line break. For \"set P0Time i
    // 1800000044\" it gives \"1800000044\", and with no such line an empty string.
    static std::string stamp(const std::string& state) {
        const std::size_t at = state.find("set P0Time i ");
        return at == std::string::npos ? "" : state.substr(at + 13, state.find('\n', at) - at - 13);
    }
};

TEST_F(HostCliRoad, TheSameRunTwiceGivesTheSameBytes) {
    const Result a = road();
    ASSERT_TRUE(a.outcome.exited && a.outcome.status == 0) << a.outcome;
    const Result b = road();
    ASSERT_TRUE(b.outcome.exited && b.outcome.status == 0) << b.outcome;
    // Compared inside EXPECT_TRUE, so a mismatch prints the short message instead of two whole
    // traces; the pictures below are compared the same way because they are binary.
    EXPECT_TRUE(a.trace == b.trace) << "the traces differ";
    EXPECT_EQ(a.state, b.state);
    EXPECT_TRUE(a.beforeGo == b.beforeGo && a.launch == b.launch) << "the pictures differ";
    // Where the run stands: the spaces it loaded, the saves and how it ended.
    for (const char* line : {"\"text\":\"space loaded Boot ", "\"text\":\"space loaded MainSpace MM.lvl\"",
                             "\"text\":\"space loaded MainSpace M1010.lvl\"", "\"text\":\"space loaded MainSpace M1020.lvl\"",
                             "\"text\":\"run ended time after 1320 updates"})
        EXPECT_NE(a.trace.find(line), std::string::npos) << line;
    EXPECT_NE(a.trace.find("\"text\":\"store save GameState " + (dir_ / "GameState.txt").string() + " ok\""),
              std::string::npos);
    // The progress is stamped by the host's clock: its default start and the seconds run.
    const std::string t = stamp(a.state);
    // Ten digits are asked for first, so that the eight compared next are the leading ones of a
    // full stamp. The last two are left free for the seconds run: a start of 1800000000 plus up to
    // 44 s changes nothing before them.
    ASSERT_EQ(t.size(), 10u) << a.state;
    EXPECT_EQ(t.substr(0, 8), "18000000") << a.state;
}

// Without --detailed the machines read their delivery plans; with it they walk and report
// every step. The plain trace is the detailed one without the steps, byte for byte.
TEST_F(HostCliRoad, ThePlainTraceIsTheDetailedTraceWithoutTheSteps) {
    const Result plain = road();
    ASSERT_TRUE(plain.outcome.exited && plain.outcome.status == 0) << plain.outcome;
    const Result detailed = road({"--detailed"});
    ASSERT_TRUE(detailed.outcome.exited && detailed.outcome.status == 0) << detailed.outcome;
    // Rebuilt line by line from the detailed trace; getline drops the line break, so it is put
    // back for the comparison of bytes.
    std::string withoutSteps;
    int steps = 0;
    std::istringstream in(detailed.trace);
    for (std::string l; std::getline(in, l);) {
        bool step = false;
        // The pattern contains bare quotes, and quotes inside a JSON string are escaped, so a name
        // or text in the trace cannot pass for a kind.
        for (const char* kind : {"offer", "guard", "enter", "exit"})
            step = step || l.find(std::string(",\"kind\":\"") + kind + "\",") != std::string::npos;
        if (step) {
            ++steps;
            continue;
        }
        withoutSteps += l + "\n";
    }
    // Without this the test could pass when --detailed adds nothing, since two equal plain traces
    // would match as well.
    EXPECT_GT(steps, 1000);
    EXPECT_EQ(plain.trace.find("\"kind\":\"offer\""), std::string::npos);
    EXPECT_NE(plain.trace.find("\"kind\":\"state\""), std::string::npos);
    EXPECT_TRUE(withoutSteps == plain.trace) << "the traces differ beyond the steps";
    EXPECT_EQ(plain.state, detailed.state);
    EXPECT_TRUE(plain.beforeGo == detailed.beforeGo && plain.launch == detailed.launch) << "the pictures differ";
}

TEST_F(HostCliRoad, TheClockStartsWhereTheUserSays) {
    const Result given = road({"--clock", "1234500000"});
    ASSERT_TRUE(given.outcome.exited && given.outcome.status == 0) << given.outcome;
    // A start of 1234500000 plus at most 44 s still begins with 12345000.
    EXPECT_EQ(stamp(given.state).substr(0, 8), "12345000") << given.state;
    // Taken before the host starts, as the lower bound for its stamp; the upper bound is read
    // after the run has ended.
    const long long before = static_cast<long long>(std::time(nullptr));
    const Result real = road({"--clock", "real"});
    ASSERT_TRUE(real.outcome.exited && real.outcome.status == 0) << real.outcome;
    // The leading 0 makes an absent stamp read as 0, which fails the lower bound, where an empty
    // string would make stoll throw.
    const long long stamped = std::stoll("0" + stamp(real.state));
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, static_cast<long long>(std::time(nullptr)));
}

// Where each actor shows in a picture: the pixels in its colour under any light, and their
// centre (x, y from the top left).
struct Seen {
    // Counts the matching pixels. When it is 0, x and y stay 0 and are no position, so check it
    // before comparing centres.
    int pixels = 0;
    double x = 0, y = 0;
};
// Reads an uncompressed picture of 24 bits a pixel and looks for pixels whose red, green and blue
// stand in the same proportion as the actor's colour, whatever their brightness.
Seen seen(const std::string& bmp, const char* instance) {
    Seen s;
    // The two BMP headers take 54 bytes; anything shorter, such as the empty string of an absent
    // file, counts as showing nothing.
    if (bmp.size() < 54) return s;
    // BMP numbers are little-endian. Each byte goes through unsigned char first, since a plain
    // char of 0x80 or more may be negative and would spread its sign over the higher bits.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    const int w = static_cast<int>(u32(18)), h = static_cast<int>(u32(22));
    // Each row is padded to a multiple of 4 bytes: a width of 5 takes 15 bytes of pixels and 16 in
    // the file, while 640 takes 1920 and needs no padding.
    const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    const NiColor c = KxPictures::ActorColour(instance);
    const double sum = 255.0 * (c.r + c.g + c.b);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The rows are stored from the bottom up, so row y from the top is row h - 1 - y in
            // the file. The offset of the first pixel comes from the header.
            const std::size_t at = u32(10) + static_cast<std::size_t>(h - 1 - y) * row + static_cast<std::size_t>(x) * 3;
            if (at + 2 >= bmp.size()) return s;
            // The three bytes of a pixel stand in the order blue, green, red.
            const double b = static_cast<unsigned char>(bmp[at]), g = static_cast<unsigned char>(bmp[at + 1]),
                         r = static_cast<unsigned char>(bmp[at + 2]);
            // k is the brightness against the full colour. For a colour of (1, 0.5, 0) the sum is
            // 382.5; a pixel of (128, 64, 0) gives k = 192 / 382.5, about 0.5, and each channel
            // then matches its share within 3.
            const double k = (r + g + b) / sum;
            // Near black, a tolerance of 3 would let many hues match, so dark pixels are left out;
            // the little room above 1 allows for rounding.
            if (k < 0.18 || k > 1.02) continue;
            if (std::fabs(r - k * 255 * c.r) > 3 || std::fabs(g - k * 255 * c.g) > 3 || std::fabs(b - k * 255 * c.b) > 3)
                continue;
            ++s.pixels;
            s.x += x;
            s.y += y;
        }
    // Turns the sums into a mean, and skips the division when nothing matched.
    if (s.pixels > 0) s.x /= s.pixels, s.y /= s.pixels;
    return s;
}

TEST_F(HostCliRoad, ThePicturesShowTheRoad) {
    const Result r = road();
    ASSERT_TRUE(r.outcome.exited && r.outcome.status == 0) << r.outcome;
    // 54 bytes of headers and 640 by 480 pixels of 3 bytes make 921654 bytes, with no padding in
    // the rows.
    ASSERT_EQ(r.beforeGo.size(), 54u + 640u * 480u * 3u);
    ASSERT_EQ(r.launch.size(), r.beforeGo.size());
    for (const std::string* picture : {&r.beforeGo, &r.launch})
        for (const char* actor : {"bike1", "belt1", "seat1", "rider", "presser", "goal1"})
            EXPECT_GT(seen(*picture, actor).pixels, 20) << actor << (picture == &r.launch ? " in the launch" : " before Go");
    // Before Go the rider sits on the seat: above it on the screen, over its middle.
    const Seen seat = seen(r.beforeGo, "seat1"), rider = seen(r.beforeGo, "rider");
    // y grows downwards, so the smaller value is the one higher on the screen.
    EXPECT_LT(rider.y, seat.y);
    EXPECT_NEAR(rider.x, seat.x, 15.0);
    // In the launch the seat has thrown it high over itself.
    EXPECT_LT(seen(r.launch, "rider").y, seen(r.launch, "seat1").y - 60.0) << "in the air over the seat";
}

// ---------------------------------------------------------------- hostile files and failures
namespace hostile {

// Goes through the line one character at a time. Bytes from 0x80 up are judged by
// kxdata::Utf8Length, whose 0 is taken as invalid; returning then also keeps the loop from
// standing still.
bool validUtf8WithoutControlBytes(const std::string& line) {
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) return false;
        const std::size_t n = kxdata::Utf8Length(line, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string nested(int depth) {
    std::string text = "node n0 -\n";
    for (int i = 1; i < depth; ++i) text += "node n" + std::to_string(i) + " n" + std::to_string(i - 1) + "\n";
    return text;
}

}  // namespace hostile

TEST_F(HostCli, AModelRefusedInsideALevelKeepsItsOwnFileAndLine) {
    struct Case {
        const char* type;
        std::string model;
        const char* message;  // after "level.lvl:2: a good model of TYPE: DATA/models/TYPE"
    };
    // The NUL in NULRADIUS needs the string built with an explicit length; from the bare literal
    // it would end after \"sphere 1\" and the model would look valid. OVERSIZED starts empty and
    // gets its size further down.
    const Case cases[] = {
        {"BADQUOTE", "class actor\nnode a - sphere 1\nattr L s \"open\n", ":3: a closing quote"},
        {"QUOTEINSIDE", "node a\"b -\n", ":1: a blank before the quote"},
        {"NESTED60000", hostile::nested(60000), ":33: nodes nested at most 32 deep"},
        {"NULRADIUS", std::string("node a - sphere 1\0" "5\n", 19), ":1: a positive radius after sphere"},
        {"OVERSIZED", "", ": larger than any data file can be"},
    };
    std::vector<std::pair<std::string, std::string>> models;
    for (const Case& c : cases) models.emplace_back(c.type, c.model);
    // The local constant hides the member function of the same name, so the call needs this->.
    const std::string data = this->data(models);
    // 65u << 20 is 65 MiB. The file is one that data() wrote itself and not a link, so the resize
    // does not touch the real data.
    std::filesystem::resize_file(data + "/models/OVERSIZED", 65u << 20);  // sparse: cheap to make
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string level = write("level.lvl", std::string("space T\nactor ") + c.type + " a\nend\n");
        const Outcome o = run({"run", level, "--plugins", TestPluginDir(), "--data", data, "--updates", "1"});
        ASSERT_TRUE(o.exited) << o;
        EXPECT_EQ(o.status, 1) << o;
        EXPECT_NE(o.err.find("kxhost: " + level + ":2: a good model of " + c.type + ": " + data + "/models/" + c.type +
                             c.message + "\n"),
                  std::string::npos)
            << o;
    }
}

// Names from the data reach the trace as valid UTF-8 JSON: a byte that is not UTF-8 as U+FFFD,
// a control byte as \u00XX.
TEST_F(HostCli, TheTraceStaysValidUtf8WhateverTheNamesInTheData) {
    const std::string level = write("odd.lvl", "space T\nactor TESTPROBE \"pr\xff\xc3obe\x01\"\nend\n");
    const Outcome o = run({"run", level, "--plugins", TestPluginDir(), "--updates", "3"});
    ASSERT_TRUE(o.exited) << o;
    ASSERT_EQ(o.status, 0) << o;
    std::istringstream in(o.out);
    int lines = 0;
    // The trace has no file option here, so the lines checked are those on stdout.
    for (std::string l; std::getline(in, l); ++lines) EXPECT_TRUE(hostile::validUtf8WithoutControlBytes(l)) << l;
    EXPECT_GT(lines, 1);
    EXPECT_NE(o.out.find("\"pr\\ufffd\\ufffdobe\\u0001\""), std::string::npos) << o;
}

TEST_F(HostCli, AClosedStdoutIsAFailedTraceNotASuccess) {
    // The true closes descriptor 1 in the child. The run must then end with the status of a failed
    // trace, since the records have nowhere to go.
    const Outcome o = run({"run", kTestLevels + "/demo.lvl", "--plugins", TestPluginDir(), "--updates", "3"}, true);
    ASSERT_TRUE(o.exited) << o;
    EXPECT_EQ(o.status, 3) << o;
    // Compared whole and not as a part: this must be the only thing the host says.
    EXPECT_EQ(o.err, "kxhost: stdout is closed: the trace cannot be written\n");
}

// The demo's goal saves the progress; a state file beside which no temporary file fits makes
// that save fail, and the run with it.
TEST_F(HostCli, AFailedSaveDuringPlayFailsTheRun) {
    // 255 bytes is the longest file name that common Linux file systems take. The state file
    // itself can still be made and read, but a longer name beside it, made by adding to this one,
    // cannot.
    const std::string state = write(std::string(255, 'G'), slurp(kData + "/levels/demo_state.txt"));
    const Outcome o = run({"run", kData + "/levels/demo_road.lvl", "--plugins", PluginDir(), "--input",
                           kData + "/levels/demo_road.script", "--state", state, "--seconds", "44"});
    ASSERT_TRUE(o.exited) << o;
    EXPECT_EQ(o.status, 1) << o;
    EXPECT_NE(o.err.find("kxhost: GameState: " + state + ": cannot be written\n"), std::string::npos) << o;
    EXPECT_NE(o.out.find("\"kind\":\"done\""), std::string::npos) << o;  // the run itself went to its end
}

// Every level shipped in data/levels builds and runs with the shipped plug-ins alone.
TEST_F(HostCli, EveryShippedLevelRunsWithTheShippedPlugins) {
    // Counted so that an empty or wrongly set directory does not pass as a success; the final
    // check asks for more than ten levels.
    int levels = 0;
    for (const auto& e : std::filesystem::directory_iterator(kData + "/levels")) {
        if (e.path().extension() != ".lvl") continue;
        ++levels;
        // Adds the level's path to any failure below, as all the levels are run by one test.
        SCOPED_TRACE(e.path().string());
        const Outcome o = run({"run", e.path().string(), "--plugins", PluginDir(), "--seconds", "2"});
        ASSERT_TRUE(o.exited) << o;
        EXPECT_EQ(o.status, 0) << o;
    }
    EXPECT_GT(levels, 10);
}

}  // namespace
