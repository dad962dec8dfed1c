// The nudgy (w7057) through its real plug-in and the game host: set-up, seat, the presses of
// its plunger, the roll (settling on its tyres, the ahead probe, the collision test), the
// explosion and blast, Reset and removal with injected events; and a run with the real crew
// member riding it while another pushes its plunger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CrewScene.h"
#include "NudgyRecord.h"
#include "UnitScene.h"
#include "gadgetcore/KxCompoundLogic.h"

namespace {
using namespace unit_test_support;
using Record = nudgy::NudgyRecord;

constexpr const char* kSeatTypes = "R4403,R4404,R4405,R4406,R4407,R4408,R4411,R4412,R4413,R4414,R4415,R4416,R4420";
// The project's model: the plunger sits at (0, 20, 14) and points along +Y; the cart faces -Y.
const NiPoint3 kPlunger(0, 20, 14);

const char* const kNudgyNodes =
    "node \"Translation node\" - at 0 0 12\n"
    "node body - at 0 0 16 box 10 18 6\n";
const char* const kNudgyTires =
    "node Tire1 - at -12 -14 9 sphere 9\nnode Tire2 - at 12 -14 9 sphere 9\n"
    "node Tire3 - at -12 14 9 sphere 9\nnode Tire4 - at 12 14 9 sphere 9\n";
const char* const kNudgySkills =
    "skill neutral 0.5\nskill plunger_in 0.3\nskill plunger_out 0.3\nskill rolling 1.0 loop speed 15\n"
    "skill \"light on\" 0.5\nskill exploding 0.8\nskill explodingb 1.0\n";
std::string nudgyModel(const std::string& nodes) { return "class unit\nbehaviour nudgy\n" + nodes + kNudgySkills; }

// Pads under the four tyres and under the ahead probe, each 8 wide with its top at 0, over
// nothing; pad1 may hang under a group node.
std::string pads(const char* pad1Name, const char* group = nullptr) {
    std::string s = "class env\nnode ahead - at 0 -50 -5 box 20 20 5\n";
    if (group) s += std::string("node \"") + group + "\" - at 0 0 0\n";
    s += std::string("node \"") + pad1Name + "\" " + (group ? std::string("\"") + group + "\"" : "-") +
         " at -12 -14 -5 box 4 4 5\n";
    return s + "node pad2 - at 12 -14 -5 box 4 4 5\nnode pad3 - at -12 14 -5 box 4 4 5\nnode pad4 - at 12 14 -5 box 4 4 5\n";
}

const std::vector<ExtraModel>& models() {
    static const std::string noSeat = nudgyModel(std::string(kNudgyNodes) + kNudgyTires +
                                                 "node Plunger1 - at 0 20 14 box 3 4 3 0 2 0\n");
    static const std::string noPlunger = nudgyModel(std::string(kNudgyNodes) + kNudgyTires +
                                                    "node place_tilt_here - at 0 0 22\n");
    static const std::string bare = nudgyModel("node body - at 0 0 16 box 10 18 6\n"
                                               "node Plunger1 - at 0 20 14 box 3 4 3 0 2 0\n"
                                               "node place_tilt_here - at 0 0 22\n");
    // A skid under tyre 1 that reaches lower than the tyres' ground.
    static const std::string skid = nudgyModel(std::string(kNudgyNodes) + kNudgyTires +
                                               "node Plunger1 - at 0 20 14 box 3 4 3 0 2 0\n"
                                               "node place_tilt_here - at 0 0 22\nnode skid Tire1 at 0 0 -7 box 2 2 1\n");
    static const std::string padsPlain = pads("pad1"), padsNonsolid = pads("nonsolid pad1"), padsD = pads("*Dpad1"),
                             padsMarkGroup = pads("pad1", "*Dgroup"), padsGroup = pads("pad1", "group");
    static const std::vector<ExtraModel> all = {
        {"FLOOR", "class env\nnode floor - at 0 0 -5 box 300 300 5\n"},
        // High ground for y >= 0; for y < 0 ground 17 lower on the left, 15 lower on the
        // right and nothing in the middle.
        {"STEPS", "class env\nnode high - at 0 150 -5 box 400 150 5\nnode low17 - at -200 -100 -22 box 100 100 5\n"
                  "node low15 - at 200 -100 -20 box 100 100 5\n"},
        {"PADS", padsPlain.c_str()},
        {"PADSNONSOLID", padsNonsolid.c_str()},
        {"PADSD", padsD.c_str()},
        {"PADSMARKGROUP", padsMarkGroup.c_str()},
        {"PADSGROUP", padsGroup.c_str()},
        {"BALL", "class unit\nnode body - at 0 0 0 sphere 5\n"},
        {"W7196", "class unit\nnode body - at 0 0 0 sphere 5\n"},
        {"W7057NOSEAT", noSeat.c_str()},
        {"W7057NOPLUNGER", noPlunger.c_str()},
        {"W7057BARE", bare.c_str()},
        {"W7057SKID", skid.c_str()},
    };
    return all;
}

// A nudgy at the origin of a floor, a crew-like actor behind it and one beside it, a prop
// and a ball.
const char* const kYard =
    "space MainSpace\n"
    "actor FLOOR floor -\nend\n"
    "actor W7057 nudgy1\nend\n"
    "actor R4490 crew1 -\n  at 0 100 0\nend\n"
    "actor R4490 crew2 -\n  at 100 -100 0\nend\n"
    "actor W7990 prop1 -\n  at -100 100 0\nend\n"
    "actor BALL ball1 -\n  at 0 100 50\nend\n";

std::string yardWith(const char* nudgyType) {
    std::string s = kYard;
    s.replace(s.find("W7057 nudgy1"), 12, std::string(nudgyType) + " nudgy1");
    return s;
}

bool has(const std::string& l, const std::string& part) { return l.find(part) != std::string::npos; }

class Nudgy : public UnitScene {
protected:
    Nudgy() : UnitScene("w7057.so", models()) {}
    void SetUp() override {
        UnitScene::SetUp();
        trace_ = newTrace();
    }
    void TearDown() override {
        trace_.reset();
        UnitScene::TearDown();
    }
    Record& rec() { return *record<Record>("nudgy1"); }
    NiAVObject* node(const char* name) { return actor("nudgy1")->GetObjectByName(name); }
    std::string seatList() {
        std::string v = "(missing)";
        actor("nudgy1")->GetAttribute(KxCompoundLogic::COMPOUND_NAME, v);
        return v;
    }
    // The nudgy's sends of one code, as "<receiver> @<code>", taken from the trace so far.
    Lines sent(int code) {
        Lines out;
        const std::string tail = " @" + std::to_string(code);
        for (const std::string& l : trace_->Lines())
            if (l.rfind("nudgy1: send ", 0) == 0 && l.size() > tail.size() &&
                l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
                out.push_back(l.substr(13));
        return out;
    }
    Lines skills() {
        Lines out;
        for (const std::string& l : trace_->Lines())
            if (l.rfind("nudgy1: skill ", 0) == 0) out.push_back(l.substr(14));
        return out;
    }
    void clearTrace() { trace_->Take(); }
    // What the drag does when it drops a crew member on the seat: it hangs there, the nudgy is told.
    void seat(const char* who) {
        KxActor* c = actor(who);
        c->SetTranslate(NiPoint3::ZERO);
        testing_support::PutOnSeat(actor("nudgy1"), c, static_cast<NiNode*>(node("place_tilt_here")));
    }
    void stepOnPlunger() {
        send(actor("nudgy1"), new KxHitEvent(actor("crew1"), NiPoint3(0, -1, -1), node("Plunger1"), kx::EV_STEP_ON));
    }
    // Go, a press, and the end of the plunger's move: the nudgy rolls, not yet moved.
    void startRolling() {
        everyone(kx::EV_GO);
        stepOnPlunger();
        ASSERT_EQ(state("nudgy1"), "NudgyPlungerInState");
        send(actor("nudgy1"), new KxActivityEvent(rec().plungerSkill.get()));
        ASSERT_EQ(state("nudgy1"), "NudgyRollingState");
    }
    void explodeByRider() {
        startRolling();
        send(actor("nudgy1"), new KxHitEvent(rec().rider, NiPoint3::ZERO, nullptr, kx::EV_EXPLODE));
        ASSERT_EQ(state("nudgy1"), "NudgyExplodingState");
    }
    void poll() { send(actor("nudgy1"), new KxEvent(kx::EV_TICK)); }
    void contact(int code, KxActor* who, const char* ownNode, const NiPoint3& point, const NiPoint3& normal) {
        send(actor("nudgy1"), new KxContactEvent(code, who, ownNode ? node(ownNode) : nullptr, point, normal));
    }
    std::unique_ptr<testing_support::TraceText> trace_;
};

// ================================================================ set-up

TEST_F(Nudgy, SetupOffersTheSeatToTheCrewAndWaits) {
    load(kYard);
    EXPECT_UNIT_TRACE(linesOf(trace_->Lines(), "nudgy1"),
                      {std::string("attr SeatTypes=") + kSeatTypes, "send nudgy1 @25", "enter MainState",
                       "enter NudgyNeutralState"});
    Record& r = rec();
    EXPECT_EQ(actor("nudgy1")->unitFlag, 1);
    EXPECT_EQ(r.translationNode, node("Translation node"));
    EXPECT_EQ(r.plungerNode, node("Plunger1"));
    EXPECT_EQ(r.seatNode, node("place_tilt_here"));
    ASSERT_NE(r.plungerSphere, nullptr);
    EXPECT_EQ(r.plungerSphere->GetNode(), node("Plunger1"));
    EXPECT_EQ(r.plungerSphere->radius, 20.0f);
    ASSERT_NE(r.tireNodes, nullptr);
    EXPECT_EQ((*r.tireNodes)[0], node("Tire1"));
    EXPECT_EQ((*r.tireNodes)[3], node("Tire4"));
    ASSERT_NE(r.groundPick, nullptr);
    EXPECT_EQ(r.groundPick->GetTarget(), nullptr);
    EXPECT_FALSE(r.running);
}

struct MissingNodeCase {
    const char* name;
    const char* type;
    bool shutdownSent;  // 23 to itself during the set-up
    bool boardEvent;    // 65 to a crew member put aboard
    bool presses;       // a step-on of its plunger starts it
};
class NudgyMissingNodes : public Nudgy, public ::testing::WithParamInterface<MissingNodeCase> {};

// Each missing node switches off only what needs it; without its translation node and tyres
// the nudgy rolls unsettled and looks ahead from its own origin.
TEST_P(NudgyMissingNodes, SwitchOffOnlyWhatNeedsThem) {
    const MissingNodeCase& c = GetParam();
    load(yardWith(c.type));
    EXPECT_EQ(sent(kx::EV_SHUTDOWN).size(), c.shutdownSent ? 1u : 0u);
    EXPECT_EQ(state("nudgy1"), "NudgyNeutralState");
    send(actor("nudgy1"), new KxActorEvent(actor("crew1"), kx::EV_COMPOUND_ATTACH));
    EXPECT_EQ(rec().rider, actor("crew1"));
    EXPECT_EQ(seatList(), "");
    EXPECT_EQ(take().size(), c.boardEvent ? 1u : 0u);
    EXPECT_EQ(actor("nudgy1")->IsIgnoringCollWith(actor("crew1")), c.boardEvent);
    everyone(kx::EV_GO);
    stepOnPlunger();
    contact(kx::EV_CONTACT, actor("ball1"), "body", kPlunger + NiPoint3(0, 5, 0), NiPoint3(0, -1, 0));
    EXPECT_EQ(state("nudgy1"), c.presses ? "NudgyPlungerInState" : "NudgyNeutralState");
    if (!c.presses) return;
    steps(15);  // the plunger's 0.3 s, then rolling 60 a second
    EXPECT_EQ(state("nudgy1"), "NudgyRollingState");
    EXPECT_LT(actor("nudgy1")->GetWorldTranslate().y, -10.0f);
}
INSTANTIATE_TEST_SUITE_P(Models, NudgyMissingNodes,
                         ::testing::Values(MissingNodeCase{"complete", "W7057", false, true, true},
                                           MissingNodeCase{"noSeat", "W7057NOSEAT", true, false, true},
                                           MissingNodeCase{"noPlunger", "W7057NOPLUNGER", false, true, false},
                                           MissingNodeCase{"noTranslationNodeNorTyres", "W7057BARE", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Nudgy, WithoutItsPlungerNoTestEverPasses) {
    load(yardWith("W7057NOPLUNGER"));
    EXPECT_EQ(rec().plungerSphere, nullptr);
    everyone(kx::EV_GO);
    place("crew1", kPlunger + NiPoint3(0, 8.5f, -14));
    sphereHit("nudgy1", "crew1");
    EXPECT_EQ(state("nudgy1"), "NudgyNeutralState");
    EXPECT_TRUE(sent(kx::EV_PUSH).empty());
}

// ================================================================ seat

TEST_F(Nudgy, ACrewMemberPutAboardIsToldTheSeatAndTheFacingAndTakingItOffFreesTheSeat) {
    load(kYard);
    place("nudgy1", NiPoint3::ZERO, 0.5f);
    seat("crew1");
    const std::vector<Caught> boarded = take();
    ASSERT_EQ(boarded.size(), 1u);
    EXPECT_EQ(boarded[0].code, kx::EV_BOARD);
    EXPECT_EQ(boarded[0].from, "nudgy1");
    EXPECT_EQ(boarded[0].object, "place_tilt_here");
    EXPECT_TRUE(nearly(boarded[0].point, NiMatrix3(5, 0.5f) * NiPoint3::UNIT_Y, 1e-5f));
    EXPECT_EQ(seatList(), "");
    EXPECT_EQ(rec().rider, actor("crew1"));
    EXPECT_TRUE(actor("nudgy1")->IsIgnoringCollWith(actor("crew1")));
    send(actor("nudgy1"), new KxActorEvent(actor("crew1"), kx::EV_COMPOUND_DETACH));
    EXPECT_UNIT_TRACE(sent(kx::EV_DISMOUNT), {"crew1 @79"});
    EXPECT_EQ(rec().rider, nullptr);
    EXPECT_EQ(seatList(), kSeatTypes);
    EXPECT_FALSE(actor("nudgy1")->IsIgnoringCollWith(actor("crew1")));
}

// Only the crew is taken aboard or off.
TEST_F(Nudgy, ThePropIsNeitherTakenAboardNorOff) {
    load(kYard);
    seat("crew1");
    send(actor("nudgy1"), new KxActorEvent(actor("prop1"), kx::EV_COMPOUND_ATTACH));
    send(actor("nudgy1"), new KxActorEvent(actor("prop1"), kx::EV_COMPOUND_DETACH));
    EXPECT_EQ(rec().rider, actor("crew1"));
    EXPECT_EQ(seatList(), "");
    EXPECT_TRUE(sent(kx::EV_DISMOUNT).empty());
}

// ================================================================ presses

// Through the sphere: a crew member on foot, standing still more than 8 out behind the
// plunger and facing along it, is pushed once and presses it.
struct SphereCase {
    const char* name;
    bool go;
    const char* who;
    float out;   // from the plunger along its axis
    float turn;  // of the crew member about Z
    NiPoint3 velocity;
    bool body;
    bool presses;
};
const SphereCase kSphereCases[] = {
    {"StillCrewFacingTheAxisPressesAndIsPushed", true, "crew1", 8.5f, 0, {}, false, true},
    {"FacingSixtyDegreesOff", true, "crew1", 8.5f, 1.0471976f, {}, false, false},
    {"FacingForty", true, "crew1", 8.5f, 0.7f, {}, false, true},
    {"EightOutIsTooClose", true, "crew1", 8.0f, 0, {}, false, false},
    {"JustUnderTheSpeedLimit", true, "crew1", 8.5f, 0, {0, -2.2f, 0}, false, true},
    {"JustOverTheSpeedLimit", true, "crew1", 8.5f, 0, {0, -2.3f, 0}, false, false},
    {"ACrewMemberWithABody", true, "crew1", 8.5f, 0, {}, true, false},
    {"APropIsNoCrew", true, "prop1", 8.5f, 0, {}, false, false},
    {"NoActor", true, nullptr, 8.5f, 0, {}, false, false},
    {"BeforeGo", false, "crew1", 8.5f, 0, {}, false, false},
};
class NudgySphere : public Nudgy, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(NudgySphere, PressesOnlyForAStillCrewMemberBehindAndFacingIt) {
    const SphereCase& c = GetParam();
    load(kYard);
    if (c.go) everyone(kx::EV_GO);
    if (c.who) {
        place(c.who, kPlunger + NiPoint3(0, c.out, -14), c.turn);
        actor(c.who)->worldVelocity = c.velocity;
        if (c.body) actor(c.who)->GetDynBody(true);
    }
    sphereHit("nudgy1", c.who);
    EXPECT_EQ(state("nudgy1"), c.presses ? "NudgyPlungerInState" : "NudgyNeutralState");
    EXPECT_EQ(sent(kx::EV_PUSH), c.presses ? Lines{"crew1 @87"} : Lines{});
    EXPECT_EQ(skills(), c.presses ? Lines{"plunger_in start 4"} : Lines{});
}
INSTANTIATE_TEST_SUITE_P(Cases, NudgySphere, ::testing::ValuesIn(kSphereCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Through a contact with the plunger: a body striking against its axis presses it (a crew
// member facing along it is pushed too); an actor without a body that is no crew never does.
struct ContactCase {
    const char* name;
    bool go;
    const char* who;
    bool body;
    NiPoint3 velocity;  // the body's impact velocity, or the node's velocity without a body
    const char* node;
    float out;  // of the contact point from the plunger along its axis
    float turn;
    bool presses, pushed;
};
const ContactCase kContactCases[] = {
    {"ABodyStrikingAgainstTheAxis", true, "ball1", true, {0, -100, 0}, "Plunger1", 3, 0, true, false},
    {"ABodyTwoOut", true, "ball1", true, {0, -100, 0}, "Plunger1", 2, 0, false, false},
    {"ABodyMovingAcross", true, "ball1", true, {100, -20, 0}, "Plunger1", 3, 0, false, false},
    {"ABodyAtRest", true, "ball1", true, {}, "Plunger1", 3, 0, false, false},
    {"ABodyOnAnotherNode", true, "ball1", true, {0, -100, 0}, "body", 3, 0, false, false},
    {"APropWithoutABody", true, "prop1", false, {0, -100, 0}, "Plunger1", 3, 0, false, false},
    {"ACrewMemberRunningIntoIt", true, "crew1", false, {0, -60, 0}, "Plunger1", 6, 0, true, true},
    {"ACrewMemberFallingOntoIt", true, "crew1", true, {0, -100, -80}, "Plunger1", 6, 0, true, true},
    {"ACrewMemberTurnedAway", true, "crew1", false, {0, -60, 0}, "Plunger1", 6, 1.5707963f, false, false},
    {"NoActor", true, nullptr, false, {}, "Plunger1", 3, 0, false, false},
    {"BeforeGo", false, "ball1", true, {0, -100, 0}, "Plunger1", 3, 0, false, false},
};
class NudgyContact : public Nudgy, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(NudgyContact, PressesForABodyStrikingItFromBehind) {
    const ContactCase& c = GetParam();
    load(kYard);
    if (c.go) everyone(kx::EV_GO);
    KxActor* who = c.who ? actor(c.who) : nullptr;
    if (who) {
        place(c.who, kPlunger + NiPoint3(0, c.out + 9, -14), c.turn);
        if (c.body) who->GetDynBody(true)->impactVelocity = c.velocity;
        else who->worldVelocity = c.velocity;
    }
    contact(kx::EV_CONTACT, who, c.node, kPlunger + NiPoint3(0, c.out, 0), NiPoint3(0, -1, 0));
    EXPECT_EQ(state("nudgy1"), c.presses ? "NudgyPlungerInState" : "NudgyNeutralState");
    EXPECT_EQ(sent(kx::EV_PUSH), c.pushed ? Lines{"crew1 @87"} : Lines{});
}
INSTANTIATE_TEST_SUITE_P(Cases, NudgyContact, ::testing::ValuesIn(kContactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stepping on the plunger presses it when the step comes down against its axis; the step-on
// the crew member sends to what lies under its feet names no node and never does.
struct StepOnCase {
    const char* name;
    bool go;
    const char* node;
    NiPoint3 point;
    bool presses;
};
const StepOnCase kStepOnCases[] = {
    {"DownOntoThePlunger", true, "Plunger1", {0, -1, -1}, true},
    {"AlongItsAxis", true, "Plunger1", {0, 1, -1}, false},
    {"AcrossItsAxis", true, "Plunger1", {0, 0, -1}, false},
    {"NoNodeAsTheCrewMemberSendsIt", true, nullptr, {0, -1, -1}, false},
    {"AnotherNode", true, "body", {0, -1, -1}, false},
    {"BeforeGo", false, "Plunger1", {0, -1, -1}, false},
};
class NudgyStepOn : public Nudgy, public ::testing::WithParamInterface<StepOnCase> {};

TEST_P(NudgyStepOn, PressesOnlyOnThePlungerAgainstItsAxis) {
    const StepOnCase& c = GetParam();
    load(kYard);
    if (c.go) everyone(kx::EV_GO);
    send(actor("nudgy1"), new KxHitEvent(actor("crew1"), c.point, c.node ? node(c.node) : nullptr, kx::EV_STEP_ON));
    EXPECT_EQ(state("nudgy1"), c.presses ? "NudgyPlungerInState" : "NudgyNeutralState");
    EXPECT_TRUE(sent(kx::EV_PUSH).empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, NudgyStepOn, ::testing::ValuesIn(kStepOnCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once started it goes on pushing whoever walks into the plunger, without a press.
TEST_F(Nudgy, ARollingNudgyStillPushesACrewMemberAtItsPlunger) {
    load(kYard);
    startRolling();
    place("crew1", kPlunger + NiPoint3(0, 9, -14));
    sphereHit("nudgy1", "crew1");
    actor("crew1")->worldVelocity = NiPoint3(0, -60, 0);
    contact(kx::EV_CONTACT, actor("crew1"), "Plunger1", kPlunger + NiPoint3(0, 6, 0), NiPoint3(0, -1, 0));
    EXPECT_EQ(state("nudgy1"), "NudgyRollingState");
    EXPECT_UNIT_TRACE(sent(kx::EV_PUSH), {"crew1 @87", "crew1 @87"});
}

// ================================================================ rolling

// The plunger's end (or any activity's) sets it rolling: the rider is told and followed by
// the camera, the rolling skill runs four times as fast, and the cart moves forward.
TEST_F(Nudgy, ThePlungersEndSetsItRollingWithTheRider) {
    load(kYard);
    seat("crew1");
    everyone(kx::EV_GO);
    stepOnPlunger();
    clearTrace();
    steps(10);
    EXPECT_EQ(state("nudgy1"), "NudgyRollingState");
    const Lines all = trace_->Lines();
    Lines start;
    for (const std::string& l : all)
        if (has(l, "nudgy1: skill") || has(l, "camera") || has(l, "@38") || has(l, "enter Nudgy")) start.push_back(l);
    EXPECT_UNIT_TRACE(start, {"nudgy1: skill plunger_in end 4", "nudgy1: enter NudgyRollingState",
                              "crew1: camera action 30 type 1 for 0.00 s", "nudgy1: skill rolling start 18",
                              "nudgy1: skill light on start 4", "nudgy1: skill plunger_out start 4",
                              "nudgy1: send crew1 @38"});
    ASSERT_NE(rec().rollingSkill, nullptr);
    EXPECT_EQ(rec().rollingSkill->skillFactor, 4.0f);
    EXPECT_TRUE(actor("nudgy1")->IsIgnoringCollWith(actor("crew1")));
    // One update of rolling moved it 2 forward; it stays on its tyres.
    EXPECT_NEAR(actor("nudgy1")->GetWorldTranslate().y, -2.0f, 1e-3f);
    EXPECT_NEAR(actor("nudgy1")->GetWorldTranslate().z, 0.0f, 1e-3f);
}

TEST_F(Nudgy, ANudgyHangingOnACarrierIsLetGoWhenItRolls) {
    load(kYard);
    actor("prop1")->AttachActor(actor("nudgy1"), nullptr, true);
    startRolling();
    EXPECT_EQ(actor("nudgy1")->attachedTo, nullptr);
}

// The ahead probe, 50 in front: ground there no more than 16 below keeps it rolling.
struct AheadCase {
    const char* name;
    float x, y;
    bool explodes;
};
const AheadCase kAheadCases[] = {
    {"FlatGroundAhead", 0, 150, false},
    {"NothingBelowTheProbe", 0, 40, true},
    {"AStepDownOfSeventeen", -200, 40, true},
    {"AStepDownOfFifteen", 200, 40, false},
};
class NudgyAhead : public Nudgy, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(NudgyAhead, EndsTheRollAtADropOrWhereNoGroundIs) {
    const AheadCase& c = GetParam();
    load("space MainSpace\nactor STEPS ground -\nend\nactor W7057 nudgy1\n  at 0 150 0\nend\n"
         "actor R4490 crew1 -\n  at 0 400 0\nend\n");
    startRolling();
    place("nudgy1", NiPoint3(c.x, c.y, 0));
    poll();
    EXPECT_EQ(state("nudgy1"), c.explodes ? "NudgyExplodingState" : "NudgyRollingState");
}
INSTANTIATE_TEST_SUITE_P(Cases, NudgyAhead, ::testing::ValuesIn(kAheadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each poll turns the cart onto the plane under tyres 1, 3 and 4 and puts it on its tyres;
// a tyre over a hole, hidden or marker geometry, or its own geometry, finds no ground.
struct SettleCase {
    const char* name;
    const char* ground;
    const char* hidden;  // a node of the ground hidden first
    const char* nudgyType;
    bool settled;
};
const SettleCase kSettleCases[] = {
    {"OnFourPads", "PADS", nullptr, "W7057", true},
    {"OnlyTyreTwoOverAHole", "PADS", "pad2", "W7057", true},
    {"TyreOneOverAHole", "PADS", "pad1", "W7057", false},
    {"TyreThreeOverAHole", "PADS", "pad3", "W7057", false},
    {"TyreFourOverAHole", "PADS", "pad4", "W7057", false},
    {"NonsolidPadIsPassedThrough", "PADSNONSOLID", nullptr, "W7057", false},
    {"MarkerPadIsPassedThrough", "PADSD", nullptr, "W7057", false},
    {"PadUnderAMarkerNode", "PADSMARKGROUP", nullptr, "W7057", false},
    {"PadUnderAHiddenNode", "PADSGROUP", "group", "W7057", false},
    {"PadUnderAPlainNode", "PADSGROUP", nullptr, "W7057", true},
    {"ItsOwnSkidIsNoGround", "PADS", nullptr, "W7057SKID", true},
};
class NudgySettle : public Nudgy, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(NudgySettle, SettlesOnlyWhenTyresOneThreeAndFourFindGround) {
    const SettleCase& c = GetParam();
    load(std::string("space MainSpace\nactor ") + c.ground + " ground -\nend\nactor " + c.nudgyType +
         " nudgy1\nend\nactor R4490 crew1 -\n  at 0 400 0\nend\n");
    if (c.hidden) actor("ground")->GetObjectByName(c.hidden)->SetAppCulled(true);
    startRolling();
    // Hovering 5 above the pads, tipped forward.
    KxActor* n = actor("nudgy1");
    const NiMatrix3 tipped(3, 0.05f);
    n->SetTranslate(NiPoint3(0, 0, 5));
    n->SetRotate(tipped);
    n->Update();
    poll();
    const NiPoint3 up = n->GetWorldRotate() * NiPoint3::UNIT_Z;
    if (c.settled) {
        EXPECT_TRUE(nearly(up, NiPoint3::UNIT_Z, 1e-5f));
        EXPECT_TRUE(nearly(n->GetWorldRotate() * NiPoint3::UNIT_Y, NiPoint3::UNIT_Y, 1e-5f));
        EXPECT_NEAR(n->GetWorldTranslate().z, 0.0f, 1e-3f);
    } else {
        EXPECT_TRUE(nearly(up, tipped * NiPoint3::UNIT_Z, 1e-6f));
        EXPECT_EQ(n->GetWorldTranslate(), NiPoint3(0, 0, 5));
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, NudgySettle, ::testing::ValuesIn(kSettleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On a slope the cart takes the slope's normal as its up axis and keeps its heading.
TEST_F(Nudgy, OnASlopeItLeansWithTheGround) {
    load("space MainSpace\nactor FLOOR floor -\n  rotate 1 0 0 0.2\nend\nactor W7057 nudgy1\n  at 0 0 5\nend\n"
         "actor R4490 crew1 -\n  at 0 400 0\nend\n");
    startRolling();
    poll();
    const NiPoint3 slopeUp = actor("floor")->GetWorldRotate() * NiPoint3::UNIT_Z;
    ASSERT_GT(std::fabs(slopeUp.y), 0.1f);
    KxActor* n = actor("nudgy1");
    EXPECT_TRUE(nearly(n->GetWorldRotate() * NiPoint3::UNIT_Z, slopeUp, 1e-4f));
    EXPECT_NEAR((n->GetWorldRotate() * NiPoint3::UNIT_Y).x, 0.0f, 1e-5f);
    // Tyre 1 rests one radius above the slope.
    const NiPoint3 tire1 = node("Tire1")->GetWorldTranslate();
    EXPECT_NEAR(tire1 * slopeUp, 9.0f, 1e-2f);
}

// The collision test: what touches the rolling cart from the front ends the roll; floors,
// what lies under or behind it, and a placeable actor landing on top do not.
struct CollisionCase {
    const char* name;
    int code;
    const char* who;  // null: no actor
    NiPoint3 point;   // from the cart's origin (the cart faces -Y)
    NiPoint3 normal;  // toward the cart
    bool explodes;
};
const CollisionCase kCollisionCases[] = {
    {"AWallAhead", kx::EV_COLLISION, nullptr, {0, -20, 12}, {0, 1, 0}, true},
    {"TheFloor", kx::EV_COLLISION, nullptr, {0, 0, 0}, {0, 0, 1}, false},
    {"AWallBehind", kx::EV_COLLISION, nullptr, {0, 20, 12}, {0, -1, 0}, false},
    {"ARisingGroundAheadLow", kx::EV_COLLISION, nullptr, {0, -20, 9}, {0, 0.5f, 0.866f}, false},
    {"ARisingGroundAheadHigh", kx::EV_COLLISION, nullptr, {0, -20, 11}, {0, 0.5f, 0.866f}, true},
    {"ACrewMemberAheadAtItsOriginsHeight", kx::EV_CONTACT, "crew1", {0, -20, 0}, {0, 1, 0}, true},
    {"ACrewMemberLandingOnTop", kx::EV_CONTACT, "crew1", {0, -5, 22}, {0, 0.3f, -0.954f}, false},
    {"APropAhead", kx::EV_CONTACT, "prop1", {0, -20, 10}, {0, 1, 0}, true},
    {"APropAtItsBack", kx::EV_CONTACT, "prop1", {0, 20, 10}, {0, -1, 0}, false},
    {"APropAtItsSideMovingBack", kx::EV_CONTACT, "prop1", {10, 5, 10}, {0, 1, 0}, false},
    {"APropUnderIt", kx::EV_CONTACT, "prop1", {0, -20, -13}, {0, 1, 0}, false},
    {"APropLikeAFloor", kx::EV_CONTACT, "prop1", {0, -20, 7}, {0, 0.2f, 0.98f}, false},
    {"NoActorAhead", kx::EV_CONTACT, nullptr, {0, -20, 10}, {0, 1, 0}, true},
};
class NudgyCollision : public Nudgy, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(NudgyCollision, EndsTheRollOnlyFromTheFront) {
    const CollisionCase& c = GetParam();
    load(kYard);
    startRolling();
    contact(c.code, c.who ? actor(c.who) : nullptr, "body", c.point, c.normal);
    EXPECT_EQ(state("nudgy1"), c.explodes ? "NudgyExplodingState" : "NudgyRollingState");
}
INSTANTIATE_TEST_SUITE_P(Cases, NudgyCollision, ::testing::ValuesIn(kCollisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A W7196 with a body is bounced off 145 faster along the level part of the normal, away
// from the cart; a W7177 or W7179 without one changes nothing; the roll goes on.
TEST_F(Nudgy, CertainUnitsAreBouncedOffInsteadOfEndingTheRoll) {
    load(kYard + std::string("actor W7196 bouncer -\n  at 0 -30 10\nend\n"));
    startRolling();
    KxDynBody* body = actor("bouncer")->GetDynBody(true);
    body->SetVelocity(NiPoint3(0, 50, 0));
    const NiPoint3 n(0, 0.8f, 0.6f);
    contact(kx::EV_CONTACT, actor("bouncer"), "body", NiPoint3(0, -20, 10), n);
    EXPECT_EQ(state("nudgy1"), "NudgyRollingState");
    const NiPoint3 level = (n - NiPoint3::UNIT_Z * (1.05f * 0.6f)).UnitVector();
    EXPECT_TRUE(nearly(body->velocity, NiPoint3(0, 50, 0) - level * 145.0f, 1e-3f));
    for (const char* type : {"W7177", "W7179"}) {
        NiPointer<KxActor> u = new KxUnit(type, type);
        space()->InsertActor(u);
        contact(kx::EV_CONTACT, u, "body", NiPoint3(0, -20, 10), NiPoint3(0, 1, 0));
        EXPECT_EQ(state("nudgy1"), "NudgyRollingState") << type;
    }
}

// Only its rider's 60 explodes it.
TEST_F(Nudgy, OnlyTheRidersExplodeEndsTheRoll) {
    load(kYard);
    startRolling();
    for (const char* who : {"crew2", "nudgy1"}) {
        send(actor("nudgy1"), new KxHitEvent(actor(who), NiPoint3::ZERO, nullptr, kx::EV_EXPLODE));
        EXPECT_EQ(state("nudgy1"), "NudgyRollingState") << who;
    }
    send(actor("nudgy1"), new KxHitEvent(nullptr, NiPoint3::ZERO, nullptr, kx::EV_EXPLODE));
    EXPECT_EQ(state("nudgy1"), "NudgyRollingState");  // no rider: nobody's 60 counts
    seat("crew1");
    send(actor("nudgy1"), new KxHitEvent(actor("crew1"), NiPoint3::ZERO, nullptr, kx::EV_EXPLODE));
    EXPECT_EQ(state("nudgy1"), "NudgyExplodingState");
}

// ================================================================ explosion

// The explosion throws the rider off and forgets it; when it ends the blast goes out and the
// wreck is put away when "explodingb" ends.
TEST_F(Nudgy, TheExplosionThrowsTheRiderOffAndTheWreckIsPutAway) {
    load(kYard);
    seat("crew1");
    explodeByRider();
    EXPECT_EQ(sent(kx::EV_ACTIVATE), (Lines{"crew1 @38", "crew1 @38"}));
    EXPECT_EQ(actor("crew1")->attachedTo, nullptr);
    EXPECT_EQ(rec().rider, nullptr);
    EXPECT_FALSE(node("body")->GetBVsEnabled());
    EXPECT_FALSE(node("Plunger1")->GetBVsEnabled());
    steps(25);
    EXPECT_EQ(state("nudgy1"), "NudgyExplodedState");
    steps(31);
    EXPECT_EQ(actor("nudgy1")->GetTranslate(), NiPoint3(100000, 0, 0));
    EXPECT_UNIT_TRACE(skills(), {"plunger_in start 4", "plunger_in stop 4", "rolling start 18", "light on start 4", "plunger_out start 4",
                                 "rolling stop 18", "light on stop 4", "plunger_out stop 4", "exploding start 4",
                                 "exploding end 4", "explodingb start 20", "explodingb end 20"});
}

// The blast reaches every unit closer than 140, the nudgy itself included, with the direction
// away from it lifted by 30; one straight 30 below gets the zero direction.
TEST_F(Nudgy, TheBlastReachesTheUnitsWithin140) {
    load("space MainSpace\nactor FLOOR floor -\nend\nactor W7057 nudgy1\nend\n"
         "actor R4490 crew1 -\n  at 0 139.99 0\nend\n"
         "actor R4490 atReach -\n  at 0 140 0\nend\n"
         "actor W7990 below -\n  at 0 0 -30\nend\n"
         "actor W7990 side -\n  at 100 0 0\nend\n");
    startRolling();
    contact(kx::EV_COLLISION, nullptr, "body", {0, -20, 12}, {0, 1, 0});
    take();
    steps(25);
    ASSERT_EQ(state("nudgy1"), "NudgyExplodedState");
    std::vector<Caught> got = take();
    std::vector<std::string> reached;
    for (const Caught& c : got) {
        ASSERT_EQ(c.code, kx::EV_EXPLODE);
        EXPECT_EQ(c.from, "nudgy1");
        EXPECT_FALSE(c.withObject);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(nearly(got[0].point, NiPoint3(0, 139.99f, 30).UnitVector(), 1e-5f));
    EXPECT_EQ(got[1].point, NiPoint3::ZERO);
    EXPECT_TRUE(nearly(got[2].point, NiPoint3(100, 0, 30).UnitVector(), 1e-5f));
    EXPECT_UNIT_TRACE(sent(kx::EV_EXPLODE), {"nudgy1 @60", "crew1 @60", "below @60", "side @60"});
    EXPECT_EQ(state("nudgy1"), "NudgyExplodedState");  // its own 60 changes nothing
}

// ================================================================ Reset

// Reset brings every state back to neutral: the left state's exit runs first, then "neutral"
// starts and the cart is shown and solid again.
struct ResetCase {
    const char* name;
    int updatesAfterRolling;  // -1: before rolling
    bool press;
    const char* before;
};
const ResetCase kResetCases[] = {
    {"FromNeutral", -1, false, "NudgyNeutralState"},
    {"FromPlungerIn", -1, true, "NudgyPlungerInState"},
    {"FromRolling", 0, true, "NudgyRollingState"},
    {"FromExploding", 5, true, "NudgyExplodingState"},
    {"FromExploded", 30, true, "NudgyExplodedState"},
};
class NudgyReset : public Nudgy, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(NudgyReset, BringsEveryStateBackToNeutral) {
    const ResetCase& c = GetParam();
    load(kYard);
    everyone(kx::EV_GO);
    if (c.press) stepOnPlunger();
    if (c.updatesAfterRolling >= 0) {
        send(actor("nudgy1"), new KxActivityEvent(rec().plungerSkill.get()));
        if (c.updatesAfterRolling > 0) contact(kx::EV_COLLISION, nullptr, "body", {0, -20, 12}, {0, 1, 0});
        steps(c.updatesAfterRolling);
    }
    ASSERT_EQ(state("nudgy1"), c.before);
    actor("nudgy1")->SetAppCulled(true);
    everyone(kx::EV_RESET);
    KxActor* n = actor("nudgy1");
    EXPECT_EQ(state("nudgy1"), "NudgyNeutralState");
    ASSERT_EQ(n->GetNumActivities(), 1);
    EXPECT_STREQ(n->GetActivity(0)->GetName(), "neutral");
    EXPECT_EQ(n->GetActivity(0)->GetMode(), 20);
    EXPECT_EQ(rec().neutralSkill.get(), n->GetActivity(0));
    EXPECT_EQ(rec().rollingSkill, nullptr);
    EXPECT_EQ(rec().explosionSkill, nullptr);
    EXPECT_FALSE(rec().running);
    EXPECT_FALSE(n->GetAppCulled());
    EXPECT_TRUE(node("body")->GetBVsEnabled());
    // Not running: no press until the next Go.
    stepOnPlunger();
    EXPECT_EQ(state("nudgy1"), "NudgyNeutralState");
}
INSTANTIATE_TEST_SUITE_P(Cases, NudgyReset, ::testing::ValuesIn(kResetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Nudgy, ResetTakesTheRiderOffButKeepsIt) {
    load(kYard);
    seat("crew1");
    everyone(kx::EV_RESET);
    EXPECT_EQ(actor("crew1")->attachedTo, nullptr);
    EXPECT_FALSE(actor("nudgy1")->IsIgnoringCollWith(actor("crew1")));
    EXPECT_EQ(rec().rider, actor("crew1"));
    EXPECT_EQ(seatList(), "");
}

// ================================================================ removal

TEST_F(Nudgy, ItsOwnRemovalEndsItAndFreesItsPicker) {
    load(kYard);
    startRolling();
    NiPointer<KxActor> n = actor("nudgy1");
    KxBehavior* b = n->GetBehavior(0);
    auto* machine = static_cast<frame::Machine<Record>*>(b->GetMachine(0));
    remove("nudgy1");
    EXPECT_STREQ(b->GetActiveState(machine)->getName(), "DormantState");
    Record* r = machine->lookupRecord(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->groundPick, nullptr);
    EXPECT_EQ(r->tireNodes, nullptr);
}

// Someone else's removal changes nothing; the rider's makes the nudgy forget it, so that
// neither a roll, nor the explosion, nor Reset reaches it again.
TEST_F(Nudgy, ARemovedRiderIsForgottenAndNeverToldAgain) {
    load(kYard);
    seat("crew1");
    remove("crew2");
    EXPECT_EQ(rec().rider, actor("crew1"));
    remove("crew1");
    EXPECT_EQ(rec().rider, nullptr);
    clearTrace();
    startRolling();
    contact(kx::EV_COLLISION, nullptr, "body", {0, -20, 12}, {0, 1, 0});
    steps(60);
    everyone(kx::EV_RESET);
    EXPECT_TRUE(sent(kx::EV_ACTIVATE).empty());
}

// A rider that leaves while an event for the nudgy is still queued before its 24: the
// nudgy sets off without telling it (a send now would reach an actor that is gone).
TEST_F(Nudgy, ARiderLeavingBeforeItsRemovalIsHeardIsNotToldOfTheRoll) {
    load(kYard);
    seat("crew1");
    everyone(kx::EV_GO);
    stepOnPlunger();
    KxEventManager::SendEvent(actor("nudgy1"), new KxActivityEvent(rec().plungerSkill.get()));
    space()->DelActor(actor("crew1"));
    KxEventManager::Drain();
    EXPECT_EQ(state("nudgy1"), "NudgyRollingState");
    EXPECT_TRUE(sent(kx::EV_ACTIVATE).empty());
    EXPECT_EQ(rec().rider, nullptr);
}

// The nudgy removed with its rider aboard: the rider leaves with it and is told nothing.
TEST_F(Nudgy, RemovedWithItsRiderAboardItTellsTheRiderNothing) {
    load(kYard);
    seat("crew1");
    clearTrace();
    remove("nudgy1");
    EXPECT_TRUE(sent(kx::EV_DISMOUNT).empty());
    EXPECT_TRUE(sent(kx::EV_ACTIVATE).empty());
}

// ================================================================ with the real crew member

using crew_test_support::CrewSceneBase;
using crew_test_support::lifeLine;

class NudgyAndCrew : public CrewSceneBase {
protected:
    NudgyAndCrew() : CrewSceneBase({"r4411.so", "w7057.so"}) {}
    void seat(const char* rider) {
        KxActor* r = actor(rider);
        KxActor* n = actor("nudgy");
        r->SetTranslate(NiPoint3::ZERO);
        testing_support::PutOnSeat(n, r, static_cast<NiNode*>(n->GetObjectByName("place_tilt_here")));
    }
};

// The rider is seated; on Go the walker runs into the plunger from behind, is pushed and runs
// back; the nudgy rolls with its rider (its first activation) to the platform's edge, where
// it explodes and the rider is thrown off (its second activation), lands and runs on.
TEST_F(NudgyAndCrew, ACrewMemberPushesThePlungerAndTheRiderIsThrownOffAtTheEdge) {
    load("units_nudgy");
    seat("rider");
    float explodedAtY = 0.0f;
    at = [&](double) {
        if (explodedAtY == 0.0f && state("nudgy") == "NudgyExplodingState")
            explodedAtY = actor("nudgy")->GetWorldTranslate().y;
    };
    runUntil(4.56);
    EXPECT_TRACE(lines([](const std::string& l) {
                     if (has(l, "@39") || has(l, "@25") || has(l, "camera priority")) return false;
                     return (lifeLine(l) && (l.rfind("nudgy: ", 0) == 0 || l.rfind("rider: ", 0) == 0)) ||
                            has(l, "nudgy: send walker") || has(l, "walker: enter");
                 }),
                 {
                     "0.00 nudgy: enter MainState",
                     "0.00 nudgy: enter NudgyNeutralState",
                     "0.00 rider: enter MainState",
                     "0.00 rider: enter RestState",
                     "0.00 rider: skill at_rest start 0",
                     "0.00 walker: enter MainState",
                     "0.00 walker: enter RestState",
                     "0.00 nudgy: send rider @65",
                     "0.00 rider: exit RestState",
                     "0.00 rider: skill at_rest stop 0",
                     "0.00 rider: exit MainState",
                     "0.00 rider: enter MainState",
                     "0.00 rider: enter BoardEntry",
                     "0.00 rider: enter UnitRideState",
                     "0.00 rider: enter UnitRideEntry",
                     "0.00 rider: enter UnitTypeChoice",
                     "0.00 rider: enter RideW7057State",
                     "0.00 rider: skill w7057_at_rest start 0",
                     "0.50 walker: enter RunningState",
                     "1.60 walker: enter MainChoice",
                     "1.60 walker: enter WallTurnState",
                     "1.60 nudgy: send walker @87",
                     "1.60 nudgy: exit NudgyNeutralState",
                     "1.60 nudgy: enter NudgyPlungerInState",
                     "1.60 nudgy: skill plunger_in start 4",
                     "1.60 walker: enter MainState",
                     "1.60 walker: enter ChoiceEntry",
                     "1.60 walker: enter MainChoice",
                     "1.60 walker: enter RunningState",
                     "1.90 nudgy: skill plunger_in end 4",
                     "1.90 nudgy: exit NudgyPlungerInState",
                     "1.90 nudgy: enter NudgyRollingState",
                     "1.90 rider: camera action 30 type 1 for 0.00 s",
                     "1.90 nudgy: skill rolling start 18",
                     "1.90 nudgy: skill light on start 4",
                     "1.90 nudgy: skill plunger_out start 4",
                     "1.90 nudgy: send rider @38",
                     "1.90 rider: skill w7057_at_rest stop 0",
                     "1.90 rider: skill w7057_activated start 4",
                     "2.20 nudgy: skill plunger_out end 4",
                     "2.40 nudgy: skill light on end 4",
                     "2.90 rider: skill w7057_activated end 4",
                     "2.90 rider: skill w7057_at_rest start 0",
                     "3.73 nudgy: exit NudgyRollingState",
                     "3.73 nudgy: skill rolling stop 18",
                     "3.73 nudgy: enter NudgyExplodingState",
                     "3.73 nudgy: skill exploding start 4",
                     "3.73 nudgy: send rider @38",
                     "3.73 rider: exit RideW7057State",
                     "3.73 rider: skill w7057_at_rest stop 0",
                     "3.73 rider: exit UnitRideState",
                     "3.73 rider: enter UnitRideExit",
                     "3.73 rider: enter MainChoice",
                     "3.73 rider: enter FallingState",
                     "3.73 rider: skill falling start 0",
                     "3.73 rider: camera action 30 type 1 for 0.00 s",
                     "4.17 rider: exit FallingState",
                     "4.17 rider: skill falling stop 0",
                     "4.17 rider: enter MainChoice",
                     "4.17 rider: enter LandingGoodState",
                     "4.17 rider: skill landing_good start 4",
                     "4.50 nudgy: skill exploding end 4",
                     "4.50 nudgy: exit NudgyExplodingState",
                     "4.50 nudgy: send nudgy @60",
                     "4.50 nudgy: send rider @60",
                     "4.50 nudgy: enter NudgyExplodedState",
                     "4.50 nudgy: skill explodingb start 20",
                     "4.57 rider: skill landing_good end 4",
                     "4.57 rider: exit LandingGoodState",
                     "4.57 rider: enter MainChoice",
                     "4.57 rider: enter RunningState",
                     "4.57 rider: skill running start 18",
                     "4.57 rider: camera action 30 type 1 for 0.00 s",
                 });
    // The probe 50 ahead lost the edge once its sphere (radius 7) had passed it.
    EXPECT_NEAR(explodedAtY, -150.0f + 50.0f - 7.0f, 2.0f);
    EXPECT_EQ(actor("rider")->attachedTo, nullptr);
    EXPECT_NEAR(actor("rider")->GetWorldTranslate().z, 0.0f, 0.5f);
    EXPECT_GT(actor("walker")->GetWorldTranslate().y, 100.0f);
    // The wreck is put away when "explodingb" ends.
    runUntil(5.6);
    EXPECT_EQ(actor("nudgy")->GetTranslate(), NiPoint3(100000, 0, 0));
}

}  // namespace
