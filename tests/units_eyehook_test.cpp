// The eyehook (w7074) through its real plug-in and the game host: its pose and role at
// set-up, the rope it remembers and the relay to it; and with the real rope, the through
// point that is told when the rope comes and goes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "UnitScene.h"
#include "gadgetcore/KxConnLogic.h"

namespace {

using namespace unit_test_support;

// Eyehooks lacking a node, and one whose eye starts turned.
const std::vector<ExtraModel> kModels = {
    {"W7074NOROTATE", "class unit\nbehaviour eyehook\nnode RopeConn1 - at 0 0 20 rotate 0 0 1 0.5\n"},
    {"W7074NOEYE", "class unit\nbehaviour eyehook\nnode RotateX - at 0 0 10\n"},
    {"W7074TURNEDEYE", "class unit\nbehaviour eyehook\nnode RotateX - at 0 0 10\nnode RopeConn1 RotateX at 0 0 20 rotate 0 0 1 0.5\n"},
};

// The eyehook between two test units that end a real rope; rope9 and rope8 are plain
// stand-ins whose goodbyes and hellos the tests send.
std::string level(const char* hookType = "W7074") {
    return std::string("space Hooks\n") + "actor " + hookType + " hook1\n  at 50 30 0\nend\n" +
           "actor TESTUNIT a1 -\n  attr RopeSource s RopeConn1\nend\n"
           "actor TESTUNIT z1 -\n  at 100 0 0\n  attr RopeSink s RopeConn1\nend\n"
           "actor TESTUNIT rope9 -\nend\n"
           "actor TESTUNIT rope8 -\nend\n"
           "actor W7120 cutter0\n  at 0 200 0\nend\n";
}
const char* const kRope = "actor CN6903 rope1\n  attr Act s a1-RopeConn1,hook1-RopeConn1,z1-RopeConn1\nend\n";

class Eyehooks : public UnitScene {
protected:
    Eyehooks() : UnitScene("w7074.so", kModels, {"cn6903.so"}) {}
    void SetUp() override {
        UnitScene::SetUp();
        KxConnLogic::ClearForcedInvalid();
    }
    void TearDown() override {
        UnitScene::TearDown();
        KxConnLogic::ClearForcedInvalid();
    }
    void toHook(KxEvent* e) { send(actor("hook1"), e); }
    // The hook's sends after one event, as "receiver @code".
    std::vector<std::string> sendsAfter(KxEvent* e) {
        const auto trace = newTrace();
        toHook(e);
        std::vector<std::string> out;
        for (const std::string& l : linesOf(trace->Take(), "hook1"))
            if (l.rfind("send ", 0) == 0) out.push_back(l.substr(5));
        return out;
    }
    std::vector<std::string> relayAll() {
        std::vector<std::string> out;
        for (int code : {kx::EV_ROTATED, kx::EV_PLACED, kx::EV_MOVED})
            for (const std::string& s : sendsAfter(new KxEvent(code))) out.push_back(s);
        return out;
    }
};

bool sameRotation(const NiMatrix3& a, const NiMatrix3& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a.GetEntry(r, c) - b.GetEntry(r, c)) > 1e-6f) return false;
    return true;
}

}  // namespace

template <class Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// ================================================================ set-up

