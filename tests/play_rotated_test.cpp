// A level turned a quarter turn about the vertical plays as it stands: every unit works along
// its own axes, not the world's. Each case plays a level and its script, then the same in a
// copy of the data whose puzzle level is turned (every placed actor, its facing and the
// camera), and compares what the run did: every state entered, and the launches, seatings,
// goals, losses, presses and cuts, in order and on time.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Play.h"

namespace fs = std::filesystem;

namespace {

constexpr double kQuarter = 1.5707963267948966;

struct Case {
    const char* name;
    const char* level;  // the boot level, which names the puzzle level it loads
    const char* script;
    float seconds;
};

const Case kCases[] = {
    {"TurboTube", "play_turbo_tube.lvl", "play_turbo_tube.script", 10.0f},
    {"Road", "play_road.lvl", "play_road.script", 24.0f},
    {"Trampoline", "play_trampoline.lvl", "play_trampoline.script", 10.0f},
    {"Slide", "play_slide.lvl", "play_slide.script", 10.0f},
    {"NudgyRide", "play_nudgy_ride.lvl", "play_nudgy_ride.script", 10.0f},
    {"Plungers", "play_plungers.lvl", "play_plungers.script", 12.0f},
    {"Lever", "play_lever.lvl", "play_lever.script", 12.0f},
    {"CrateChain", "play_crate_chain.lvl", "play_crate_chain.script", 12.0f},
    {"BeltChanger", "play_belt_changer.lvl", "play_belt_changer.script", 12.0f},
    {"WinchAcross", "play_winch_across.lvl", "play_winch_across.script", 12.0f},
    {"LaserZap", "play_laser_zap.lvl", "play_laser_zap.script", 10.0f},
    {"WorldGuard", "play_world_guard.lvl", "play_world_guard.script", 10.0f},
    {"DirectionTile", "play_tile.lvl", "play_tile.script", 10.0f},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

std::string number(double v) {
    std::ostringstream out;
    out.precision(9);
    out << (std::fabs(v) < 1e-9 ? 0.0 : v);
    return out.str();
}

// (x, y) a quarter turn about the vertical.
void turn(double& x, double& y) {
    const double t = x;
    x = -y;
    y = t;
}

// The level file turned a quarter turn: placed actors move and turn with it (a level's
// rotation about Z by a is the engine's, so the turn takes a quarter from it); a carried
// actor's place is its carrier's and stays. Only turns about Z are met in these levels.
bool turnLevel(const fs::path& file, std::string& why) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::ostringstream out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> f = fields(lines[i]);
        if (!f.empty() && f[0] == "camera" && f.size() == 7) {
            double v[6];
            for (int k = 0; k < 6; ++k) v[k] = std::atof(f[k + 1].c_str());
            turn(v[0], v[1]);
            turn(v[3], v[4]);
            out << "camera";
            for (double x : v) out << ' ' << number(x);
            out << '\n';
            continue;
        }
        if (f.empty() || f[0] != "actor") {
            out << lines[i] << '\n';
            continue;
        }
        std::size_t end = i + 1;
        while (end < lines.size() && fields(lines[end]) != std::vector<std::string>{"end"}) ++end;
        bool carried = false;
        double angle = 0.0;
        for (std::size_t k = i + 1; k < end; ++k) {
            const std::vector<std::string> g = fields(lines[k]);
            if (!g.empty() && g[0] == "carrier") carried = true;
            if (!g.empty() && g[0] == "rotate") {
                if (g.size() != 5 || std::atof(g[1].c_str()) != 0.0 || std::atof(g[2].c_str()) != 0.0) {
                    why = file.string() + ": a turn about another axis than Z";
                    return false;
                }
                angle = std::atof(g[4].c_str()) * (std::atof(g[3].c_str()) < 0.0 ? -1.0 : 1.0);
            }
        }
        out << lines[i] << '\n';
        if (!carried) out << "  rotate 0 0 1 " << number(angle - kQuarter) << '\n';
        for (std::size_t k = i + 1; k <= end && k < lines.size(); ++k) {
            const std::vector<std::string> g = fields(lines[k]);
            if (!carried && !g.empty() && g[0] == "rotate") continue;
            if (!carried && g.size() == 4 && g[0] == "at") {
                double x = std::atof(g[1].c_str()), y = std::atof(g[2].c_str());
                turn(x, y);
                out << "  at " << number(x) << ' ' << number(y) << ' ' << g[3] << '\n';
                continue;
            }
            out << lines[k] << '\n';
        }
        i = end;
    }
    std::ofstream(file) << out.str();
    return true;
}

class Turned : public testing_support::PlayTest, public ::testing::WithParamInterface<Case> {
protected:
    // The run's outcome lines, stamped.
    std::vector<std::string> Outcome(const std::string& dataDir) {
        const Case& c = GetParam();
        Play(c.level, c.script, dataDir);
        Until(c.seconds);
        std::vector<std::string> out = RunRecord();
        PlayTest::TearDown();
        return out;
    }
};

TEST_P(Turned, AQuarterTurnedLevelPlaysAsItStands) {
    const Case& c = GetParam();
    const std::vector<std::string> standing = Outcome(KX_DATA_DIR);
    ASSERT_FALSE(standing.empty()) << "the level does something";

    const fs::path dir = DataCopy("kxturned");
    std::string puzzle;
    {
        std::ifstream boot(dir / "levels" / c.level);
        for (std::string l; std::getline(boot, l);)
            if (const std::vector<std::string> f = fields(l); f.size() == 3 && f[0] == "option" && f[1] == "AutoLoadPuzzle")
                puzzle = f[2];
    }
    ASSERT_FALSE(puzzle.empty()) << c.level << " names its puzzle level";
    std::string why;
    ASSERT_TRUE(turnLevel(dir / "levels" / (puzzle + ".lvl"), why)) << why;
    EXPECT_EQ(Outcome(dir.string()), standing);
}

INSTANTIATE_TEST_SUITE_P(Play, Turned, ::testing::ValuesIn(kCases), [](const auto& i) { return std::string(i.param.name); });

}  // namespace
