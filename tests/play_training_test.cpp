// The trainings played as a person plays them, through the host with every real plug-in: a
// boot level loads the training's space, the input script clicks units, the unit menu's
// buttons, the scene and the panel. Nothing is sent by the test: every training notice comes
// from the game flow reacting to the player's clicks and keys.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "Play.h"
#include "stagecore/KxSpace.h"

namespace {

struct Training {
    int number;
    int lastStep;      // the hand-off step (2 to 4) or the closing narration after the goal (1)
    float seconds;     // played until then
    std::vector<int> notices;  // the training notices the player's play gives, in order
};

void PrintTo(const Training& t, std::ostream* os) { *os << "training " << t.number; }

std::string stepName(int training, int step) {
    char name[32];
    std::snprintf(name, sizeof name, "Training%dStep%02d", training, step);
    return name;
}

class Trainings : public testing_support::PlayTest, public testing::WithParamInterface<Training> {};

// Every step from the first to the hand-off is entered, in order, and the notices that moved
// it on came from the game flow's own handling of the player's clicks.
TEST_P(Trainings, RunFromTheirFirstStepToTheirHandOff) {
    const Training& t = GetParam();
    const std::string n = std::to_string(t.number);
    Play("play_training" + n + ".lvl", "play_training" + n + ".script");
    Until(t.seconds);
    float previous = 0.0f;
    for (int step = 1; step <= t.lastStep; ++step) {
        const std::string enter = "flow: enter " + stepName(t.number, step);
        const float at = FirstTime({enter.c_str()});
        if (at < 0.0f && step < t.lastStep && step + 1 <= t.lastStep) {
            // A narration skipped by a connection made while it played is the only gap.
            const std::string next = "flow: enter " + stepName(t.number, step + 1);
            EXPECT_GE(FirstTime({next.c_str()}), 0.0f) << stepName(t.number, step) << " and the next never came";
            continue;
        }
        EXPECT_GE(at, previous) << stepName(t.number, step) << " in order";
        if (at >= 0.0f) previous = at;
    }
    float noticeAt = 0.0f;
    for (int code : t.notices) {
        const std::string sent = code == 90 ? "send * @90" : "flow: send flow @" + std::to_string(code);
        const std::vector<std::string> lines = Matching({sent.c_str()});
        ASSERT_FALSE(lines.empty()) << code << " was never sent";
        float at = -1.0f;
        for (const std::string& l : lines)
            if (std::stof(l) >= noticeAt) {
                at = std::stof(l);
                break;
            }
        EXPECT_GE(at, noticeAt) << code << " after the notice before it";
        noticeAt = at;
    }
}

// Trainings 2 to 4 hand off with a reload request, training 1 through the goal sequence; the
// next load ends the training and, with no adventure slot in use, it is the headquarters with
// its main menu.
TEST_P(Trainings, HandOffToTheNextSpaceAndEnd) {
    const Training& t = GetParam();
    const std::string n = std::to_string(t.number);
    Play("play_training" + n + ".lvl", "play_training" + n + ".script");
    Until(t.seconds);
    const std::string handOff = "flow: enter " + stepName(t.number, t.lastStep);
    const float handOffAt = FirstTime({handOff.c_str()});
    ASSERT_GE(handOffAt, 0.0f);
    const float reloadAt = t.number == 1 ? handOffAt : FirstTime({"flow: send flow @50105"});
    const float abortAt = FirstTime({"flow: send flow @60029"});
    EXPECT_GE(reloadAt, handOffAt);
    EXPECT_GE(abortAt, reloadAt);
    bool idleAfter = false;
    for (const std::string& l : Matching({"flow: enter TrainingIdleState"})) idleAfter |= std::stof(l) >= abortAt;
    EXPECT_TRUE(idleAfter) << "the next load ended the training";
    ASSERT_TRUE(Space());
    EXPECT_TRUE(Space()->IsOption("HQ")) << "the headquarters loaded";
    bool menuAfter = false;
    for (const std::string& l : Matching({"flow: enter MainMenuState"})) menuAfter |= std::stof(l) >= abortAt;
    EXPECT_TRUE(menuAfter) << "the main menu over the headquarters";
}

// Training 1: 60001 the guide clicked, 60002 and 60003 the menu opened and left, 60004 and
// 60005 the camera buttons, 60006 and 60007 the pivot and zoom tools, 60008 to 60011 the edge
// scrolls, 60012 Go, 60013 a crew button, 60014 and 60015 the cameras, 60016 Stop, 60017 the
// tile placed, 60018 its unit menu, 60019 its turns, 60020 Info, 60021 the menu closed, 90
// the goal. Trainings 2 to 4: 60018 unit menu, 6002x the connection point, 60026 a first end (the rope's through point too), 60027 the connection made,
// 60012 Go, 60016 Stop.
INSTANTIATE_TEST_SUITE_P(Play, Trainings,
                         testing::Values(Training{1, 55, 56.0f, {60001, 60002, 60003, 60004, 60004, 60005, 60006, 60007, 60007, 60008, 60009, 60010, 60011, 60012, 60013, 60014, 60015, 60016, 60017, 60018, 60019, 60019, 60020, 60018, 60021, 60012, 90}},
                                         Training{2, 21, 20.0f, {60018, 60024, 60026, 60027, 60012, 60016}},
                                         Training{3, 21, 20.0f, {60018, 60023, 60026, 60027, 60012, 60016}},
                                         Training{4, 22, 22.0f, {60018, 60025, 60026, 60026, 60027, 60012, 60016}}),
                         [](const testing::TestParamInfo<Training>& i) {
                             return "Training" + std::to_string(i.param.number);
                         });

}  // namespace
