// The crew member riding and working units, sliding, on stairs and captured, through the game
// host: the main road with the real unit plug-ins, and the rides of units not built yet,
// whose events are injected at a time as those units would send them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CrewMachine.h"
#include "CrewScene.h"
#include "Harness.h"
#include "TraceText.h"
#include "host/Game.h"
#include "ni/NiProperty.h"
#include "ni/NiProperty.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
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
    CrewScene() : CrewSceneBase({"r4411.so", "W7208.so", "W7175.so", "cn6901.so", "w7201.so"}) {}
};

// Compares by the length of the difference, not axis by axis, and a distance exactly equal to the
// tolerance still passes. Use it where rotation or scaling may leave rounding errors; places where
// the exact value is expected compare with EXPECT_EQ instead.
bool nearly(const NiPoint3& a, const NiPoint3& b, float tolerance) { return (a - b).Length() <= tolerance; }

// What the main road shows: the states of every actor, the skills, the camera, the events
// between actors (not the timer, not the notes of attributes) with the belt's speed, and the
// crew member's steps on the bike.
bool roadLine(const std::string& l) {
    // This test comes first so that the belt's speed and the presses on the bike are kept whatever
    // lifeLine says about them. Such a line also skips the @25 filter below.
    if (contains(l, "attr BeltSpeed") || contains(l, "send bike1 @64")) return true;
    // The match is on plain text, so the space before @25 belongs to the pattern. It would also
    // drop a longer code that begins with 25, such as @250, which matters if events with such
    // numbers are ever expected on the road.
    return lifeLine(l) && !contains(l, " @25");
}

// ---------------------------------------------------------------- the main road

// The presser, standing on the bike's first plunger, runs on Go: its first timer's step
// presses the plunger and it hops off the bike. The bike drives the belt, the belt arms the
// seat, and after a second the seat launches and activates the rider it took aboard; the
// rider plays "w7201_activated", is launched (mostly up, a little forward), flies over the
// floor and lands on the stop tile, which announces the goal. At their next timer both
// celebrate.
TEST_F(CrewScene, ThePresserDrivesTheRoadAndTheSeatLaunchesTheRiderOntoTheGoal) {
    load("road");
    KxActor* seat = actor("seat1");
    KxActor* rider = actor("rider");
    // The level puts the rider on the seat, which takes it aboard: it hangs at the seat's
    // node, upright in the node's frame.
    crew::CrewRecord* r = record("rider");
    // No time has been run yet, so these checks show that boarding is complete as soon as load
    // returns. The trace agrees: the rider is already in RideW7201State at 0.00.
    EXPECT_EQ(r->ridden, seat);
    EXPECT_EQ(rider->attachedTo, seat);
    // The parent is compared with the named node and not with the seat itself, because the two
    // checks after it read the rider's local rotation and position. Identity and zero mean
    // "exactly at the node" only when that node is the parent.
    EXPECT_EQ(rider->GetParent(), seat->GetObjectByName("place_tilt_here"));
    EXPECT_TRUE(rider->GetRotate().IsIdentity());
    EXPECT_EQ(rider->GetTranslate(), NiPoint3::ZERO);
    NiPoint3 launched, flying;
    // The hook runs during runUntil and takes its samples once, in the first step that finds the
    // rider falling, at 2.77. The test for a zero launched vector closes the block after that.
    // Without it, later steps would overwrite the velocity with values already changed by the
    // flight. It captures locals by reference, so it may only run while this test body is active.
    at = [&](double) {
        if (state("rider") == "FallingState" && launched == NiPoint3::ZERO) {
            launched = r->launchVector;
            // Without a body the sample stays zero instead of dereferencing null, and the
            // comparison with launched after the run then reports the failure.
            flying = rider->GetDynBody(false) ? rider->GetDynBody(false)->velocity : NiPoint3::ZERO;
            EXPECT_EQ(rider->attachedTo, nullptr);  // the fall takes it off the seat
            EXPECT_TRUE(rider->IsIgnoringCollWith(seat));
        }
    };
    // The end lies just past the last expected line at 6.13. The trace is compared as a whole, so
    // a longer run could add lines that the list does not have, and a shorter one would lose the
    // rider's celebration.
    runUntil(6.2);
    // Times advance in steps of a thirtieth of a second, printed with two digits: 0.03, 0.07,
    // 0.10. The chain can be followed by them: the plunger is pressed at 0.60, the belt runs and
    // the seat arms at 1.00, the seat launches at 2.00, the rider leaves it at 2.77 when its 0.77
    // s move ends, and lands at 5.63. The presser celebrates at 5.70, but the rider must finish
    // landing and run first, so it follows at 6.10.
    EXPECT_TRACE(lines(roadLine), {
                  "0.00 bike1: enter MainState",
                  "0.00 bike1: enter BikeStartState",
                  "0.00 seat1: enter MainState",
                  "0.00 seat1: enter SetupState",
                  "0.00 belt1: enter MainState",
                  "0.00 belt1: enter UnconnectedState",
                  "0.00 presser: enter MainState",
                  "0.00 presser: enter RestState",
                  "0.00 presser: skill at_rest start 0",
                  "0.00 rider: enter MainState",
                  "0.00 rider: enter RestState",
                  "0.00 rider: skill at_rest start 0",
                  "0.00 goal1: enter MainState",
                  "0.00 goal1: enter WatchState",
                  "0.00 seat1: send rider @65",
                  "0.00 rider: exit RestState",
                  "0.00 rider: skill at_rest stop 0",
                  "0.00 rider: exit MainState",
                  "0.00 rider: enter MainState",
                  "0.00 rider: enter BoardEntry",
                  "0.00 rider: enter UnitRideState",
                  "0.00 rider: enter UnitRideEntry",
                  "0.00 rider: enter UnitTypeChoice",
                  "0.00 rider: enter RideW7201State",
                  "0.00 rider: skill w7201_at_rest start 0",
                  "0.00 belt1: send bike1 @29",
                  "0.00 belt1: send seat1 @29",
                  "0.00 belt1: exit UnconnectedState",
                  "0.00 belt1: enter AttachedState",
                  "0.00 seat1: exit SetupState",
                  "0.00 seat1: exit MainState",
                  "0.00 seat1: enter MainState",
                  "0.00 seat1: enter SetupState",
                  "0.03 bike1: exit BikeStartState",
                  "0.03 bike1: enter BikeSetupChoice",
                  "0.03 bike1: enter BikeNeutralState",
                  "0.03 bike1: skill neutral start 4",
                  "0.03 seat1: exit SetupState",
                  "0.03 seat1: enter SetupChoice",
                  "0.03 seat1: enter OffState",
                  "0.03 seat1: skill neutral start 4",
                  "0.10 presser: camera priority 0",
                  "0.50 bike1: skill neutral end 4",
                  "0.50 seat1: skill neutral end 4",
                  "0.50 presser: camera action 30 type 1 for 0.00 s",
                  "0.50 presser: exit RestState",
                  "0.50 presser: skill at_rest stop 0",
                  "0.50 presser: enter RunningState",
                  "0.50 presser: skill running start 18",
                  "0.50 presser: camera action 30 type 1 for 0.00 s",
                  "0.53 presser: send bike1 @64",
                  "0.57 presser: send bike1 @64",
                  "0.60 presser: send bike1 @64",
                  "0.60 presser: send bike1 @64",
                  "0.60 presser: exit RunningState",
                  "0.60 presser: skill running stop 18",
                  "0.60 presser: enter MainChoice",
                  "0.60 presser: enter HopState",
                  "0.60 presser: skill hop_a start 4",
                  "0.60 bike1: exit BikeNeutralState",
                  "0.60 bike1: enter BikePressState",
                  "0.60 bike1: skill plunger1_in start 4",
                  "0.60 bike1: camera action 40 type 0 for 2.00 s",
                  "1.00 bike1: skill plunger1_in end 4",
                  "1.00 presser: skill hop_a end 4",
                  "1.00 bike1: exit BikePressState",
                  "1.00 bike1: enter BikeRunningState",
                  "1.00 bike1: skill smoke start 0",
                  "1.00 bike1: skill belt node start 16",
                  "1.00 bike1: skill plunger1_out start 4",
                  "1.00 belt1: attr BeltSpeed=1",
                  "1.00 presser: exit HopState",
                  "1.00 presser: enter FallingState",
                  "1.00 presser: skill hop_b start 4",
                  "1.00 presser: camera action 30 type 1 for 0.00 s",
                  "1.00 belt1: send bike1 @31",
                  "1.00 belt1: send seat1 @31",
                  "1.00 seat1: exit OffState",
                  "1.00 seat1: enter ArmingState",
                  "1.00 rider: camera action 30 type 1 for 0.00 s",
                  "1.00 seat1: skill lights on start 4",
                  "1.30 presser: skill hop_b end 4",
                  "1.30 presser: skill falling start 0",
                  "1.40 bike1: skill plunger1_out end 4",
                  "1.50 seat1: skill lights on end 4",
                  "2.00 seat1: exit ArmingState",
                  "2.00 seat1: enter LaunchingState",
                  "2.00 seat1: skill launching start 4",
                  "2.00 seat1: send rider @38",
                  "2.00 rider: skill w7201_at_rest stop 0",
                  "2.00 rider: skill w7201_activated start 4",
                  "2.00 presser: exit FallingState",
                  "2.00 presser: skill falling stop 0",
                  "2.00 presser: enter MainChoice",
                  "2.00 presser: enter LandingGoodState",
                  "2.00 presser: skill landing_good start 4",
                  "2.40 presser: skill landing_good end 4",
                  "2.40 presser: exit LandingGoodState",
                  "2.40 presser: enter MainChoice",
                  "2.40 presser: enter RunningState",
                  "2.40 presser: skill running start 18",
                  "2.40 presser: camera action 30 type 1 for 0.00 s",
                  "2.47 seat1: skill launching end 4",
                  "2.47 seat1: exit LaunchingState",
                  "2.47 seat1: enter DoneState",
                  "2.47 seat1: skill done start 20",
                  "2.77 rider: skill w7201_activated end 4",
                  "2.77 rider: exit RideW7201State",
                  "2.77 rider: exit UnitRideState",
                  "2.77 rider: enter UnitRideExit",
                  "2.77 rider: enter MainChoice",
                  "2.77 rider: enter FallingState",
                  "2.77 rider: skill w7201_off start 4",
                  "2.77 rider: camera action 30 type 1 for 0.00 s",
                  "2.77 seat1: send rider @79",  // it left the seat (75); in flight it stays
                  "2.97 seat1: skill done end 20",
                  "3.37 rider: skill w7201_off end 4",
                  "3.37 rider: skill falling start 0",
                  "5.63 rider: exit FallingState",
                  "5.63 rider: skill falling stop 0",
                  "5.63 rider: enter MainChoice",
                  "5.63 rider: enter LandingGoodState",
                  "5.63 rider: skill landing_good start 4",
                  "5.63 goal1: send * @90",
                  "5.70 presser: exit RunningState",
                  "5.70 presser: skill running stop 18",
                  "5.70 presser: enter MainChoice",
                  "5.70 presser: enter SolvedState",
                  "5.70 presser: skill at_rest start 0",
                  "5.70 presser: camera zoom R4411",
                  "5.73 presser: skill at_rest stop 0",
                  "5.73 presser: skill victory start 0",
                  "6.03 rider: skill landing_good end 4",
                  "6.03 rider: exit LandingGoodState",
                  "6.03 rider: enter MainChoice",
                  "6.03 rider: enter RunningState",
                  "6.03 rider: skill running start 18",
                  "6.03 rider: camera action 30 type 1 for 0.00 s",
                  "6.10 rider: exit RunningState",
                  "6.10 rider: skill running stop 18",
                  "6.10 rider: enter MainChoice",
                  "6.10 rider: enter SolvedState",
                  "6.10 rider: skill at_rest start 0",
                  "6.10 rider: camera zoom R4411",
                  "6.13 rider: skill at_rest stop 0",
                  "6.13 rider: skill victory start 0",
              });
    // 660 fast: 0.85 of it up and 0.15 forward (the rider faces along -Y on the seat).
    EXPECT_TRUE(nearly(launched, NiPoint3(0, -99, 561), 1e-2f)) << launched.y << " " << launched.z;
    // Exact equality holds because both values were sampled in the same first step of the fall,
    // before the flight had changed the velocity. Sampling one step later would break it.
    EXPECT_EQ(flying, launched);  // the fall gives the body that velocity
    // Landed on the tile, well within its sphere.
    const NiPoint3 d = rider->GetWorldTranslate() - actor("goal1")->GetWorldTranslate();
    // Only the distance across the floor counts. The height difference is left out, since the
    // rider's origin and the tile's need not lie at the same level.
    EXPECT_LT(std::sqrt(d.x * d.x + d.y * d.y), 10.0f);
    // Both states are read after the run, at 6.2. The rider gets there only 0.1 s before the end,
    // so shortening the run makes this check fail first.
    EXPECT_EQ(state("rider"), "SolvedState");
    EXPECT_EQ(state("presser"), "SolvedState");
}

