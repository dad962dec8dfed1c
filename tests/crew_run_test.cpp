// The crew member on foot through the game host: running, the wall turn, the hop, the
// ladder, the lever, being carried, the rest with its idle choices, the victory, and a run
// to a stop tile. Each scenario is a level (and its script) in data/levels, run update by
// update; what other actors that are not built yet send is injected at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CrewMachine.h"
#include "CrewScene.h"
#include "Harness.h"
#include "TraceText.h"
#include "host/Game.h"
#include "ni/NiProperty.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUpdate.h"
#include "statecore/Statecore.h"

using testing_support::PluginDir;
using testing_support::TraceText;

namespace {

using namespace crew_test_support;

class CrewScene : public CrewSceneBase {
protected:
    CrewScene() : CrewSceneBase({"r4411.so", "W7208.so"}) {}
};

// A plate that notes every step on it: who sent it, the point, the scene object.
class StepListener : public KxBehavior {
public:
    struct Step {
        std::string from;
        NiPoint3 point;
        std::string object;  // empty: none
        double time;
    };
    explicit StepListener(std::vector<Step>& steps, const CrewScene* scene) : steps_(steps), scene_(scene) {
        setName("step_listener");
    }
    void processEvent(KxEvent* e) override {
        const auto* hit = KxEventCast<KxHitEvent>(e);
        if (!hit || e->GetCode() != kx::EV_STEP_ON) return;
        steps_.push_back({hit->GetActor() ? hit->GetActor()->GetInstanceName() : "",
                          hit->GetPoint(), hit->GetObject() ? hit->GetObject()->GetName() : "", scene_->now()});
    }

private:
    std::vector<Step>& steps_;
    const CrewScene* scene_;
};

bool nearly(const NiPoint3& a, const NiPoint3& b, float tolerance) { return (a - b).Length() <= tolerance; }

// ---------------------------------------------------------------- running and the wall turn

// On Go the runner crosses the floor (and a plate on it), runs up the ramp to the ramp's wall
// (level geometry), turns and runs back across the floor to the block (an actor), turns, and
// runs to and fro; the second bump of the block stops the camera following it.
TEST_F(CrewScene, RunsUpARampTurnsAtItsWallAndRunsToAndFroBetweenTwoWalls) {
    load("crew_run");
    std::vector<StepListener::Step> steps;
    {
        NiPointer<KxActor> plate = new KxUnit("PLATE", "plate");  // "P...": a unit run over
        plate->SetTranslate({0, 40, 0});
        NiNode* top = new NiNode("top");
        top->SetTranslate({0, 0, 1});
        NiCollisionVolume v;
        v.type = NiCollisionVolume::BOX;
        v.halfExtents = {30, 20, 1};
        top->SetCollisionVolume(v);
        plate->AttachChild(top);
        plate->AddBehavior(new StepListener(steps, this));
        space()->InsertActor(plate);
    }
    KxActor* runner = actor("runner");
    // Where the ground lies under a point: the floor, or the ramp where it rises above it.
    const auto groundAt = [](float y) { return std::max(0.0f, -std::tan(0.2618f) * y); };
    float worstOffGround = 0.0f;
    at = [&](double t) {
        if (t < 0.6 || state("runner") != "RunningState") return;
        const NiPoint3 p = runner->GetWorldTranslate();
        if (std::fabs(p.y - 40.0f) < 25.0f) return;  // on the plate
        worstOffGround = std::max(worstOffGround, std::fabs(p.z - groundAt(p.y)));
    };
    runUntil(21.1);
    EXPECT_TRACE(life(), {
                  "0.00 runner: enter MainState",
                  "0.00 runner: enter RestState",
                  "0.00 runner: skill at_rest start 0",
                  "0.10 runner: camera priority 0",
                  "0.50 runner: camera action 30 type 1 for 0.00 s",
                  "0.50 runner: exit RestState",
                  "0.50 runner: skill at_rest stop 0",
                  "0.50 runner: enter RunningState",
                  "0.50 runner: skill running start 18",
                  "0.50 runner: camera action 30 type 1 for 0.00 s",
                  "3.67 runner: exit RunningState",
                  "3.67 runner: skill running stop 18",
                  "3.67 runner: enter MainChoice",
                  "3.67 runner: enter WallTurnState",
                  "3.67 runner: skill wallturn start 20",
                  "3.77 runner: camera priority 0",
                  "3.97 runner: skill wallturn end 20",
                  "3.97 runner: skill wallstep start 20",
                  "4.27 runner: skill wallstep end 20",
                  "4.27 runner: exit WallTurnState",
                  "4.27 runner: enter MainChoice",
                  "4.27 runner: enter RunningState",
                  "4.27 runner: skill running start 18",
                  "4.27 runner: camera action 30 type 1 for 0.00 s",
                  "9.27 runner: exit RunningState",
                  "9.27 runner: skill running stop 18",
                  "9.27 runner: enter MainChoice",
                  "9.27 runner: enter WallTurnState",
                  "9.27 runner: skill wallturn start 20",
                  "9.37 runner: camera priority 0",
                  "9.57 runner: skill wallturn end 20",
                  "9.57 runner: skill wallstep start 20",
                  "9.87 runner: skill wallstep end 20",
                  "9.87 runner: exit WallTurnState",
                  "9.87 runner: enter MainChoice",
                  "9.87 runner: enter RunningState",
                  "9.87 runner: skill running start 18",
                  "9.87 runner: camera action 30 type 1 for 0.00 s",
                  "14.83 runner: exit RunningState",
                  "14.83 runner: skill running stop 18",
                  "14.83 runner: enter MainChoice",
                  "14.83 runner: enter WallTurnState",
                  "14.83 runner: skill wallturn start 20",
                  "14.93 runner: camera priority 0",
                  "15.13 runner: skill wallturn end 20",
                  "15.13 runner: skill wallstep start 20",
                  "15.43 runner: skill wallstep end 20",
                  "15.43 runner: exit WallTurnState",
                  "15.43 runner: enter MainChoice",
                  "15.43 runner: enter RunningState",
                  "15.43 runner: skill running start 18",
                  "15.43 runner: camera action 30 type 1 for 0.00 s",
                  "20.43 runner: camera priority 0",
                  "20.43 runner: exit RunningState",
                  "20.43 runner: skill running stop 18",
                  "20.43 runner: enter MainChoice",
                  "20.43 runner: enter WallTurnState",
                  "20.43 runner: skill wallturn start 20",
                  "20.53 runner: camera priority 0",
                  "20.73 runner: skill wallturn end 20",
                  "20.73 runner: skill wallstep start 20",
                  "21.03 runner: skill wallstep end 20",
                  "21.03 runner: exit WallTurnState",
                  "21.03 runner: enter MainChoice",
                  "21.03 runner: enter RunningState",
                  "21.03 runner: skill running start 18",
              });
    EXPECT_LT(worstOffGround, 2.0f);
    EXPECT_FALSE(record("runner")->cameraFollow);

    // The first leg (Go at 0.50 to the ramp's wall at 3.67): a step on every poll, and one
    // more on every timer.
    std::map<std::string, int> stepsAt, timersAt;
    for (const std::string& l : lines([](const std::string& l) { return contains(l, "@64") || contains(l, "@56"); })) {
        const std::string stamp = l.substr(0, l.find(' '));
        const double t = std::strtod(stamp.c_str(), nullptr);
        if (t <= 0.5 || t > 3.67 + 1e-3) continue;
        if (contains(l, "runner: send ") && contains(l, "@64")) ++stepsAt[stamp];
        if (contains(l, "send * @56")) ++timersAt[stamp];
    }
    EXPECT_EQ(stepsAt.size(), 95u);  // every update from 0.53 to 3.67
    EXPECT_EQ(timersAt.size(), 31u);
    for (const auto& [stamp, count] : stepsAt) EXPECT_EQ(count, 1 + timersAt[stamp]) << stamp;

    // What the plate was told, on each of its four passes over it: on a poll the point on
    // its top under the feet and no scene object; on a timer the way down from above the hips
    // to its top, with its node.
    ASSERT_FALSE(steps.empty());
    int polls = 0, timers = 0;
    for (const StepListener::Step& step : steps) {
        EXPECT_EQ(step.from, "runner");
        if (step.object.empty()) {
            ++polls;
            EXPECT_TRUE(std::fabs(step.point.x) < 1e-3f && std::fabs(step.point.z - 2.0f) < 1e-3f &&
                        std::fabs(step.point.y - 40.0f) <= 20.0f)
                << step.time;
        } else {
            ++timers;
            EXPECT_EQ(step.object, "top");
            EXPECT_TRUE(std::fabs(step.point.x) < 1e-3f && std::fabs(step.point.y) < 1e-3f && step.point.z >= -35.001f &&
                        step.point.z <= -32.999f)
                << step.time;
        }
    }
    EXPECT_EQ(polls, 4 * 20);
    EXPECT_EQ(timers, 4 * 7);
}

// ---------------------------------------------------------------- the hop and the direction tile

// On the step: the hopper runs off the free edge, hops ("hop_a", then "hop_b" in the air),
// lands on the floor below and runs on, until a direction tile turns it; the turner runs
// toward the edge that the beam closes at hip height, turns back there without touching the
// beam, and hops off the free edge in its turn.
TEST_F(CrewScene, HopsOffAFreeEdgeTurnsBackAtAClosedOneAndFollowsADirectionTile) {
    load("crew_step");
    KxActor* hopper = actor("hopper");
    KxActor* turner = actor("turner");
    // A direction tile on the floor below, turned a quarter to the left: it sends its turn
    // once the hopper has passed its centre, with the way back to the point level with it.
    KxActor* tile = unit("W7179", "tile", {-40, -200, 0}, NI_PI * 0.5f);
    float turnedAt = 0.0f, hopFrom = 0.0f;
    NiPoint3 afterTurn;
    at = [&](double t) {
        if (std::fabs(t - 4.6) < 1e-3) {
            const NiPoint3 past = hopper->GetWorldTranslate() - tile->GetWorldTranslate();
            send(hopper, new KxHitEvent(tile, NiPoint3(0, past.y, 0), nullptr, kx::EV_TURN));
            afterTurn = hopper->GetWorldTranslate();
        }
        if (!turnedAt && state("turner") == "WallTurnState") turnedAt = turner->GetWorldTranslate().y;
        if (!hopFrom && state("hopper") == "HopState") hopFrom = hopper->GetWorldTranslate().y;
    };
    runUntil(5.6);
    EXPECT_TRACE(lines([](const std::string& l) { return lifeLine(l) && contains(l, "hopper: "); }), {
                  "0.00 hopper: enter MainState",
                  "0.00 hopper: enter RestState",
                  "0.00 hopper: skill at_rest start 0",
                  "0.10 hopper: camera priority 0",
                  "0.50 hopper: camera action 30 type 1 for 0.00 s",
                  "0.50 hopper: exit RestState",
                  "0.50 hopper: skill at_rest stop 0",
                  "0.50 hopper: enter RunningState",
                  "0.50 hopper: skill running start 18",
                  "0.50 hopper: camera action 30 type 1 for 0.00 s",
                  "1.90 hopper: exit RunningState",
                  "1.90 hopper: skill running stop 18",
                  "1.90 hopper: enter MainChoice",
                  "1.90 hopper: enter HopState",
                  "1.90 hopper: skill hop_a start 4",
                  "2.30 hopper: skill hop_a end 4",
                  "2.30 hopper: exit HopState",
                  "2.30 hopper: enter FallingState",
                  "2.30 hopper: skill hop_b start 4",
                  "2.30 hopper: camera action 30 type 1 for 0.00 s",
                  "2.60 hopper: skill hop_b end 4",
                  "2.60 hopper: skill falling start 0",
                  "3.33 hopper: exit FallingState",
                  "3.33 hopper: skill falling stop 0",
                  "3.33 hopper: enter MainChoice",
                  "3.33 hopper: enter LandingGoodState",
                  "3.33 hopper: skill landing_good start 4",
                  "3.73 hopper: skill landing_good end 4",
                  "3.73 hopper: exit LandingGoodState",
                  "3.73 hopper: enter MainChoice",
                  "3.73 hopper: enter RunningState",
                  "3.73 hopper: skill running start 18",
                  "3.73 hopper: camera action 30 type 1 for 0.00 s",
              });
    EXPECT_TRACE(lines([](const std::string& l) { return lifeLine(l) && contains(l, "turner: "); }), {
                  "0.00 turner: enter MainState",
                  "0.00 turner: enter RestState",
                  "0.00 turner: skill at_rest start 0",
                  "0.10 turner: camera priority 0",
                  "0.50 turner: camera action 30 type 1 for 0.00 s",
                  "0.50 turner: exit RestState",
                  "0.50 turner: skill at_rest stop 0",
                  "0.50 turner: enter RunningState",
                  "0.50 turner: skill running start 18",
                  "0.50 turner: camera action 30 type 1 for 0.00 s",
                  "2.00 turner: exit RunningState",
                  "2.00 turner: skill running stop 18",
                  "2.00 turner: enter MainChoice",
                  "2.00 turner: enter WallTurnState",
                  "2.00 turner: skill wallturn start 20",
                  "2.10 turner: camera priority 0",
                  "2.30 turner: skill wallturn end 20",
                  "2.30 turner: skill wallstep start 20",
                  "2.60 turner: skill wallstep end 20",
                  "2.60 turner: exit WallTurnState",
                  "2.60 turner: enter MainChoice",
                  "2.60 turner: enter RunningState",
                  "2.60 turner: skill running start 18",
                  "2.60 turner: camera action 30 type 1 for 0.00 s",
                  "5.30 turner: exit RunningState",
                  "5.30 turner: skill running stop 18",
                  "5.30 turner: enter MainChoice",
                  "5.30 turner: enter HopState",
                  "5.30 turner: skill hop_a start 4",
              });
    // It hopped 16 before the edge, where the far probe first found no ground.
    EXPECT_FLOAT_EQ(hopFrom, -84.0f);
    // The turner turned where the near probe met the beam, before its trunk could touch it
    // (the beam begins at 102, 6 above the trunk's centre: the trunk would reach it from 95.3
    // on). Nothing touched it until the turn began (then only the step's top, under its prick).
    EXPECT_FLOAT_EQ(turnedAt, 90.0f);
    Lines touches;
    for (const std::string& l : lines([](const std::string& l) { return contains(l, "send turner @5"); }))
        if (contains(l, "@53") || std::strtod(l.c_str(), nullptr) <= 2.0) touches.push_back(l);
    EXPECT_TRACE(touches, {});
    // The tile set the hopper level with its centre and gave it the tile's rotation; it ran on
    // along the tile's facing, the world's -X.
    EXPECT_TRUE(nearly(afterTurn, NiPoint3(-40, -200, 0), 1e-3f)) << afterTurn.x << " " << afterTurn.y;
    const NiPoint3 facing = hopper->GetWorldRotate() * -NiPoint3::UNIT_Y;
    EXPECT_TRUE(nearly(facing, tile->GetWorldRotate() * -NiPoint3::UNIT_Y, 1e-5f));
    EXPECT_TRUE(nearly(facing, -NiPoint3::UNIT_X, 1e-5f));
    EXPECT_TRUE(nearly(hopper->GetWorldTranslate(), NiPoint3(-100, -200, 0), 1e-2f));  // a second at 60
    EXPECT_EQ(record("hopper")->turnSenders, crew::ActorList{tile});
}

// ---------------------------------------------------------------- the ladder, the lever, the carrier

// The climber takes a ladder (100 high, as the villain's) at its foot and climbs up over its
// top; the descender takes another at its top and climbs down to the far side's foot: each
// climb carries the crew member 100 up or down and 20 on, and the run goes on from there. The
// puller takes the lever's handle, is set on the ground at it, pulls twice and activates the
// lever between the pulls, then rests at it. The carried one is carried for 1.5 s and set
// down at the carrier's node, facing along it.
TEST_F(CrewScene, ClimbsALadderUpAndAnotherDownPullsALeverAndIsCarried) {
    load("crew_works");
    const NiPoint3 foot(0, 0, 0), top(0, 0, 100);  // a ladder is 100 high
    KxActor* ladder1 = unit("mk0040", "ladder1", {-60, -100, 0}, 0.0f, {{"ladder_dummy1", foot}, {"ladder_dummy2", top}});
    KxActor* ladder2 = unit("mk0040", "ladder2", {60, 100, 0}, 0.0f, {{"ladder_dummy1", foot}, {"ladder_dummy2", top}});
    KxActor* lever = unit("LEVER", "lever", {0, -60, 50}, 0.0f, {{"handle", {0, 0, 25}}});
    KxActor* carrier = unit("CARRIER", "carrier", {-60, -300, 0}, NI_PI, {{"seat", {0, 0, 0}}});
    std::map<std::string, NiPoint3> taken;  // where each was when the piece took it over
    const auto hit = [&](const char* who, int code, KxActor* from, const NiPoint3& point, const char* node) {
        send(actor(who), new KxHitEvent(from, point, from->GetObjectByName(node), code));
        taken[who] = actor(who)->GetWorldTranslate();
    };
    at = [&](double t) {
        if (std::fabs(t - 1.0) < 1e-3) {
            hit("puller", kx::EV_LEVER, lever, NiPoint3::ZERO, "handle");
            hit("carried", kx::EV_CARRY, carrier, NiPoint3(1.5f, 0, 0), "seat");
        }
        if (std::fabs(t - 1.5) < 1e-3) hit("descender", kx::EV_CLIMB_LADDER, ladder2, NiPoint3::UNIT_X, "ladder_dummy2");
        if (std::fabs(t - 1.9) < 1e-3) hit("climber", kx::EV_CLIMB_LADDER, ladder1, NiPoint3::UNIT_X, "ladder_dummy1");
    };
    runUntil(6.0);
    const auto lifeOf = [&](const char* who) {
        const std::string prefix = std::string(who) + ": ";
        return lines([&](const std::string& l) { return lifeLine(l) && contains(l, prefix.c_str()); });
    };
    EXPECT_TRACE(lifeOf("climber"), {
                  "0.00 climber: enter MainState",
                  "0.00 climber: enter RestState",
                  "0.00 climber: skill at_rest start 0",
                  "0.10 climber: camera priority 0",
                  "0.50 climber: camera action 30 type 1 for 0.00 s",
                  "0.50 climber: exit RestState",
                  "0.50 climber: skill at_rest stop 0",
                  "0.50 climber: enter RunningState",
                  "0.50 climber: skill running start 18",
                  "0.50 climber: camera action 30 type 1 for 0.00 s",
                  "1.90 climber: exit RunningState",
                  "1.90 climber: skill running stop 18",
                  "1.90 climber: enter LadderState",
                  "1.90 climber: enter LadderEntry",
                  "1.90 climber: enter LadderChoice",
                  "1.90 climber: enter LadderUpState",
                  "1.90 climber: skill ladder_up start 22",
                  "3.93 climber: skill ladder_up end 22",
                  "3.93 climber: exit LadderUpState",
                  "3.93 climber: exit LadderState",
                  "3.93 climber: enter LadderExit",
                  "3.93 climber: enter RunningState",
                  "3.93 climber: skill running start 18",
                  "3.93 climber: camera action 30 type 1 for 0.00 s",
                  // over the ladder's top, 50 above the step's: it hops down onto the step
                  "4.00 climber: exit RunningState",
                  "4.00 climber: skill running stop 18",
                  "4.00 climber: enter MainChoice",
                  "4.00 climber: enter HopState",
                  "4.00 climber: skill hop_a start 4",
                  "4.40 climber: skill hop_a end 4",
                  "4.40 climber: exit HopState",
                  "4.40 climber: enter FallingState",
                  "4.40 climber: skill hop_b start 4",
                  "4.40 climber: camera action 30 type 1 for 0.00 s",
                  "4.70 climber: skill hop_b end 4",
                  "4.70 climber: skill falling start 0",
                  "5.43 climber: exit FallingState",
                  "5.43 climber: skill falling stop 0",
                  "5.43 climber: enter MainChoice",
                  "5.43 climber: enter LandingGoodState",
                  "5.43 climber: skill landing_good start 4",
                  "5.83 climber: skill landing_good end 4",
                  "5.83 climber: exit LandingGoodState",
                  "5.83 climber: enter MainChoice",
                  "5.83 climber: enter RunningState",
                  "5.83 climber: skill running start 18",
                  "5.83 climber: camera action 30 type 1 for 0.00 s",
              });
    EXPECT_TRACE(lifeOf("descender"), {
                  "0.00 descender: enter MainState",
                  "0.00 descender: enter RestState",
                  "0.00 descender: skill at_rest start 0",
                  "0.10 descender: camera priority 0",
                  "0.50 descender: camera action 30 type 1 for 0.00 s",
                  "0.50 descender: exit RestState",
                  "0.50 descender: skill at_rest stop 0",
                  "0.50 descender: enter RunningState",
                  "0.50 descender: skill running start 18",
                  "0.50 descender: camera action 30 type 1 for 0.00 s",
                  "1.50 descender: exit RunningState",
                  "1.50 descender: skill running stop 18",
                  "1.50 descender: enter LadderState",
                  "1.50 descender: enter LadderEntry",
                  "1.50 descender: enter LadderChoice",
                  "1.50 descender: enter LadderDownState",
                  "1.50 descender: skill ladder_down start 22",
                  "3.53 descender: skill ladder_down end 22",
                  "3.53 descender: exit LadderDownState",
                  "3.53 descender: exit LadderState",
                  "3.53 descender: enter LadderExit",
                  "3.53 descender: enter RunningState",
                  "3.53 descender: skill running start 18",
                  "3.53 descender: camera action 30 type 1 for 0.00 s",
              });
    EXPECT_TRACE(lifeOf("puller"), {
                  "0.00 puller: enter MainState",
                  "0.00 puller: enter RestState",
                  "0.00 puller: skill at_rest start 0",
                  "0.10 puller: camera priority 0",
                  "0.50 puller: camera action 30 type 1 for 0.00 s",
                  "0.50 puller: exit RestState",
                  "0.50 puller: skill at_rest stop 0",
                  "0.50 puller: enter RunningState",
                  "0.50 puller: skill running start 18",
                  "0.50 puller: camera action 30 type 1 for 0.00 s",
                  "1.00 puller: exit RunningState",
                  "1.00 puller: skill running stop 18",
                  "1.00 puller: enter LeverPullState",
                  "1.00 puller: skill lever_pulla start 4",
                  "1.80 puller: skill lever_pulla end 4",
                  "1.80 puller: skill lever_pullb start 4",
                  "1.80 puller: send lever @38",
                  "2.60 puller: skill lever_pullb end 4",
                  "2.60 puller: skill at_rest start 0",
                  "2.60 puller: camera priority 0",
              });
    EXPECT_TRACE(lifeOf("carried"), {
                  "0.00 carried: enter MainState",
                  "0.00 carried: enter RestState",
                  "0.00 carried: skill at_rest start 0",
                  "0.10 carried: camera priority 0",
                  "0.50 carried: camera action 30 type 1 for 0.00 s",
                  "0.50 carried: exit RestState",
                  "0.50 carried: skill at_rest stop 0",
                  "0.50 carried: enter RunningState",
                  "0.50 carried: skill running start 18",
                  "0.50 carried: camera action 30 type 1 for 0.00 s",
                  "1.00 carried: exit RunningState",
                  "1.00 carried: skill running stop 18",
                  "1.00 carried: enter CarriedState",
                  "2.53 carried: exit CarriedState",
                  "2.53 carried: enter RunningState",
                  "2.53 carried: skill running start 18",
                  "2.53 carried: camera action 30 type 1 for 0.00 s",
              });
    // Each climb put the crew member's feet on the node it took hold of; the ladder's
    // collisions count again since it left.
    EXPECT_TRUE(nearly(taken["climber"], NiPoint3(-60, -100, 0), 1e-3f));
    EXPECT_TRUE(nearly(taken["descender"], NiPoint3(60, 100, 100), 1e-3f));
    EXPECT_FALSE(actor("climber")->IsIgnoringCollWith(ladder1));
    // Over the top the climber hopped down onto the step and ran on there; the descender
    // came down onto the floor beyond the step and ran on below.
    EXPECT_EQ(actor("climber")->GetWorldTranslate().z, 50.0f);
    EXPECT_EQ(actor("descender")->GetWorldTranslate().z, 0.0f);
    // The lever holds the puller, set on the ground under the handle; it was activated once.
    EXPECT_EQ(actor("puller")->attachedTo, lever);
    EXPECT_TRUE(nearly(actor("puller")->GetWorldTranslate(), NiPoint3(0, -60, 50), 1e-3f));
    EXPECT_EQ(state("puller"), "LeverPullState");
    // Set down at the seat 1.5 s after it was taken, it ran on along the seat's +Y (the
    // world's -Y) for 3.47 s.
    EXPECT_TRUE(nearly(actor("carried")->GetWorldTranslate(), NiPoint3(-60, -300 - 60 * 3.5f, 0), 2.5f));
    EXPECT_TRUE(nearly(actor("carried")->GetWorldRotate() * -NiPoint3::UNIT_Y, -NiPoint3::UNIT_Y, 1e-5f));
}

// ---------------------------------------------------------------- the rest and the victory

int faceOf(KxActor* a, const char* node) {
    NiAVObject* o = a->GetObjectByName(node);
    NiProperty* p = o ? o->GetProperty(NiTextureProperty::ms_iType) : nullptr;
    return p ? static_cast<NiTextureProperty*>(p)->currentFrame : -1;
}

// Before Go the two rest: after ten seconds and then after random pauses each fidgets or
// listens to its earphone, and the other listens along. The generator is reseeded from the
// space's whole seconds on every entry into the rest (0 here), so every run draws the same.
// After someone else's goal (90) the next timer takes both to the victory; its face shows
// from the second poll.
TEST_F(CrewScene, RestsWithTheSameIdleChoicesOnEveryRunAndCelebratesAfterTheGoal) {
    Lines runs[2];
    for (Lines& run : runs) {
        if (&run != runs) {
            TearDown();
            SetUp();
        }
        load("crew_rest");
        runUntil(60.2);
        run = life();
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_TRACE(runs[0], {
                  "0.00 left: enter MainState",
                  "0.00 left: enter RestState",
                  "0.00 left: skill at_rest start 0",
                  "0.00 right: enter MainState",
                  "0.00 right: enter RestState",
                  "0.00 right: skill at_rest start 0",
                  "0.10 left: camera priority 0",
                  "0.10 right: camera priority 0",
                  "10.00 left: skill at_rest stop 0",
                  "10.00 left: skill fidget_d start 4",
                  "10.00 right: skill at_rest stop 0",
                  "10.00 right: skill listening_to_earphone start 4",
                  "10.00 right: send * @92",
                  "10.00 left: skill fidget_d stop 4",
                  "10.00 left: send left @19",  // the stopped fidget ends
                  "10.00 left: skill listening_to_earphone start 4",
                  "14.00 left: skill listening_to_earphone end 4",
                  "14.00 right: skill listening_to_earphone end 4",
                  "14.00 left: skill at_rest start 0",
                  "14.00 right: skill at_rest start 0",
                  "19.13 right: skill at_rest stop 0",
                  "19.13 right: skill fidget_b start 4",
                  "21.13 right: skill fidget_b end 4",
                  "21.13 right: skill at_rest start 0",
                  "21.23 left: skill at_rest stop 0",
                  "21.23 left: skill fidget_b start 4",
                  "23.23 left: skill fidget_b end 4",
                  "23.23 left: skill at_rest start 0",
                  "26.83 left: skill at_rest stop 0",
                  "26.83 left: skill fidget_b start 4",
                  "27.53 right: skill at_rest stop 0",
                  "27.53 right: skill listening_to_earphone start 4",
                  "27.53 right: send * @92",
                  "27.53 left: skill fidget_b stop 4",
                  "27.53 left: send left @19",
                  "27.53 left: skill listening_to_earphone start 4",
                  "31.53 left: skill listening_to_earphone end 4",
                  "31.53 right: skill listening_to_earphone end 4",
                  "31.53 left: skill at_rest start 0",
                  "31.53 right: skill at_rest start 0",
                  "37.00 right: skill at_rest stop 0",
                  "37.00 right: skill fidget_b start 4",
                  "39.00 right: skill fidget_b end 4",
                  "39.00 right: skill at_rest start 0",
                  "40.83 right: skill at_rest stop 0",
                  "40.83 right: skill fidget_a start 4",
                  "41.27 left: skill at_rest stop 0",
                  "41.27 left: skill fidget_b start 4",
                  "42.83 right: skill fidget_a end 4",
                  "42.83 right: skill at_rest start 0",
                  "43.27 left: skill fidget_b end 4",
                  "43.27 left: skill at_rest start 0",
                  "55.67 right: skill at_rest stop 0",
                  "55.67 right: skill fidget_b start 4",
                  "56.50 left: skill at_rest stop 0",
                  "56.50 left: skill listening_to_earphone start 4",
                  "56.50 left: send * @92",
                  "56.50 right: skill fidget_b stop 4",
                  "56.50 right: send right @19",
                  "56.50 right: skill listening_to_earphone start 4",
                  "60.10 left: exit RestState",
                  "60.10 left: skill listening_to_earphone stop 4",
                  "60.10 left: enter SolvedState",
                  "60.10 left: skill at_rest start 0",
                  "60.10 left: camera zoom R4411",
                  "60.10 right: exit RestState",
                  "60.10 right: skill listening_to_earphone stop 4",
                  "60.10 right: enter SolvedState",
                  "60.10 right: skill at_rest start 0",
                  "60.10 right: camera zoom R4411",
                  "60.13 left: skill at_rest stop 0",
                  "60.13 left: skill victory start 0",
                  "60.13 right: skill at_rest stop 0",
                  "60.13 right: skill victory start 0",
              });
    for (const char* who : {"left", "right"})
        for (const char* head : {"head_lod1", "head_lod2"}) EXPECT_EQ(faceOf(actor(who), head), 1) << who << head;
}

// In the credits no one fidgets or starts the earphone; a crew member still listens along
// when someone else does.
TEST_F(CrewScene, InTheCreditsTheRestHasNoIdleChoicesButListensAlong) {
    load("crew_rest", false);
    space()->SetOption("Credits", "1");
    at = [&](double t) {
        if (std::fabs(t - 30.0) < 1e-3) send(nullptr, new KxEvent(kx::EV_LISTEN));
    };
    runUntil(35.0);
    EXPECT_TRACE(life(), {
                  "0.00 left: enter MainState",
                  "0.00 left: enter RestState",
                  "0.00 left: skill at_rest start 0",
                  "0.00 right: enter MainState",
                  "0.00 right: enter RestState",
                  "0.00 right: skill at_rest start 0",
                  "0.10 left: camera priority 0",
                  "0.10 right: camera priority 0",
                  "30.00 left: skill at_rest stop 0",
                  "30.00 left: skill listening_to_earphone start 4",
                  "30.00 right: skill at_rest stop 0",
                  "30.00 right: skill listening_to_earphone start 4",
                  "34.03 left: skill listening_to_earphone end 4",
                  "34.03 right: skill listening_to_earphone end 4",
                  "34.03 left: skill at_rest start 0",
                  "34.03 right: skill at_rest start 0",
              });
}

// ---------------------------------------------------------------- to the goal

// From its start on the step the runner runs off the edge with a hop, lands and runs across
// the floor into the stop tile's sphere: the tile announces the goal, and at the next timer
// the runner celebrates.
TEST_F(CrewScene, RunsFromItsStartToTheStopTileWhichAnnouncesTheGoal) {
    load("crew_goal");
    runUntil(7.0);
    EXPECT_TRACE(life(), {
                  "0.00 goal: enter MainState",
                  "0.00 goal: enter WatchState",
                  "0.00 runner: enter MainState",
                  "0.00 runner: enter RestState",
                  "0.00 runner: skill at_rest start 0",
                  "0.10 runner: camera priority 0",
                  "0.50 runner: camera action 30 type 1 for 0.00 s",
                  "0.50 runner: exit RestState",
                  "0.50 runner: skill at_rest stop 0",
                  "0.50 runner: enter RunningState",
                  "0.50 runner: skill running start 18",
                  "0.50 runner: camera action 30 type 1 for 0.00 s",
                  "2.80 runner: exit RunningState",
                  "2.80 runner: skill running stop 18",
                  "2.80 runner: enter MainChoice",
                  "2.80 runner: enter HopState",
                  "2.80 runner: skill hop_a start 4",
                  "3.20 runner: skill hop_a end 4",
                  "3.20 runner: exit HopState",
                  "3.20 runner: enter FallingState",
                  "3.20 runner: skill hop_b start 4",
                  "3.20 runner: camera action 30 type 1 for 0.00 s",
                  "3.50 runner: skill hop_b end 4",
                  "3.50 runner: skill falling start 0",
                  "4.23 runner: exit FallingState",
                  "4.23 runner: skill falling stop 0",
                  "4.23 runner: enter MainChoice",
                  "4.23 runner: enter LandingGoodState",
                  "4.23 runner: skill landing_good start 4",
                  "4.63 runner: skill landing_good end 4",
                  "4.63 runner: exit LandingGoodState",
                  "4.63 runner: enter MainChoice",
                  "4.63 runner: enter RunningState",
                  "4.63 runner: skill running start 18",
                  "4.63 runner: camera action 30 type 1 for 0.00 s",
                  "6.00 goal: send * @90",
                  "6.10 runner: exit RunningState",
                  "6.10 runner: skill running stop 18",
                  "6.10 runner: enter MainChoice",
                  "6.10 runner: enter SolvedState",
                  "6.10 runner: skill at_rest start 0",
                  "6.10 runner: camera zoom R4411",
                  "6.13 runner: skill at_rest stop 0",
                  "6.13 runner: skill victory start 0",
              });
    // On the tile, within its sphere (radius 20, plus the trunk's 9 at 18 up).
    const NiPoint3 d = actor("runner")->GetWorldTranslate() - actor("goal")->GetWorldTranslate();
    EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y), 22.7f);
    EXPECT_EQ(state("runner"), "SolvedState");
}

}  // namespace