struct SetUpCase {
    const char* name;
    const char* type;
    bool arm, eye;
};
const SetUpCase kSetUpCases[] = {
    {"LeansItsArmAndStraightensItsEye", "W7074TURNEDEYE", true, true},
    {"TheProjectsModel", "W7074", true, true},
    {"WithoutAnArmOnlyTheEyeIsSet", "W7074NOROTATE", false, true},
    {"WithoutAnEyeOnlyTheArmIsSet", "W7074NOEYE", true, false},
};
class EyehookSetUp : public Eyehooks, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(EyehookSetUp, TakesItsRestingPoseAndDeclaresTheThroughRoleAnyway) {
    const SetUpCase& c = GetParam();
    const auto trace = newTrace();
    load(level(c.type));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "hook1"),
                      {"attr RopeThrough=RopeConn1", "send hook1 @25", "enter MainState"});
    KxActor* hook = actor("hook1");
    if (c.arm) {
        EXPECT_TRUE(sameRotation(hook->GetObjectByName("RotateX")->GetRotate(), NiMatrix3(3, 0.662f)));
    }
    if (c.eye) {
        NiAVObject* eye = hook->GetObjectByName("RopeConn1");
        EXPECT_TRUE(eye->GetRotate().IsIdentity());
        // The eye sits at the tip of the leaning arm, or where the model puts it.
        const NiPoint3 offset = c.arm ? NiPoint3(0, 20 * std::sin(0.662f), 10 + 20 * std::cos(0.662f)) : NiPoint3(0, 0, 20);
        EXPECT_TRUE(nearly(eye->GetWorldTranslate() - hook->GetWorldTranslate(), offset))
            << eye->GetWorldTranslate().y << " " << eye->GetWorldTranslate().z;
    }
}
INSTANTIATE_TEST_SUITE_P(Table, EyehookSetUp, ::testing::ValuesIn(kSetUpCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ================================================================ its rope

// Nothing to relay without a rope; with one each move goes to it under its relay code; any
// goodbye forgets it, a second hello replaces it.
TEST_F(Eyehooks, RelaysToTheRopeItHoldsUntilAnyRopeSaysGoodbye) {
    load(level());
    EXPECT_TRUE(relayAll().empty());
    toHook(new KxActorEvent(actor("rope9"), kx::EV_ROPE_ATTACHED));
    EXPECT_EQ(relayAll(), (std::vector<std::string>{"rope9 @84", "rope9 @83", "rope9 @82"}));
    toHook(new KxActorEvent(actor("rope8"), kx::EV_ROPE_ATTACHED));
    EXPECT_EQ(sendsAfter(new KxEvent(kx::EV_MOVED)), std::vector<std::string>{"rope8 @82"});
    toHook(new KxActorEvent(actor("rope9"), kx::EV_ROPE_DETACHED));
    EXPECT_TRUE(relayAll().empty());
}

// Reset, Go and removal are not the eyehook's: it keeps its pose and its rope.
TEST_F(Eyehooks, IgnoresRunEvents) {
    load(level());
    toHook(new KxActorEvent(actor("rope9"), kx::EV_ROPE_ATTACHED));
    actor("hook1")->GetObjectByName("RotateX")->SetRotate(NiMatrix3());
    const auto trace = newTrace();
    for (int code : {kx::EV_GO, kx::EV_RESET, kx::EV_SHUTDOWN}) toHook(new KxEvent(code));
    EXPECT_UNIT_TRACE(linesOf(trace->Take(), "hook1"), {});
    EXPECT_TRUE(actor("hook1")->GetObjectByName("RotateX")->GetRotate().IsIdentity());
    EXPECT_EQ(sendsAfter(new KxEvent(kx::EV_MOVED)), std::vector<std::string>{"rope9 @82"});
}

// ================================================================ with the real rope

// A rope through the eye tells the eyehook when it comes; a turn of the eyehook reaches the
// rope, which measures itself again where the eyehook now stands and shows itself taut; a
// cutter's blade across it tells the eyehook the rope is gone, after which its moves go
// nowhere.
TEST_F(Eyehooks, IsAThroughPointOfARealRope) {
    load(level() + kRope);
    ASSERT_EQ(state("rope1"), "AttachedState");
    place("hook1", NiPoint3(50, 40, 0));
    EXPECT_EQ(sendsAfter(new KxEvent(kx::EV_ROTATED)), std::vector<std::string>{"rope1 @84"});
    EXPECT_EQ(state("rope1"), "AttachedState");
    EXPECT_EQ(KxConnGeom::Of(actor("rope1"))->look, "taut");
    // A cutter's upright blade put across the first span: the next update cuts the rope.
    place("cutter0", NiPoint3(25, 17.5f, 0));
    steps(1);
    EXPECT_EQ(state("rope1"), "BrokenState");
    EXPECT_TRUE(relayAll().empty());
}

// Turned out of shape, the rope says goodbye to every unit it told, the eyehook too when it
// is neither of the rope's first two units; the eyehook's moves then go nowhere.
TEST_F(Eyehooks, ARopeTurnedOutOfShapeSaysGoodbyeToEveryEyehook) {
    load(level() + "actor W7074 hook2\n  at 25 30 0\nend\n" +
         "actor CN6903 rope1\n  attr Act s a1-RopeConn1,hook2-RopeConn1,hook1-RopeConn1,z1-RopeConn1\nend\n");
    ASSERT_EQ(state("rope1"), "AttachedState");
    KxConnLogic::ForceConnectionInvalid(actor("rope1"), true);
    send(actor("hook2"), new KxEvent(kx::EV_ROTATED));
    EXPECT_EQ(state("rope1"), "BrokenState");
    steps(1);
    EXPECT_EQ(actor("rope1"), nullptr);
    EXPECT_TRUE(relayAll().empty());
}