// ---------------------------------------------------------------- the other rides

// A ride of a unit that is not built yet: the crew member on the flat floor is boarded by a
// stand-in of the unit's type (its node "seat" at a height), then the stand-in's events come
// at their times. The crew member's life shows the ride state, its rest pose and fidgets, the
// unit's activation and the launch into a fall (or a hop), and what it sends to the unit.
struct RideCase {
    // The name becomes part of the test's name, so googletest requires it to be unique within the
    // table and made of letters and digits only, without spaces or hyphens.
    const char* name;
    // The type text selects the ride state, and its case can matter: mk0048 is accepted in lower
    // case, while w7004 is not taken for W7004 and is left at once.
    const char* type;
    // This does two jobs: it is the height of the seat node above the unit, and ThrowUp multiplies
    // it by 95 to make the throw. Changing it for a ThrowUp case therefore changes both the height
    // of the fall and the launch speed. With 100 the launch asked for is 100, below the minimum of
    // 270 and raised to it; with 300 it stays 300.
    float seatHeight;
    struct At {
        // The time must fall on a step of a thirtieth of a second, because the hook accepts a
        // difference of only 0.001. Multiples of 0.1 fit, being three steps each. A time such as
        // 0.25 lies between the steps at 0.233 and 0.267, so its event would never be sent and
        // nothing would report that.
        double time;
        // Each value is turned into a real event by the switch in the test below, so a new one
        // needs a case there as well. Activate and ThrowUp end up with the same event code and
        // differ in the class of the event and the vector it carries.
        enum What { Activate, ThrowUp, Bump, BumpByTheUnit, SpaceLoaded, Obstacle } what;
    };
    // The list need not be sorted, since each step scans all of it; events due in the same step
    // are sent in list order. It may be empty, and then the boarding is the only thing that
    // happens. Times should be later than 0.10, when the boarding is sent.
    std::vector<At> events;
    // The run's end decides how much of the life after the ride is expected. W7022 stops at 12.0,
    // for example, while the landing begun at 11.77 is still playing; with the usual 0.40 s for
    // that landing, a run past 12.17 would bring further lines.
    double until;
    // These are the crew member's own lines only, with the boarding included, because the test
    // filters out what the unit and the bumper do.
    Lines expected;
};

