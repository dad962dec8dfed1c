// Played: a crew member runs, on Go from the panel, into the pieces that take it over (a door
// panel's lever, a slide, a carrier); the platform raises their events (40, 66, 86) from the
// touch, and the crew member's life goes on from there; Stop puts it back where it stood.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Play.h"
#include "ni/NiNode.h"
#include "stagecore/KxActor.h"

namespace {

using Trace = std::vector<std::string>;

bool has(const std::string& l, const char* part) { return l.find(part) != std::string::npos; }
double timeOf(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

class PlayCrewPieces : public testing_support::PlayTest {
protected:
    // The states the actor went through and the skills it played, in order, from the time on.
    Trace lifeOf(const char* who, double from) const {
        const std::string prefix = std::string(who) + ": ";
        Trace out;
        for (const std::string& l : Lines([&](const std::string& l) {
                 return has(l, prefix.c_str()) && (has(l, ": enter ") || has(l, ": skill "));
             }))
            if (timeOf(l) >= from - 1e-6) out.push_back(l);
        return out;
    }
    // The first line holding part, or empty.
    std::string first(const Trace& lines, const char* part) const {
        for (const std::string& l : lines)
            if (has(l, part)) return l;
        return {};
    }
};

void expectNear(const NiPoint3& got, const NiPoint3& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// The puller runs along +Y into the door panel: the touch hands it the panel's lever (40); it
// is taken to the grip, pulls twice, and its pull activates the panel, whose key goes on and
// whose target, the door tagged "gate", unlocks and opens. It then rests at the grip, set
// down on the floor.
TEST_F(PlayCrewPieces, ARunnerPullsTheDoorPanelsLeverAndThePanelOpensTheDoor) {
    Play("play_lever.lvl", "play_lever.script");
    Until(9.0f);
    const Trace levers = Matching({"send puller @40"});
    ASSERT_EQ(levers.size(), 1u);
    const double pulled = timeOf(levers[0]);
    EXPECT_GT(pulled, 3.0);  // after Go, when it reached the panel
    EXPECT_EQ(Matching({"send panel @53"}), Trace{}) << "the lever takes the place of the touch";
    const Trace life = lifeOf("puller", pulled);
    char stamp[16];
    const auto at = [&](double t, const char* rest) {
        std::snprintf(stamp, sizeof stamp, "%.2f ", t);
        return stamp + std::string(rest);
    };
    EXPECT_EQ(life, (Trace{
                        at(pulled, "puller: skill running stop 18"),
                        at(pulled, "puller: enter LeverPullState"),
                        at(pulled, "puller: skill lever_pulla start 4"),
                        at(pulled + 0.8, "puller: skill lever_pulla end 4"),
                        at(pulled + 0.8, "puller: skill lever_pullb start 4"),
                        at(pulled + 1.6, "puller: skill lever_pullb end 4"),
                        at(pulled + 1.6, "puller: skill at_rest start 0"),
                    }));
    // The pull reaches the panel once, and the panel's activation the door.
    const Trace activations = Matching({"puller: send panel @38"});
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(timeOf(activations[0]), timeOf(at(pulled + 0.8, "")));
    EXPECT_EQ(Matching({"panel: skill key1_on start"}).size(), 1u);
    EXPECT_EQ(Matching({"panel: send door @38"}).size(), 1u);
    EXPECT_EQ(Matching({"door: skill opening start"}).size(), 1u);

    KxActor* puller = Actor("puller");
    KxActor* panel = Actor("panel");
    ASSERT_TRUE(puller && panel);
    EXPECT_EQ(puller->attachedTo, panel);
    NiAVObject* grip = panel->GetObjectByName("grip");
    ASSERT_TRUE(grip);
    EXPECT_EQ(puller->GetParent(), grip);
    // At the grip (2 above the floor: the panel stands on a mat), set down onto the floor.
    const NiPoint3 onFloor(grip->GetWorldTranslate().x, grip->GetWorldTranslate().y, 0.0f);
    EXPECT_NEAR(grip->GetWorldTranslate().z, 2.0f, 1e-4f);
    expectNear(puller->GetWorldTranslate(), onFloor, 1e-3f, "at the grip, on the floor");
    expectNear(puller->GetWorldRotate() * -NiPoint3::UNIT_Y, NiPoint3::UNIT_Y, 1e-4f, "facing the panel");
}

// The slider runs along -Y on the ledge toward the slide at its edge: running into the slide's
// gate along the chute hands it the slide (66, the chute's way down); it is set at the chute's
// top and slides down it, drops off its low end onto the floor, lands well and runs on.
TEST_F(PlayCrewPieces, ARunnerSlidesDownTheSlideDropsOffItsEndAndRunsOn) {
    Play("play_slide.lvl", "play_slide.script");
    Until(2.9f);
    const std::vector<testing_support::Stood> stood = Standing({"slider", "slide"});
    Until(3.0f);
    KxActor* slider = Actor("slider");
    KxActor* slide = Actor("slide");
    ASSERT_TRUE(slider && slide);
    // Step by step until the slide has carried it down: where it hangs is the chute's.
    NiAVObject* chute = slide->GetObjectByName("chute");
    ASSERT_TRUE(chute);
    NiPoint3 top, low;
    bool hung = false;
    for (float t = 3.0f; t < 9.0f; t += 1.0f / 30.0f) {
        Until(t);
        if (slider->attachedTo == slide) {
            if (!hung) top = slider->GetWorldTranslate();
            hung = true;
            EXPECT_EQ(slider->GetParent(), chute);
            low = slider->GetWorldTranslate();
        }
    }
    ASSERT_TRUE(hung);
    // Set at the chute's top, carried down the chute (40 degrees down along -Y) 2 an update
    // for the second of "sliding": 60, of which the last update's 2 as it lets go.
    const NiPoint3 down(0.0f, -std::cos(0.6981317f), -std::sin(0.6981317f));
    expectNear(top, chute->GetWorldTranslate(), 1e-3f, "at the chute's top");
    expectNear(low, chute->GetWorldTranslate() + down * 58.0f, 1e-3f, "at the chute's end");
    const Trace slides = Matching({"send slider @66"});
    ASSERT_EQ(slides.size(), 1u);
    const double began = timeOf(slides[0]);
    EXPECT_GT(began, 3.0);
    const Trace life = lifeOf("slider", began);
    const Trace wanted = {
        "slider: enter SlidingState", "slider: skill sliding start 22", "slider: skill sliding end 22",
        "slider: enter FallingState", "slider: skill off slide fall start 4", "slider: enter LandingGoodState",
        "slider: enter RunningState",
    };
    std::size_t next = 0;
    for (const std::string& l : life)
        if (next < wanted.size() && has(l, wanted[next].c_str())) ++next;
    EXPECT_EQ(next, wanted.size()) << "its life after the slide began:\n" << testing::PrintToString(life);
    EXPECT_NEAR(timeOf(first(life, "sliding end")) - timeOf(first(life, "sliding start")), 1.0, 0.02);
    EXPECT_EQ(slider->attachedTo, nullptr);
    EXPECT_FALSE(slider->IsIgnoringCollWith(slide));
    // Running on along -Y on the floor, beyond the chute's end.
    EXPECT_NEAR(slider->GetWorldTranslate().z, 0.0f, 1.0f);
    EXPECT_LT(slider->GetWorldTranslate().y, -150.0f);
    expectNear(slider->GetWorldRotate() * -NiPoint3::UNIT_Y, -NiPoint3::UNIT_Y, 1e-3f, "running on along -Y");
    // Stop at 9.5 s puts everything back where and on what it stood before Go.
    Until(10.0f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 9.5f, 0.05f) << "Stop";
    ExpectPutBack(stood);
}

// The carried one runs along -Y into the carrier's booth: the touch hands it the carrier (86,
// 1.5 s, the drop node); it stays where it is for 1.5 s, is put at the drop node beyond the
// booth facing along the node's +Y (the world's -Y) and runs on.
TEST_F(PlayCrewPieces, ARunnerIsCarriedThenPutAtTheDropNodeAndRunsOn) {
    Play("play_carry.lvl", "play_carry.script");
    Until(2.9f);
    const std::vector<testing_support::Stood> stood = Standing({"carried", "carrier"});
    KxActor* carried = nullptr;
    NiPoint3 heldAt, putAt, putFacing;
    bool held = false, put = false;
    for (float t = 0.0f; t < 7.5f; t += 1.0f / 30.0f) {
        Until(t);
        if (!carried) carried = Actor("carried");
        if (!carried) continue;
        const bool inCarry = !Matching({"carried: enter CarriedState"}).empty() &&
                             Matching({"carried: enter RunningState"}).size() < 2;
        if (inCarry && !held) heldAt = carried->GetWorldTranslate(), held = true;
        if (inCarry) expectNear(carried->GetWorldTranslate(), heldAt, 1e-4f, "held where it stood");
        if (!put && Matching({"carried: enter RunningState"}).size() == 2) {
            putAt = carried->GetWorldTranslate();
            putFacing = carried->GetWorldRotate() * -NiPoint3::UNIT_Y;
            put = true;
        }
    }
    ASSERT_TRUE(held && put);
    const Trace carries = Matching({"send carried @86"});
    ASSERT_EQ(carries.size(), 1u);
    const double began = timeOf(carries[0]);
    const Trace life = lifeOf("carried", began);
    ASSERT_GE(life.size(), 4u) << testing::PrintToString(life);
    EXPECT_TRUE(has(life[0], "carried: skill running stop 18"));
    EXPECT_TRUE(has(life[1], "carried: enter CarriedState"));
    EXPECT_TRUE(has(life[2], "carried: enter RunningState"));
    // 1.5 s of frame time, the first poll past it.
    EXPECT_NEAR(timeOf(life[2]) - began, 1.5 + 1.0 / 30.0, 0.02);
    KxActor* carrier = Actor("carrier");
    ASSERT_TRUE(carrier);
    NiAVObject* drop = carrier->GetObjectByName("drop");
    ASSERT_TRUE(drop);
    // Put there, then one update's run (2.0) along the drop node's +Y, the world's -Y.
    expectNear(putAt, drop->GetWorldTranslate() - NiPoint3::UNIT_Y * 2.0f, 1e-3f, "put at the drop node");
    expectNear(putFacing, -NiPoint3::UNIT_Y, 1e-5f, "facing along the drop node's +Y");
    EXPECT_GT(heldAt.y, 20.0f) << "held in front of the booth";
    expectNear(carried->GetWorldRotate() * -NiPoint3::UNIT_Y, -NiPoint3::UNIT_Y, 1e-3f, "running on");
    EXPECT_LT(carried->GetWorldTranslate().y, drop->GetWorldTranslate().y - 20.0f);
    EXPECT_NEAR(carried->GetWorldTranslate().z, 0.0f, 1e-3f);
    // Stop at 8.0 s puts everything back where and on what it stood before Go.
    Until(8.5f);
    EXPECT_NEAR(FirstTime({"flow: send @space @59"}), 8.0f, 0.05f) << "Stop";
    ExpectPutBack(stood);
}

}  // namespace
