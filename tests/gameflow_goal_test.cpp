// The goal sequence, with the game flow's code linked in: after a crew member reached the
// goal the flow holds, lets the villain rant when the space asks for it, shows the reward
// camera and then chooses what follows; each time can come from the level or the
// installation.
#include "GameFlowScene.h"

#include "flow/Music.h"
#include "flow/Voice.h"
#include "interface/PanelButtons.h"
#include "ni/NiA3dSound.h"
#include "stagecore/KxIcam.h"

using namespace gameflow_test_support;

namespace {

class GoalSequence : public GameFlowScene {
protected:
    // A space of that name with the given option lines, loaded and running.
    void runIn(const char* name, const std::string& options) {
        start();
        level(name, "space MainSpace\n" + options + "actor TESTENV floor -\nend\n");
        loadFirst(name);
        ASSERT_STREQ(flowState(), "PlayIdleState");
        go();
        ASSERT_TRUE(puzzleRunning);
    }
    void goal() {
        KxEventManager::SendEvent(flow_, new KxEvent(90));
        KxEventManager::Drain();
    }
    void station(const char* attribute) {
        KxCameraBase base;
        base.position = NiPoint3(0, -500, 200);
        if (attribute) base.attributes.emplace_back(attribute, "");
        KxDirector::instance()->cameraBases.push_back(base);
    }
    float clock() const { return KxDirector::instance()->clock; }
    // Steps until the phase changes; answers the time it took.
    float untilPhaseAfter(int phase, float limit = 30.0f) {
        const float from = clock();
        while (record().goalPhase == phase && std::strcmp(flowState(), "GoalState") == 0 && clock() - from < limit) step();
        return clock() - from;
    }
};

TEST_F(GoalSequence, TheGoalHoldsShowsTheRewardCameraAndOpensTheRewardMenu) {
    runIn("gf_goal", "");
    goal();
    ASSERT_STREQ(flowState(), "GoalState");
    EXPECT_TRUE(sequenceActive);
    EXPECT_FALSE(panelButtonsShown);
    EXPECT_EQ(currentMusicSource(), musicSlotSource(1)) << "the reward music";
    EXPECT_EQ(record().goalCamIndex, -1);

    // A second goal in the sequence counts for nothing.
    goal();
    EXPECT_STREQ(flowState(), "GoalState");
    EXPECT_EQ(record().goalPhase, 1);

    EXPECT_NEAR(untilPhaseAfter(1), 5.0f, 0.05f) << "the hold";
    step();
    EXPECT_EQ(record().goalPhase, 4);
    EXPECT_EQ(KxIcam::maneuver, KxIcam::REWARD_CAM) << "no reward station: the camera's own manoeuvre";
    EXPECT_TRUE(KxDirector::instance()->smartCamFollow);
    EXPECT_NEAR(untilPhaseAfter(4), 3.0f, 0.05f) << "the reward camera";
    EXPECT_FALSE(KxDirector::instance()->smartCamFollow);
    step();
    EXPECT_STREQ(flowState(), "RewardMenuState");
}

TEST_F(GoalSequence, TheTimesComeFromTheLevelThenTheInstallation) {
    struct Case {
        const char* options;
        const char* configured;  // ConfigState GoalAnimTime, or null
        float hold, reward;
    };
    const Case cases[] = {
        {"", nullptr, 5.0f, 3.0f},
        {"option GoalAnimTime 0.5\n", nullptr, 0.5f, 3.0f},
        {"option GoalAnimTime 0.5\noption RewardAnimTime 1.25\n", "2", 0.5f, 1.25f},
        {"", "2", 2.0f, 3.0f},
        {"option GoalAnimTime 1.5s\n", nullptr, 1.5f, 3.0f},  // read as far as it is a number
        {"option GoalAnimTime soon\n", "2", 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TearDown();
        SetUp();
        if (c.configured) KxInfo::Set(ConfigState, "GoalAnimTime", std::strtof(c.configured, nullptr));
        runIn("gf_goal", c.options);
        goal();
        EXPECT_FLOAT_EQ(record().goalAnimTime, c.hold);
        EXPECT_FLOAT_EQ(record().rewardAnimTime, c.reward);
        EXPECT_NEAR(untilPhaseAfter(1), std::max(c.hold, 1.0f / 30.0f), 0.05f);
    }
}

TEST_F(GoalSequence, TheVillainRantsFromHisStationWhenTheSpaceAsksForIt) {
    std::ofstream(dir_ / "Lang.txt") << "file GF_RANTmurk2 audio/voice/Taunt\n";
    std::string error;
    ASSERT_TRUE(Localize::Load((dir_ / "Lang.txt").string(), error)) << error;
    runIn("gf_rant", "option MurkRant\noption GoalAnimTime 1\n");
    station(nullptr);
    station("REWARD_CAM");
    station("MURK_CAM");
    goal();
    EXPECT_EQ(record().goalCamIndex, 2);
    untilPhaseAfter(1);
    EXPECT_EQ(record().goalPhase, 2);
    EXPECT_FALSE(KxDirector::instance()->smartCamFollow);
    EXPECT_EQ(currentCameraBase, 2) << "the villain's station";
    EXPECT_NEAR(untilPhaseAfter(2), 2.0f, 0.05f) << "the line follows the camera";
    ASSERT_TRUE(currentVoiceSource());
    EXPECT_STREQ(currentVoiceSource()->GetName(), "audio/voice/Taunt");
    // The reward camera waits for the line (2 s long) and then takes its own station.
    EXPECT_NEAR(untilPhaseAfter(3), 2.0f, 0.1f);
    EXPECT_EQ(KxIcam::DefaultCam, "REWARD_CAM");
    EXPECT_TRUE(KxDirector::instance()->smartCamFollow);
}

TEST_F(GoalSequence, WithoutAVillainsStationTheRantIsSkipped) {
    runIn("gf_rant", "option MurkRant\noption GoalAnimTime 1\n");
    station(nullptr);
    goal();
    EXPECT_EQ(record().goalCamIndex, -1);
    untilPhaseAfter(1);
    EXPECT_EQ(record().goalPhase, 3);
    EXPECT_FALSE(currentVoiceSource());
}

TEST_F(GoalSequence, TheLastMissionEndsTheSequenceWithoutTheRewardCamera) {
    runIn("gf_last", "option EndGame\noption GoalAnimTime 1\n");
    goal();
    untilPhaseAfter(1);
    const int maneuver = KxIcam::maneuver;
    step();
    EXPECT_EQ(KxIcam::maneuver, maneuver);
    // No adventure slot and no auto-play: the reward menu, not the villain's outro.
    EXPECT_STREQ(flowState(), "RewardMenuState");
}

}  // namespace