// googletest finds this by argument lookup, so it must stay in the same namespace as RideCase.
// Without it a failing case would be printed as the raw bytes of the struct instead of its name.
void PrintTo(const RideCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings in the googletest base class through CrewScene, so only the parameter
// interface is added. Deriving from TestWithParam would bring that base in a second time.
class Rides : public CrewScene, public ::testing::WithParamInterface<RideCase> {};

// One body serves the whole table: it sets up the scene, lets the hook send the boarding and then
// the case's events at their times, and compares the crew member's trace. A new ride normally
// needs only a new row.
TEST_P(Rides, RideLeaveAndLaunchAsTheirUnitsSay) {
    const RideCase& c = GetParam();
    load("crew_flat", false);
    KxActor* crew = actor("crew");
    // The node is placed relative to the unit, so the seat ends up at (0, 100, seatHeight). The
    // boarding event names this node, and its height is what the crew member later falls from.
    KxActor* ride = unit(c.type, "unit", {0, 100, 0}, 0.0f, {{"seat", {0, 0, c.seatHeight}}});
    // A second actor that is not the ridden unit, so that a contact can come from someone else. It
    // stands there in each case, though only Bump uses it.
    KxActor* bumper = unit("W7999", "bumper", {0, 60, 0});
    at = [&](double t) {
        // The boarding belongs to every case and is sent in the third step, before the loop looks
        // at the case's own events. The expected lines from boarded() contain this time, so the
        // two must be changed together.
        if (std::fabs(t - 0.1) < 1e-3)
            send(crew, new KxHitEvent(ride, NiPoint3::UNIT_Y, ride->GetObjectByName("seat"), kx::EV_BOARD));
        for (const RideCase::At& e : c.events) {
            if (std::fabs(t - e.time) > 1e-3) continue;
            // The crew member's own part that is touched; both kinds of contact name it, so that
            // they differ in nothing but the other actor.
            NiAVObject* body = crew->GetObjectByName("body");
            switch (e.what) {
            case RideCase::At::Activate: send(crew, new KxActorEvent(ride, kx::EV_ACTIVATE)); break;
            case RideCase::At::ThrowUp:  // the teeter's throw, 95 times the launch it asks for
                // The same code as a plain activation, but with a vector straight up and no node.
                // A seat at 100 gives a length of 9500, which divided by 95 is the launch of 100
                // asked for.
                send(crew, new KxHitEvent(ride, NiPoint3(0, 0, 95.0f * c.seatHeight), nullptr, kx::EV_ACTIVATE));
                break;
            case RideCase::At::Bump:
                // The contact comes from the bumper, a stranger to the ride. In the W7057 case
                // this one, at 0.6, makes the crew member send @60 to the unit.
                send(crew, new KxContactEvent(kx::EV_CONTACT, bumper, body, crew->GetWorldTranslate(), NiPoint3::UNIT_Y));
                break;
            case RideCase::At::BumpByTheUnit:
                // The same contact, but with the ridden unit as the other actor. W7057 must ignore
                // it: the bump at 0.5 leaves no line in the expected trace. Without that rule the
                // ride would set itself off by touching its own rider.
                send(crew, new KxContactEvent(kx::EV_CONTACT, ride, body, crew->GetWorldTranslate(), NiPoint3::UNIT_Y));
                break;
            // Sent during the Mk0048 ride, where it adds no line to the expected trace. Its effect
            // on the face is checked in a test of its own further down.
            case RideCase::At::SpaceLoaded: send(crew, new KxEvent(kx::EV_SPACE_LOADED)); break;
            case RideCase::At::Obstacle: {  // something comes down to 20 above its hips
                NiPointer<KxActor> roof = new KxUnit("TESTBLOCK", "roof");
                // The centre goes 25 above the hips and the box is 5 thick on each side of it, so
                // its underside is at 25 - 5 = 20. The place is taken from the hips at this
                // moment, so it fits wherever the ride has carried the crew member.
                roof->SetTranslate(crew->GetObjectByName("-hips")->GetWorldTranslate() + NiPoint3(0, 0, 25));
                NiNode* n = new NiNode("slab");
                NiCollisionVolume v;
                v.type = NiCollisionVolume::BOX;
                // Half sizes: the slab is 40 by 40 and 10 high. A change of the last number moves
                // the underside too, and the offset of 25 has to follow if the gap is to stay 20.
                v.halfExtents = {20, 20, 5};
                n->SetCollisionVolume(v);
                roof->AttachChild(n);
                space()->InsertActor(roof);
                // This comes last, when the volume is set, its node attached and the actor
                // inserted, so that the announced change covers the finished slab. The crew member
                // reacts one step later: the slab arrives at 1.50 and the jump is at 1.53.
                KxCollisionChanged(space());
                break;
            }
            }
        }
    };
    runUntil(c.until);
    // The filter looks for the crew member's name with its colon, which marks the lines it writes
    // itself. What it sends to the unit therefore stays in, and lines written by the unit or the
    // bumper drop out.
    EXPECT_TRACE(lines([](const std::string& l) { return lifeLine(l) && contains(l, "crew: "); }), c.expected);
}

using At = RideCase::At;
// Boarded at 0.10 from the rest.
Lines boarded() {
    // The common beginning of each row, ending at the choice by type, so a row goes on with the
    // state chosen for its unit. The main state is left and entered again, which shows that
    // boarding is taken from the top and not from within the rest. The camera line at 0.10 belongs
    // to the rest and stands here because the boarding comes in the same step.
    return {"0.00 crew: enter MainState",    "0.00 crew: enter RestState",     "0.00 crew: skill at_rest start 0",
            "0.10 crew: camera priority 0",  "0.10 crew: exit RestState",      "0.10 crew: skill at_rest stop 0",
            "0.10 crew: exit MainState",     "0.10 crew: enter MainState",     "0.10 crew: enter BoardEntry",
            "0.10 crew: enter UnitRideState", "0.10 crew: enter UnitRideEntry", "0.10 crew: enter UnitTypeChoice"};
}

// Some rows show that types share a ride: W7206 uses that of W7027, and W7209 that of W7165. The
// two throws check both sides of the 270 minimum. The two W7186 rows differ only in the obstacle:
// without it the move plays out and a hop follows at 2.00; with it the crew member sends @80 to
// the unit at 1.53 and falls at once. The last row has no ride state at all and returns to the
// rest within the boarding step.
const RideCase kRides[] = {
    {"Mk0048TakenWithoutRegardToCase", "mk0048", 30, {{0.2, At::SpaceLoaded}, {1.0, At::Activate}}, 2.5,
     boarded() + Lines{
               "0.10 crew: enter RideMk0048State",
               "0.10 crew: skill Mk0048_at_rest start 0",
               "1.00 crew: exit RideMk0048State",
               "1.00 crew: skill Mk0048_at_rest stop 0",
               "1.00 crew: exit UnitRideState",
               "1.00 crew: enter UnitRideExit",
               "1.00 crew: enter MainChoice",
               "1.00 crew: enter FallingState",
               "1.00 crew: skill falling start 0",
               "1.00 crew: camera action 30 type 1 for 0.00 s",
               "1.40 crew: exit FallingState",
               "1.40 crew: skill falling stop 0",
               "1.40 crew: enter MainChoice",
               "1.40 crew: enter LandingGoodState",
               "1.40 crew: skill landing_good start 4",
               "1.80 crew: skill landing_good end 4",
               "1.80 crew: exit LandingGoodState",
               "1.80 crew: enter MainChoice",
               "1.80 crew: enter RunningState",
               "1.80 crew: skill running start 18",
               "1.80 crew: camera action 30 type 1 for 0.00 s",
           }},
    // The fidget clock was seeded with 0: its first fidget comes 7.07 s after boarding.
    {"W7004StopsItsFidgetAndJumpsWithAFlip", "W7004", 30, {{8.0, At::Activate}}, 11.0, boarded() + Lines{
               "0.10 crew: enter RideW7004State",
               "0.10 crew: skill w7004_at_rest start 0",
               "7.20 crew: skill w7004_at_rest stop 0",
               "7.20 crew: skill w7004_fidget start 4",
               "8.00 crew: skill w7004_fidget stop 4",
               "8.00 crew: send crew @19",  // the stopped fidget ends
               "8.00 crew: skill w7004_jumping start 20",
               "8.80 crew: skill w7004_jumping end 20",
               "8.80 crew: exit RideW7004State",
               "8.80 crew: exit UnitRideState",
               "8.80 crew: enter UnitRideExit",
               "8.80 crew: enter MainChoice",
               "8.80 crew: enter FallingState",
               "8.80 crew: skill w7004_flip start 4",
               "8.80 crew: camera action 30 type 1 for 0.00 s",
               "9.40 crew: skill w7004_flip end 4",
               "9.40 crew: skill falling start 0",
               "10.17 crew: exit FallingState",
               "10.17 crew: skill falling stop 0",
               "10.17 crew: enter MainChoice",
               "10.17 crew: enter LandingGoodState",
               "10.17 crew: skill landing_good start 4",
               "10.57 crew: skill landing_good end 4",
               "10.57 crew: exit LandingGoodState",
               "10.57 crew: enter MainChoice",
               "10.57 crew: enter RunningState",
               "10.57 crew: skill running start 18",
               "10.57 crew: camera action 30 type 1 for 0.00 s",
           }},
    {"W7022FidgetsThenLightsTheFuse", "W7022", 30, {{9.0, At::Activate}}, 12.0, boarded() + Lines{
               "0.10 crew: enter RideW7022State",
               "0.10 crew: skill w7022_at_rest start 0",
               "7.20 crew: skill w7022_at_rest stop 0",
               "7.20 crew: skill w7022_fidget start 4",
               "8.70 crew: skill w7022_fidget end 4",
               "8.70 crew: skill w7022_at_rest start 0",
               "9.00 crew: skill w7022_at_rest stop 0",
               "9.00 crew: skill w7022_fuse_lit start 4",
               "10.00 crew: skill w7022_fuse_lit end 4",
               "10.00 crew: exit RideW7022State",
               "10.00 crew: exit UnitRideState",
               "10.00 crew: enter UnitRideExit",
               "10.00 crew: enter MainChoice",
               "10.00 crew: enter FallingState",
               "10.00 crew: skill w7022_off start 4",
               "10.00 crew: camera action 30 type 1 for 0.00 s",
               "10.50 crew: skill w7022_off end 4",
               "10.50 crew: skill falling start 0",
               "11.77 crew: exit FallingState",
               "11.77 crew: skill falling stop 0",
               "11.77 crew: enter MainChoice",
               "11.77 crew: enter LandingGoodState",
               "11.77 crew: skill landing_good start 4",
           }},
    {"W7027ThrowsAtLeast270Fast", "W7027", 100, {{1.0, At::ThrowUp}}, 3.5, boarded() + Lines{
               "0.10 crew: enter RideW7027State",
               "0.10 crew: skill w7027_at_rest start 0",
               "1.00 crew: exit RideW7027State",
               "1.00 crew: skill w7027_at_rest stop 0",
               "1.00 crew: exit UnitRideState",
               "1.00 crew: enter UnitRideExit",
               "1.00 crew: enter MainChoice",
               "1.00 crew: enter FallingState",
               "1.00 crew: skill w7027_launch start 4",
               "1.00 crew: camera action 30 type 1 for 0.00 s",
               "1.50 crew: skill w7027_launch end 4",
               "1.50 crew: skill falling start 0",
               "2.67 crew: exit FallingState",
               "2.67 crew: skill falling stop 0",
               "2.67 crew: enter MainChoice",
               "2.67 crew: enter LandingGoodState",
               "2.67 crew: skill landing_good start 4",
               "3.07 crew: skill landing_good end 4",
               "3.07 crew: exit LandingGoodState",
               "3.07 crew: enter MainChoice",
               "3.07 crew: enter RunningState",
               "3.07 crew: skill running start 18",
               "3.07 crew: camera action 30 type 1 for 0.00 s",
           }},
    {"W7206RidesAsTheTeeterAndKeepsAFasterThrow", "W7206", 300, {{1.0, At::ThrowUp}}, 4.5, boarded() + Lines{
               "0.10 crew: enter RideW7027State",
               "0.10 crew: skill w7027_at_rest start 0",
               "1.00 crew: exit RideW7027State",
               "1.00 crew: skill w7027_at_rest stop 0",
               "1.00 crew: exit UnitRideState",
               "1.00 crew: enter UnitRideExit",
               "1.00 crew: enter MainChoice",
               "1.00 crew: enter FallingState",
               "1.00 crew: skill w7027_launch start 4",
               "1.00 crew: camera action 30 type 1 for 0.00 s",
               "1.50 crew: skill w7027_launch end 4",
               "1.50 crew: skill falling start 0",
               "3.20 crew: exit FallingState",
               "3.20 crew: skill falling stop 0",
               "3.20 crew: enter MainChoice",
               "3.20 crew: enter LandingGoodState",
               "3.20 crew: skill landing_good start 4",
               "3.60 crew: skill landing_good end 4",
               "3.60 crew: exit LandingGoodState",
               "3.60 crew: enter MainChoice",
               "3.60 crew: enter RunningState",
               "3.60 crew: skill running start 18",
               "3.60 crew: camera action 30 type 1 for 0.00 s",
           }},
    {"W7057ExplodesAtATouchAndLaunchesOnTheSecondActivation", "W7057", 30,
     {{0.5, At::BumpByTheUnit}, {0.6, At::Bump}, {1.0, At::Activate}, {2.5, At::Activate}}, 5.0, boarded() + Lines{
               "0.10 crew: enter RideW7057State",
               "0.10 crew: skill w7057_at_rest start 0",
               "0.60 crew: send unit @60",
               "1.00 crew: skill w7057_at_rest stop 0",
               "1.00 crew: skill w7057_activated start 4",
               "2.00 crew: skill w7057_activated end 4",
               "2.00 crew: skill w7057_at_rest start 0",
               "2.50 crew: exit RideW7057State",
               "2.50 crew: skill w7057_at_rest stop 0",
               "2.50 crew: exit UnitRideState",
               "2.50 crew: enter UnitRideExit",
               "2.50 crew: enter MainChoice",
               "2.50 crew: enter FallingState",
               "2.50 crew: skill falling start 0",
               "2.50 crew: camera action 30 type 1 for 0.00 s",
               "3.03 crew: exit FallingState",
               "3.03 crew: skill falling stop 0",
               "3.03 crew: enter MainChoice",
               "3.03 crew: enter LandingGoodState",
               "3.03 crew: skill landing_good start 4",
               "3.43 crew: skill landing_good end 4",
               "3.43 crew: exit LandingGoodState",
               "3.43 crew: enter MainChoice",
               "3.43 crew: enter RunningState",
               "3.43 crew: skill running start 18",
               "3.43 crew: camera action 30 type 1 for 0.00 s",
           }},
    {"W7209HangsByItsRopeAsW7165AndFallsWhenTheRopeIsCut", "W7209", 80, {{1.0, At::Activate}}, 3.5, boarded() + Lines{
               "0.10 crew: enter RideW7165State",
               "0.10 crew: skill w7165_at_rest start 0",
               "1.00 crew: exit RideW7165State",
               "1.00 crew: skill w7165_at_rest stop 0",
               "1.00 crew: exit UnitRideState",
               "1.00 crew: enter UnitRideExit",
               "1.00 crew: enter MainChoice",
               "1.00 crew: enter FallingState",
               "1.00 crew: skill w7165_ropecut start 4",
               "1.00 crew: camera action 30 type 1 for 0.00 s",
               "1.30 crew: skill w7165_ropecut end 4",
               "1.30 crew: skill falling start 0",
               "1.40 crew: exit FallingState",
               "1.40 crew: skill falling stop 0",
               "1.40 crew: enter MainChoice",
               "1.40 crew: enter LandingGoodState",
               "1.40 crew: skill landing_good start 4",
               "1.80 crew: skill landing_good end 4",
               "1.80 crew: exit LandingGoodState",
               "1.80 crew: enter MainChoice",
               "1.80 crew: enter RunningState",
               "1.80 crew: skill running start 18",
               "1.80 crew: camera action 30 type 1 for 0.00 s",
           }},
    {"W7186HopsOffWhenItsMoveEnds", "W7186", 30, {{1.0, At::Activate}}, 4.5, boarded() + Lines{
               "0.10 crew: enter RideW7186State",
               "0.10 crew: skill w7186_at_rest start 0",
               "1.00 crew: skill w7186_at_rest stop 0",
               "1.00 crew: skill w7186_activated start 4",
               "2.00 crew: skill w7186_activated end 4",
               "2.00 crew: exit RideW7186State",
               "2.00 crew: exit UnitRideState",
               "2.00 crew: enter UnitRideExit",
               "2.00 crew: enter MainChoice",
               "2.00 crew: enter HopState",
               "2.00 crew: skill hop_a start 4",
               "2.40 crew: skill hop_a end 4",
               "2.40 crew: exit HopState",
               "2.40 crew: enter FallingState",
               "2.40 crew: skill hop_b start 4",
               "2.40 crew: camera action 30 type 1 for 0.00 s",
               "2.70 crew: skill hop_b end 4",
               "2.70 crew: skill falling start 0",
               "3.33 crew: exit FallingState",
               "3.33 crew: skill falling stop 0",
               "3.33 crew: enter MainChoice",
               "3.33 crew: enter LandingGoodState",
               "3.33 crew: skill landing_good start 4",
               "3.73 crew: skill landing_good end 4",
               "3.73 crew: exit LandingGoodState",
               "3.73 crew: enter MainChoice",
               "3.73 crew: enter RunningState",
               "3.73 crew: skill running start 18",
               "3.73 crew: camera action 30 type 1 for 0.00 s",
           }},
    {"W7186JumpsOffUnderAnObstacleAndStopsTheUnit", "W7186", 30, {{1.0, At::Activate}, {1.5, At::Obstacle}}, 3.5,
     boarded() + Lines{
               "0.10 crew: enter RideW7186State",
               "0.10 crew: skill w7186_at_rest start 0",
               "1.00 crew: skill w7186_at_rest stop 0",
               "1.00 crew: skill w7186_activated start 4",
               "1.53 crew: send unit @80",
               "1.53 crew: exit RideW7186State",
               "1.53 crew: skill w7186_activated stop 4",
               "1.53 crew: exit UnitRideState",
               "1.53 crew: enter UnitRideExit",
               "1.53 crew: enter MainChoice",
               "1.53 crew: enter FallingState",
               "1.53 crew: skill falling start 0",
               "1.53 crew: camera action 30 type 1 for 0.00 s",
               "1.90 crew: exit FallingState",
               "1.90 crew: skill falling stop 0",
               "1.90 crew: enter MainChoice",
               "1.90 crew: enter LandingGoodState",
               "1.90 crew: skill landing_good start 4",
               "2.30 crew: skill landing_good end 4",
               "2.30 crew: exit LandingGoodState",
               "2.30 crew: enter MainChoice",
               "2.30 crew: enter RunningState",
               "2.30 crew: skill running start 18",
               "2.30 crew: camera action 30 type 1 for 0.00 s",
           }},
    {"AnotherUnitIsLeftAtOnceForTheRest", "w7004", 30, {}, 0.5, boarded() + Lines{
               "0.10 crew: exit UnitRideState",
               "0.10 crew: enter UnitRideExit",
               "0.10 crew: enter MainChoice",
               "0.10 crew: enter RestState",
               "0.10 crew: skill at_rest start 0",
               "0.20 crew: camera priority 0",
           }},
};
// The last argument names each instance after its row, so a failure reads as the case's sentence
// and a single row can be picked with a test filter. Without it the rows would only be numbered,
// and inserting one would shift the numbers.
INSTANTIATE_TEST_SUITE_P(Table, Rides, ::testing::ValuesIn(kRides), [](const auto& i) { return std::string(i.param.name); });

// Reads which picture of the face is showing, as the current frame of the texture property on the
// head's node. A missing node or property gives -1, which matches none of the expected frames, so
// the test fails with a readable value instead of crashing.
int faceOf(KxActor* a) {
    NiAVObject* o = a->GetObjectByName("head_lod1");
    NiProperty* p = o ? o->GetProperty(NiTextureProperty::ms_iType) : nullptr;
    // The cast is sound because the property was asked for by the texture type's own index, so a
    // result that is not null is of that class.
    return p ? static_cast<NiTextureProperty*>(p)->currentFrame : -1;
}

// On the Mk0048 the face changes at the third poll after the space has loaded (polls before
// do not count), and is the normal one again when the ride ends. Boarded by a unit without a
// node, it rides where it stands; by no unit at all, it does not ride.
TEST_F(CrewScene, TheRideHangsOnTheUnitsNodeAndTheMk0048ChangesTheFace) {
    load("crew_flat", false);
    KxActor* crew = actor("crew");
    KxActor* ride = unit("Mk0048", "unit", {0, 100, 0}, 0.0f, {{"seat", {0, 0, 30}}});
    // Sent directly and not from the hook, before any time has run. The checks right after it rely
    // on the event being handled inside send, with the new state and attachment in place on
    // return.
    send(crew, new KxHitEvent(ride, NiPoint3::ZERO, ride->GetObjectByName("seat"), kx::EV_BOARD));
    EXPECT_EQ(state("crew"), "RideMk0048State");
    EXPECT_EQ(crew->attachedTo, ride);
    // The unit stands at (0, 100, 0) and its seat node 30 above it, so hanging exactly at the node
    // gives (0, 100, 30) in the world.
    EXPECT_TRUE(nearly(crew->GetWorldTranslate(), NiPoint3(0, 100, 30), 1e-4f));
    runUntil(1.0);
    // A full second of riding passes first, far more than three polls. The face still shows frame
    // 0, which proves that the count starts with the load event and not with the ride.
    EXPECT_EQ(faceOf(crew), 0);  // the space has not loaded yet
    send(crew, new KxEvent(kx::EV_SPACE_LOADED));
    // Each turn runs one step of a thirtieth of a second, which is one poll. Polls 1 and 2 must
    // still show frame 0 and poll 3 frame 2; the fourth checks that the change stays and the count
    // does not go on to another picture.
    for (int poll = 1; poll <= 4; ++poll) {
        runUntil(now() + 1.0 / 30.0);
        EXPECT_EQ(faceOf(crew), poll < 3 ? 0 : 2) << poll;
    }
    // No time runs between this and the checks below, so leaving the ride, entering the fall and
    // putting the face back to frame 0 must all happen while the one event is handled.
    send(crew, new KxActorEvent(ride, kx::EV_ACTIVATE));
    EXPECT_EQ(state("crew"), "FallingState");
    EXPECT_EQ(faceOf(crew), 0);
    // The record's ridden unit and the actor's attachment are separate things. The first is
    // cleared as the ride ends, while the second may outlive it, as the next check shows.
    EXPECT_EQ(record("crew")->ridden, nullptr);

    // The Mk0048 is no unit to be left behind: the fall keeps it attached there.
    EXPECT_EQ(crew->attachedTo, ride);

    // A unit with no nodes, at the same spot as the first one. The crew member is boarded out of
    // its fall here, so this also shows that boarding does not need the rest or a run before it.
    KxActor* bare = unit("W7004", "bare", {0, 100, 0});
    send(crew, new KxHitEvent(bare, NiPoint3::ZERO, nullptr, kx::EV_BOARD));
    EXPECT_EQ(state("crew"), "RideW7004State");
    EXPECT_EQ(record("crew")->ridden, bare);
    // The ride is on, with the unit recorded as ridden, but with no node to hang from there is no
    // attachment to it. Code that wants to know whether the crew member rides must look at the
    // record and not at attachedTo.
    EXPECT_NE(crew->attachedTo, bare);
    // Without a unit it leaves at once for what it wanted last: nothing since its fall began.
    send(crew, new KxHitEvent(nullptr, NiPoint3::ZERO, nullptr, kx::EV_BOARD));
    // The rest and not the fall: the boarding ended the fall, and no other wish, such as a Go, has
    // come since it began.
    EXPECT_EQ(state("crew"), "RestState");
}

// ---------------------------------------------------------------- sliding and the stairs

// A box of the half size at a world position, on a unit of the type.
KxActor* block(KxSpace* space, const char* type, const char* name, const NiPoint3& at, const NiPoint3& half,
               float tilt = 0.0f) {
    // The smart pointer owns the unit while it is being built and lets go on return. From then on
    // the space has to keep the actor alive, which is why the unit is inserted before the raw
    // pointer is handed back.
    NiPointer<KxActor> u = new KxUnit(type, name);
    u->SetTranslate(at);
    u->SetRotate(NiMatrix3(3, tilt));
    NiNode* n = new NiNode("solid");
    NiCollisionVolume v;
    v.type = NiCollisionVolume::BOX;
    // Half sizes again, so {20, 100, 1} makes a box 40 wide, 200 long and 2 thick, centred on the
    // given position.
    v.halfExtents = half;
    n->SetCollisionVolume(v);
    u->AttachChild(n);
    space->InsertActor(u);
    // As with any shape added by hand in these tests, the notice comes after the insertion, when
    // the volume can already be found in the space.
    KxCollisionChanged(space);
    return u;
}

// One row of the slide table. The scene around the rail decides how the slide ends, and the trace
// is expected from the very start, so each row repeats the rest and the Go before the slide.
struct SlideCase {
    const char* name;
    // The direction of the slide, here along -Y. Zero is a meaningful value: the event still
    // arrives, but the slider does not take the crew member, which runs on.
    NiPoint3 vector;
    // The board and the wall are placed relative to this height too, so raising the rail raises
    // them with it and keeps the gaps the same.
    float railHeight;  // the slider's node, above the floor
    // What stands near the rail besides the slider. With Nothing no block is added, so a raised
    // rail ends in the open.
    enum Around { Nothing, Board, SteepAhead } around;
    double until;
    Lines expected;
};
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }
class Slides : public CrewScene, public ::testing::WithParamInterface<SlideCase> {};

