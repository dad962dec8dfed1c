// Stop puts the puzzle back as it was, so a second Go plays the first run over again: each
// case plays its level with Go, Stop, Go and Stop from the panel, the second run as long as
// the first, and compares what each run did between its Go and its Stop (every state entered
// and the launches, seatings, goals, losses, presses and cuts), timed from its own Go.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Play.h"

namespace {

struct Case {
    const char* name;
    const char* level;
    float go, stop;
};

// The levels' own scripts press Go at 3 s and Stop at the second time.
const Case kCases[] = {
    {"TurboTube", "play_turbo_tube.lvl", 3.0f, 10.0f},   {"Trampoline", "play_trampoline.lvl", 3.0f, 10.0f},
    {"Slide", "play_slide.lvl", 3.0f, 9.5f},             {"Climb", "play_climb.lvl", 3.0f, 13.5f},
    {"Lever", "play_lever.lvl", 3.0f, 10.0f},            {"CrateChain", "play_crate_chain.lvl", 3.0f, 10.0f},
    {"NudgyRide", "play_nudgy_ride.lvl", 3.0f, 10.0f},   {"TeeterThrow", "play_teeter_throw.lvl", 3.0f, 10.0f},
    {"Orb", "play_orb.lvl", 3.0f, 10.0f},                {"DirectionTile", "play_tile.lvl", 3.0f, 10.0f},
    {"WeightFixed", "play_weight_fixed.lvl", 3.0f, 8.0f},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Rerun : public testing_support::PlayTest, public ::testing::WithParamInterface<Case> {};

// The record's lines from the update of since to the one before until, stamped anew from since.
std::vector<std::string> between(const std::vector<std::string>& record, double since, double until) {
    std::vector<std::string> out;
    for (const std::string& l : record) {
        const double t = testing_support::TimeOf(l);
        if (t < since - 1e-3 || t >= until - 1e-3) continue;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.2f", t - since);
        out.push_back(stamp + l.substr(l.find(' ')));
    }
    return out;
}

TEST_P(Rerun, TheRunAfterStopPlaysTheFirstOverAgain) {
    const Case& c = GetParam();
    const float go2 = c.stop + 1.0f, stop2 = go2 + (c.stop - c.go);
    std::ostringstream script;
    script << "at " << c.go << " click GoStop\nat " << c.stop << " click GoStop\nat " << go2 << " click GoStop\nat "
           << stop2 << " click GoStop\n";
    PlayWithScript(c.level, script.str());
    Until(stop2 + 0.5f);
    // Each Go and Stop as the game flow tells the space (43, 59).
    std::vector<double> gos, stops;
    for (const std::string& l : Matching({"flow: send @space @43"})) gos.push_back(testing_support::TimeOf(l));
    for (const std::string& l : Matching({"flow: send @space @59"})) stops.push_back(testing_support::TimeOf(l));
    ASSERT_EQ(gos.size(), 2u);
    ASSERT_EQ(stops.size(), 2u);
    const std::vector<std::string> record = RunRecord();
    const std::vector<std::string> first = between(record, gos[0], stops[0]);
    ASSERT_FALSE(first.empty()) << "the first run does something";
    EXPECT_EQ(between(record, gos[1], stops[1]), first);
}

INSTANTIATE_TEST_SUITE_P(Play, Rerun, ::testing::ValuesIn(kCases), [](const auto& i) { return std::string(i.param.name); });

}  // namespace
