// The stop tile announces the goal once per run, however many crew members reach it in one
// update: played through the host, Go from the panel, and the reward menu's instant replay
// (a Stop and a Go) for the second run.
#include <ostream>
#include <string>
#include <vector>

#include "Play.h"

namespace {

struct GoalRun {
    const char* name;
    const char* level;
    const char* script;
    // Sphere hits in the first two updates that have any: both crew members together, or
    // one update apart.
    std::vector<int> firstHits;
};

const GoalRun kRuns[] = {
    {"SideBySide", "play_goal_pair.lvl", "play_goal_pair.script", {2, 2}},
    {"OneUpdateApart", "play_goal_trail.lvl", "play_goal_trail.script", {1, 2}},
};

void PrintTo(const GoalRun& r, std::ostream* os) { *os << r.name; }

class GoalOncePerRun : public testing_support::PlayTest, public ::testing::WithParamInterface<GoalRun> {};

std::string unstamped(const std::string& line) { return line.substr(line.find(' ') + 1); }

TEST_P(GoalOncePerRun, OneGoalInTheRunAndOneAfterStopAndGo) {
    const GoalRun& run = GetParam();
    Play(run.level, run.script);
    Until(24.0f);

    // The crew members walk into the tile's sphere as the level means them to.
    std::vector<std::string> hitTimes;
    std::vector<int> hits;
    for (const std::string& l : Matching({"send goal1 @39"})) {
        const std::string t = l.substr(0, l.find(' '));
        if (hitTimes.empty() || hitTimes.back() != t) hitTimes.push_back(t), hits.push_back(0);
        ++hits.back();
    }
    ASSERT_GE(hits.size(), 2u);
    EXPECT_EQ(std::vector<int>(hits.begin(), hits.begin() + 2), run.firstHits);

    // Every 90 of the game, between the runs' Go and Stop.
    std::vector<std::string> got;
    for (const std::string& l : Lines([](const std::string& l) {
             return l.find(": send ") != std::string::npos &&
                    (l.ends_with(" @90") || l.ends_with("@space @43") || l.ends_with("@space @59"));
         }))
        got.push_back(unstamped(l));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "flow: send @space @43",
                       "goal1: send * @90",
                       "flow: send @space @59",
                       "flow: send @space @43",
                       "goal1: send * @90",
                   }));
    // Each crew member took the goal once per run.
    for (const char* crew : {"left", "right"}) {
        SCOPED_TRACE(crew);
        EXPECT_EQ(Lines([&](const std::string& l) {
                      return l.find(std::string(crew) + ": fire MainState>MainState @90") != std::string::npos;
                  }).size(),
                  2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Play, GoalOncePerRun, ::testing::ValuesIn(kRuns),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