// The running crew member is taken onto the slider's rail and slides; at the end of the
// slide it steps off onto flat ground under its hips and runs on, or drops off an open end
// with a small push; a steep actor ahead makes it tumble off. A slide without a vector only
// lets it run through the slider.
TEST_P(Slides, SlideAndComeOffAsTheGroundSays) {
    const SlideCase& c = GetParam();
    load("crew_flat", false);
    KxActor* crew = actor("crew");
    // The rail's node is straight above the slider's origin, at y = 80. A slide of 60 along -Y
    // therefore ends at y = 20, the range the two blocks below are laid out for.
    KxActor* slider = unit("W7190", "slider", {0, 80, 0}, 0.0f, {{"rail", {0, 0, c.railHeight}}});
    // The board's centre is 13 above the rail and its half thickness 1, which puts the top at 14.
    // Its half length of 100 around y = 80 covers -20 to 180, so both the start at 80 and the end
    // at 20 are over it.
    if (c.around == SlideCase::Board)  // a level board under its hips, 14 above its feet, all the
        block(space(), "W7998", "board", {0, 80, c.railHeight + 13}, {20, 100, 1});  // 60 it slides
    // The wall covers y from 43 to 47 and reaches 20 above and below the rail's height. Its near
    // face is 33 from the start at y = 80. The tumble comes at 0.43, one step after the slide
    // began, so the crew member must be looking ahead and not waiting for the touch.
    if (c.around == SlideCase::SteepAhead)  // a wall of another actor ahead and below
        block(space(), "W7998", "wall", {0, 45, c.railHeight}, {30, 2, 20});
    at = [&](double t) {
        // The Go has to come first, because the slide is meant to take a running crew member. The
        // 0.3 s between the two events let the run get going.
        if (std::fabs(t - 0.1) < 1e-3) send(crew, new KxEvent(kx::EV_GO));
        if (std::fabs(t - 0.4) < 1e-3)
            send(crew, new KxHitEvent(slider, c.vector, slider->GetObjectByName("rail"), kx::EV_SLIDE));
    };
    runUntil(c.until);
    EXPECT_TRACE(lines([](const std::string& l) { return lifeLine(l) && contains(l, "crew: "); }), c.expected);
    // Collisions with the slider must be on again once a slide has ended. For the row without a
    // vector the second condition makes this pass either way, as no slide took place there; the
    // attachment is checked for all rows.
    EXPECT_FALSE(crew->IsIgnoringCollWith(slider) && c.vector != NiPoint3::ZERO);
    EXPECT_NE(crew->attachedTo, slider);
}

// The rows share their first lines up to the run at 0.10 and split after the slide event at 0.40.
// Over the board the stepping off plays inside the sliding state until 1.90. At the open end the
// state is left at 1.40 for a fall with a good landing. The tumble ends in a bad landing, which
// also announces @91 to everyone. Without a vector no line follows 0.10.
const SlideCase kSlides[] = {
    {"OntoALevelSurfaceUnderItsHipsItStepsOffAndRunsOn", {0, -1, 0}, 0, SlideCase::Board, 2.2, {
           "0.00 crew: enter MainState",
           "0.00 crew: enter RestState",
           "0.00 crew: skill at_rest start 0",
           "0.10 crew: camera priority 0",
           "0.10 crew: camera action 30 type 1 for 0.00 s",
           "0.10 crew: exit RestState",
           "0.10 crew: skill at_rest stop 0",
           "0.10 crew: enter RunningState",
           "0.10 crew: skill running start 18",
           "0.10 crew: camera action 30 type 1 for 0.00 s",
           "0.40 crew: exit RunningState",
           "0.40 crew: skill running stop 18",
           "0.40 crew: enter SlidingState",
           "0.40 crew: skill sliding start 22",
           "1.40 crew: skill sliding end 22",
           "1.40 crew: skill off slide start 20",
           "1.90 crew: skill off slide end 20",
           "1.90 crew: exit SlidingState",
           "1.90 crew: enter MainChoice",
           "1.90 crew: enter RunningState",
           "1.90 crew: skill running start 18",
           "1.90 crew: camera action 30 type 1 for 0.00 s",
        }},
    {"OverAnOpenEndItDropsOff", {0, -1, 0}, 40, SlideCase::Nothing, 2.5, {
           "0.00 crew: enter MainState",
           "0.00 crew: enter RestState",
           "0.00 crew: skill at_rest start 0",
           "0.10 crew: camera priority 0",
           "0.10 crew: camera action 30 type 1 for 0.00 s",
           "0.10 crew: exit RestState",
           "0.10 crew: skill at_rest stop 0",
           "0.10 crew: enter RunningState",
           "0.10 crew: skill running start 18",
           "0.10 crew: camera action 30 type 1 for 0.00 s",
           "0.40 crew: exit RunningState",
           "0.40 crew: skill running stop 18",
           "0.40 crew: enter SlidingState",
           "0.40 crew: skill sliding start 22",
           "1.40 crew: skill sliding end 22",
           "1.40 crew: exit SlidingState",
           "1.40 crew: enter MainChoice",
           "1.40 crew: enter FallingState",
           "1.40 crew: skill off slide fall start 4",
           "1.40 crew: camera action 30 type 1 for 0.00 s",
           "1.70 crew: skill off slide fall end 4",
           "1.70 crew: skill falling start 0",
           "1.87 crew: exit FallingState",
           "1.87 crew: skill falling stop 0",
           "1.87 crew: enter MainChoice",
           "1.87 crew: enter LandingGoodState",
           "1.87 crew: skill landing_good start 4",
           "2.27 crew: skill landing_good end 4",
           "2.27 crew: exit LandingGoodState",
           "2.27 crew: enter MainChoice",
           "2.27 crew: enter RunningState",
           "2.27 crew: skill running start 18",
           "2.27 crew: camera action 30 type 1 for 0.00 s",
        }},
    {"ASteepActorAheadMakesItTumble", {0, -1, 0}, 60, SlideCase::SteepAhead, 1.5, {
           "0.00 crew: enter MainState",
           "0.00 crew: enter RestState",
           "0.00 crew: skill at_rest start 0",
           "0.10 crew: camera priority 0",
           "0.10 crew: camera action 30 type 1 for 0.00 s",
           "0.10 crew: exit RestState",
           "0.10 crew: skill at_rest stop 0",
           "0.10 crew: enter RunningState",
           "0.10 crew: skill running start 18",
           "0.10 crew: camera action 30 type 1 for 0.00 s",
           "0.40 crew: exit RunningState",
           "0.40 crew: skill running stop 18",
           "0.40 crew: enter SlidingState",
           "0.40 crew: skill sliding start 22",
           "0.43 crew: exit SlidingState",
           "0.43 crew: skill sliding stop 22",
           "0.43 crew: enter MainChoice",
           "0.43 crew: enter FallingState",
           "0.43 crew: skill falling_flailing start 0",
           "0.43 crew: camera action 30 type 1 for 0.00 s",
           "1.03 crew: exit FallingState",
           "1.03 crew: skill falling_flailing stop 0",
           "1.03 crew: enter MainChoice",
           "1.03 crew: enter LandingBadState",
           "1.03 crew: skill landing_bad start 4",
           "1.03 crew: send * @91",
           "1.03 crew: camera zoom R4411",
        }},
    {"WithoutAVectorItRunsThrough", {0, 0, 0}, 0, SlideCase::Nothing, 1.0, {
           "0.00 crew: enter MainState",
           "0.00 crew: enter RestState",
           "0.00 crew: skill at_rest start 0",
           "0.10 crew: camera priority 0",
           "0.10 crew: camera action 30 type 1 for 0.00 s",
           "0.10 crew: exit RestState",
           "0.10 crew: skill at_rest stop 0",
           "0.10 crew: enter RunningState",
           "0.10 crew: skill running start 18",
           "0.10 crew: camera action 30 type 1 for 0.00 s",
        }},
};
INSTANTIATE_TEST_SUITE_P(Table, Slides, ::testing::ValuesIn(kSlides), [](const auto& i) { return std::string(i.param.name); });

// Stairs taken at a low node: six steps up, the feet alternating, attached to the stair node;
// the same stairs again, or other stairs that do not take it, change nothing; other stairs
// that do take it take it over at their high node: six steps down; then it runs on.
TEST_F(CrewScene, StairsTakeItSixStepsUpOrDownAndOtherStairsTakeItOver) {
    load("crew_flat", false);
    KxActor* crew = actor("crew");
    // The node's name tells the direction: stairs_dummy1 is the low end and leads up,
    // stairs_dummy2 the high end and leads down. The second stairs carry their node at 25, so each
    // unit offers only the end that this test uses.
    KxActor* stairs1 = unit("mk0042", "stairs1", {0, 80, 0}, 0.0f, {{"stairs_dummy1", {0, 0, 0}}});
    KxActor* stairs2 = unit("mk0042", "stairs2", {0, 40, 0}, 0.0f, {{"stairs_dummy2", {0, 0, 25}}});
    NiPoint3 onStair;
    at = [&](double t) {
        // The run must be going before the stairs at 0.4, since the expected trace leaves
        // RunningState to enter them.
        if (std::fabs(t - 0.1) < 1e-3) send(crew, new KxEvent(kx::EV_GO));
        if (std::fabs(t - 0.4) < 1e-3) {
            send(crew, new KxHitEvent(stairs1, NiPoint3::UNIT_X, stairs1->GetObjectByName("stairs_dummy1"),
                                      kx::EV_CLIMB_STAIRS));
            // Read straight after the event, before any step has moved the crew member, so it is
            // the place where it was put down on the stairs. It is kept for the check after the
            // run.
            onStair = crew->GetWorldTranslate();
            EXPECT_EQ(crew->attachedTo, stairs1);
            // While it climbs, the stairs must not block it, so collisions with them are off. The
            // takeover and the end of the stairs have to undo this, which is checked at both
            // places.
            EXPECT_TRUE(crew->IsIgnoringCollWith(stairs1));
        }
        // The same event again in the middle of the first step, which lasts from 0.40 to 0.90. If
        // it were acted on, the climb would start over and the trace would show a line at 0.80;
        // the step ends at 0.90 as if nothing had come.
        if (std::fabs(t - 0.8) < 1e-3)
            send(crew, new KxHitEvent(stairs1, NiPoint3::UNIT_X, stairs1->GetObjectByName("stairs_dummy1"),
                                      kx::EV_CLIMB_STAIRS));
        // Other stairs, but with a zero vector and no node, meaning that they do not take it. The
        // attachment to the first stairs goes on, and no line appears at 1.00.
        if (std::fabs(t - 1.0) < 1e-3)
            send(crew, new KxHitEvent(stairs2, NiPoint3::ZERO, nullptr, kx::EV_CLIMB_STAIRS));
        if (std::fabs(t - 1.3) < 1e-3) {
            send(crew, new KxHitEvent(stairs2, NiPoint3::UNIT_X, stairs2->GetObjectByName("stairs_dummy2"),
                                      kx::EV_CLIMB_STAIRS));
            // Checked inside the same step as the takeover: the first stairs must be released as
            // the second take hold. Otherwise the crew member would pass through them for good,
            // since nothing refers to them later.
            EXPECT_FALSE(crew->IsIgnoringCollWith(stairs1));
            EXPECT_EQ(crew->attachedTo, stairs2);
        }
    };
    runUntil(5.0);
    // Each step takes 0.5 s. The climb is cut short at 1.30, 0.4 s into its second step. The way
    // down then gets its full six steps, 1.30 + 6 * 0.5 = 4.30, so the steps already climbed are
    // not counted towards it.
    EXPECT_TRACE(lines([](const std::string& l) { return lifeLine(l) && contains(l, "crew: "); }), {
                  "0.00 crew: enter MainState",
                  "0.00 crew: enter RestState",
                  "0.00 crew: skill at_rest start 0",
                  "0.10 crew: camera priority 0",
                  "0.10 crew: camera action 30 type 1 for 0.00 s",
                  "0.10 crew: exit RestState",
                  "0.10 crew: skill at_rest stop 0",
                  "0.10 crew: enter RunningState",
                  "0.10 crew: skill running start 18",
                  "0.10 crew: camera action 30 type 1 for 0.00 s",
                  "0.40 crew: exit RunningState",
                  "0.40 crew: skill running stop 18",
                  "0.40 crew: enter StairsState",
                  "0.40 crew: enter StairsEntry",
                  "0.40 crew: enter StairsChoice",
                  "0.40 crew: enter StairsUpState",
                  "0.40 crew: skill stepupr2l start 22",
                  "0.90 crew: skill stepupr2l end 22",
                  "0.90 crew: skill stepupl2r start 22",
                  "1.30 crew: exit StairsUpState",
                  "1.30 crew: skill stepupl2r stop 22",
                  "1.30 crew: exit StairsState",
                  "1.30 crew: enter StairsState",
                  "1.30 crew: enter StairsEntry",
                  "1.30 crew: enter StairsChoice",
                  "1.30 crew: enter StairsDownState",
                  "1.30 crew: skill stepdownr2l start 22",
                  "1.80 crew: skill stepdownr2l end 22",
                  "1.80 crew: skill stepdownl2r start 22",
                  "2.30 crew: skill stepdownl2r end 22",
                  "2.30 crew: skill stepdownr2l start 22",
                  "2.80 crew: skill stepdownr2l end 22",
                  "2.80 crew: skill stepdownl2r start 22",
                  "3.30 crew: skill stepdownl2r end 22",
                  "3.30 crew: skill stepdownr2l start 22",
                  "3.80 crew: skill stepdownr2l end 22",
                  "3.80 crew: skill stepdownl2r start 22",
                  "4.30 crew: skill stepdownl2r end 22",
                  "4.30 crew: exit StairsDownState",
                  "4.30 crew: exit StairsState",
                  "4.30 crew: enter StairsExit",
                  "4.30 crew: enter RunningState",
                  "4.30 crew: skill running start 18",
                  "4.30 crew: camera action 30 type 1 for 0.00 s",
              });
    // The low node has no offset, so the crew member is set exactly on the stairs' own position.
    EXPECT_TRUE(nearly(onStair, NiPoint3(0, 80, 0), 1e-4f));
    // At 5.0 it has been running for 0.7 s. Nothing may remain of the second stairs by then,
    // neither the attachment nor the ignored collisions.
    EXPECT_EQ(crew->attachedTo, nullptr);
    EXPECT_FALSE(crew->IsIgnoringCollWith(stairs2));
}

// ---------------------------------------------------------------- captured

struct CaptureCase {
    const char* name;
    // The captor's type selects the hold. The table mixes upper and lower case on purpose, so
    // H2002 and h2003 both have to be recognised.
    const char* captor;
    // Tells whether the event names the captor's node. Without it the crew member is still held,
    // but is attached to nothing.
    bool node;
    const char* held;  // the state it is held in
    // Concerns the attachment only. In every row the hold's state is left at the reset and the
    // crew member goes to the rest, even where it still hangs on the captor.
    bool stillHeld;    // after the reset, still attached to the captor
    Lines expected;
};
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }
class Captures : public CrewScene, public ::testing::WithParamInterface<CaptureCase> {};

// Captured during a run: the loss is announced once, then the captor's type (any case)
// chooses the hold; the crew member hangs at the captor's node, upright in its frame. On the
// reset the walkers and the guards let go; the handcart, the follower and the shark keep it.
TEST_P(Captures, HeldByTheCaptorsTypeAtItsNode) {
    const CaptureCase& c = GetParam();
    load("crew_flat", false);
    KxActor* crew = actor("crew");
    // The captor is turned a quarter round so that the check of the rotation means something: a
    // crew member that kept its own heading in the world would not have an identity rotation in
    // the hand's frame. The hand is straight above the origin, so the turn does not move it and
    // the place stays (0, 60, 40).
    KxActor* captor = unit(c.captor, "captor", {0, 60, 0}, NI_PI * 0.5f, {{"hand", {0, 0, 40}}});
    at = [&](double t) {
        if (std::fabs(t - 0.1) < 1e-3) send(crew, new KxEvent(kx::EV_GO));
        // Sent only 0.2 s after the Go, so the capture interrupts a run. The node may be null,
        // which is the case under test in the last row.
        if (std::fabs(t - 0.3) < 1e-3)
            send(crew, new KxHitEvent(captor, NiPoint3::ZERO, c.node ? captor->GetObjectByName("hand") : nullptr,
                                      kx::EV_CAPTURE));
        // By 2.0 the two-part hold of the handcart has passed to its second skill, which happens
        // at 1.30. The hold is checked first and the reset sent in the same step, so the state
        // before and after it is seen with no time between.
        if (std::fabs(t - 2.0) < 1e-3) {
            EXPECT_EQ(state("crew"), c.held);
            if (c.node) {
                EXPECT_EQ(crew->attachedTo, captor);
                EXPECT_TRUE(nearly(crew->GetWorldTranslate(), NiPoint3(0, 60, 40), 1e-3f));
                // The rotation is local to the captor's node, so identity means aligned with the
                // captor and not with the world.
                EXPECT_TRUE(crew->GetRotate().IsIdentity());
            } else {
                EXPECT_EQ(crew->attachedTo, nullptr);
            }
            send(crew, new KxEvent(kx::EV_RESET));
            // Both sides are booleans, so a row fails if the captor lets go when it should not, as
            // well as if it keeps hold when it should let go.
            EXPECT_EQ(crew->attachedTo == captor, c.stillHeld);
        }
    };
    // One step of 0.1 s more than the reset, to include the first camera line of the new rest at
    // 2.10.
    runUntil(2.1);
    Lines held;  // from the capture on
    // Each line begins with its time, and strtod stops at the space after it. The limit includes
    // 0.30 itself, where the capture's own lines are; the rest and the run before it are the same
    // for all rows and are cut off.
    for (const std::string& l : lines([](const std::string& l) { return lifeLine(l) && contains(l, "crew: "); }))
        if (std::strtod(l.c_str(), nullptr) >= 0.3) held.push_back(l);
    EXPECT_TRACE(held, c.expected);
}

// Taken from the run at 0.30 into the captor's hold; let go of at the reset at 2.00.
Lines captured(const char* state, const Lines& hold, const char* lastSkill) {
    // Builds a row's whole trace from the three parts that vary. The capture leaves and re-enters
    // the main state, and the loss, @91, is announced once before the type is looked at, so these
    // lines are the same for each captor.
    Lines l{"0.30 crew: exit RunningState",  "0.30 crew: skill running stop 18", "0.30 crew: exit MainState",
            "0.30 crew: enter MainState",    "0.30 crew: enter ChoiceEntry",     "0.30 crew: enter MainChoice",
            "0.30 crew: enter CapturedState", "0.30 crew: send * @91",           "0.30 crew: camera zoom R4411",
            "0.30 crew: enter CapturedEntry", "0.30 crew: enter CaptorChoice",
            std::string("0.30 crew: enter ") + state};
    // The hold's own skill lines go between the capture and the reset, so their times must lie
    // from 0.30 up to 2.00 for the list to stay in order.
    l.insert(l.end(), hold.begin(), hold.end());
    // The last skill is the one still playing at the reset, not the first one of the hold: for the
    // handcart it is "on handcart", since "Handcart Worker" has ended at 1.30. Its line always
    // ends in 0, so the last skill of a new row must be one that was started with 0.
    const Lines reset{std::string("2.00 crew: exit ") + state,
                      std::string("2.00 crew: skill ") + lastSkill + " stop 0",
                      "2.00 crew: exit CapturedState",
                      "2.00 crew: exit MainState",
                      "2.00 crew: camera priority 0",
                      "2.00 crew: enter MainState",
                      "2.00 crew: enter ChoiceEntry",
                      "2.00 crew: enter MainChoice",
                      "2.00 crew: enter RestState",
                      "2.00 crew: skill at_rest start 0",
                      "2.10 crew: camera priority 0"};
    l.insert(l.end(), reset.begin(), reset.end());
    return l;
}

// The state is given twice in each row, once for the check at 2.0 and once for the trace, and both
// must agree. H2005 and H2004 have no hold of their own and fall back to the guard's. Only h2007
// and mk0043 are expected to keep the crew member attached after the reset.
const CaptureCase kCaptures[] = {
    {"AGuard", "H2002", true, "CapturedByGuardState", false,
     captured("CapturedByGuardState", {"0.30 crew: skill guard start 0"}, "guard")},
    {"ASentry", "h2003", true, "CapturedBySentryState", false,
     captured("CapturedBySentryState", {"0.30 crew: skill sentry start 0"}, "sentry")},
    {"AHandcartWorkerGrabsItOnceThenItRides", "h2007", true, "CapturedByHandcartWorkerState", true,
     captured("CapturedByHandcartWorkerState",
              {"0.30 crew: skill Handcart Worker start 20", "1.30 crew: skill Handcart Worker end 20",
               "1.30 crew: skill on handcart start 0"},
              "on handcart")},
    {"AShark", "mk0043", true, "CapturedBySharkState", true,
     captured("CapturedBySharkState", {"0.30 crew: skill shark start 0"}, "shark")},
    {"AnyOtherCaptorHoldsItAsAGuard", "H2005", true, "CapturedByGuardState", false,
     captured("CapturedByGuardState", {"0.30 crew: skill guard start 0"}, "guard")},
    {"WithoutTheCaptorsNodeItIsHeldWhereItIs", "H2004", false, "CapturedByGuardState", false,
     captured("CapturedByGuardState", {"0.30 crew: skill guard start 0"}, "guard")},
};
INSTANTIATE_TEST_SUITE_P(Table, Captures, ::testing::ValuesIn(kCaptures), [](const auto& i) { return std::string(i.param.name); });

}  // namespace
