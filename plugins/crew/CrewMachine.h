/*
 * Holds the data and the transition tables that decide how a crew member reacts to each event. A
 * row's guard may refuse the event, its action prepares the record, and the target's entry
 * function then takes over; all of them share one CrewRecord. Many rows lead to MainChoice instead
 * of a fixed state, so the wanted branch has to be in the record before such a row is taken.
 * Captors, ladders, stairs and units each have a further choice of their own behind an entry port.
 */
#pragma once
// The crew member's machine: its record and its layout, one table of nodes and one of
// transitions. The node code lives in the files named in each group of declarations.
//
// CrewMachine
//   MainState                          history stateHistoryMain
//     CapturedState                    history stateHistoryCaptured
//       CapturedByGuardState ... CapturedBySharkState (7)
//       CapturedEntry -> CaptorChoice
//       CaptorChoice
//     FallingState
//     FlattenedState
//     HopState
//     LadderState                      history stateHistoryLadder
//       LadderDownState, LadderUpState
//       LadderEntry -> LadderChoice, LadderExit -> RunningState
//       LadderChoice
//     LandingBadState, LandingGoodState, LeverPullState, SolvedState
//     RestState                        the initial state
//     RunningState, SlidingState
//     StairsState                      history stateHistoryStairs
//       StairsDownState, StairsUpState
//       StairsEntry -> StairsChoice, StairsExit -> RunningState
//       StairsChoice
//     TrappedState, WallTurnState
//     UnitRideState                    history stateHistoryUnitRide
//       RideMk0048State ... RideW7201State (8)
//       UnitRideEntry -> UnitTypeChoice, UnitRideExit -> MainChoice
//       UnitTypeChoice
//     CarriedState, ZappedState
//     ChoiceEntry -> MainChoice, BoardEntry -> UnitRideEntry
//     MainChoice
//   DormantState                       no transitions: a removed crew member ignores everything
#include <memory>
#include <string>
#include <vector>

#include "frame/Frame.h"
#include "ni/NiAVObject.h"
#include "ni/NiPoint3.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"

// Forward declarations are enough here, because the header holds these two types only behind
// pointers.
class KxDynBody;
class NiPick;

namespace crew {

// The record owns the picker; its end also lets go of the space the picker holds.
struct PickDeleter {
    // Only declared here, since NiPick is an incomplete type in this header. The body sits in
    // CrewKit.cpp, which includes the full class, so that the delete there runs the real
    // destructor.
    void operator()(NiPick* pick) const;
};
using PickOwner = std::unique_ptr<NiPick, PickDeleter>;

using Skill = NiPointer<KxSkill>;  // a started skill, held until its state stops or releases it
using ActorList = std::vector<KxActor*>;  // not counted: insertion, membership, clearing, forgetting one

// One per crew actor. Every field starts zeroed; initActor sets the nodes and the defaults. Its
// pointers to other actors and their nodes are not counted: MainState forgets an actor that is
// removed wherever the record names it.
struct CrewRecord {
    // Entries are compared by address. One left behind after its actor is gone could match a
    // different actor allocated at the same place, so removal has to clear it from the list.
    ActorList bumpedActors;
    // As for every skill field, startSkill does nothing while this is filled. A state that ends
    // without stopping or releasing its skill would therefore not get the animation started on its
    // next entry.
    Skill fallingSkill;
    bool goActive = false;
    // The head exists as two nodes, one per level of detail. initCrew puts the normal face on
    // both, and a change of face has to reach both or it would show at one distance only.
    NiAVObject* headLod1 = nullptr;
    NiAVObject* headLod2 = nullptr;
    NiAVObject* hipsNode = nullptr;
    bool inMainSpace = false;
    // Set by initCrew. noteRepeat clears it together with the camera priority, so the flag and the
    // camera's own queue have to be changed as a pair.
    bool cameraFollow = false;
    KxActor* levitator = nullptr;
    Skill ladderUpSkill;
    Skill ladderDownSkill;
    Skill landingGoodSkill;
    KxActor* ridden = nullptr;
    // Null when the model has no node called "translation". worldOf then falls back to the actor's
    // own position, so the offset worked out in holdAtCaptorNode becomes zero and the actor's
    // origin sits on the captor's node.
    NiAVObject* translationNode = nullptr;
    bool puzzleSolved = false;
    Skill runningSkill;
    NiAVObject* prickNode = nullptr;
    Skill slidingSkill;
    Skill stairsDownSkill;
    Skill stairsUpSkill;
    // Given to the layout as a pointer to member for MainState's row. Each composite has a history
    // slot of its own, so that remembering a substate of one cannot overwrite what another
    // remembers.
    KxState* stateHistoryMain = nullptr;
    ActorList turnSenders;
    NiPoint3 launchVector;
    Skill zappedSkill;
    bool crewLost = false;
    std::string launchStyle;
    bool spaceLoaded = false;
    // Sole owner of the picker: initCrew's reset deletes an earlier one before the new one is
    // kept. The unique_ptr also makes the whole record impossible to copy.
    PickOwner groundPick;
    bool atRestPose = false;
    bool onFeet = false;
    // The message passed to MainChoice. "ToHop" here leads to HopState; an empty string, as before
    // initCrew, leads to RestState. It keeps its last value until something overwrites it, so a
    // row that relies on it without setting it follows an older wish.
    std::string wantedBranch;
    std::string trapSurface;
    KxState* stateHistoryCaptured = nullptr;
    // beginCapture clears this and captorNode, and chooseCaptor then fills them from the event.
    // The order matters: cleared afterwards, placeAtCaptor would find no captor and leave the crew
    // member where it stands.
    KxActor* captor = nullptr;
    // Counted, unlike captor, so the node stays valid for as long as the record holds it.
    // handcartStep needs that, because it reads the node again when the grab animation has ended,
    // long after the capture event.
    NiPointer<NiAVObject> captorNode;
    // One field per captor, plus onHandcartSkill for the second stage of the handcart worker's
    // hold. With separate fields handcartStep can tell the end of the grab from the end of any
    // other activity.
    Skill guardSkill, sentrySkill, radiationWorkerSkill, overallWorkerSkill, onHandcartSkill, handcartWorkerSkill,
        followerSkill, sharkSkill;
    // A plain pointer: the end of the record neither deletes nor releases the body.
    KxDynBody* dynBody = nullptr;
    Skill flailingSkill;
    KxActor* fallFromActor = nullptr;
    Skill launchSkill;
    int fallTicks = 0;
    const NiCollisionVolume* prickSphere = nullptr;
    Skill flattenedSkill;
    Skill flattenedSeatedSkill;
    Skill hopSkill;
    NiPoint3 hopStart;
    KxActor* ladderActor = nullptr;
    // The counted pointer keeps the node allocated but does nothing for ladderActor, which can
    // still dangle once its actor is removed. A test of the node alone therefore says nothing
    // about the actor.
    NiPointer<NiAVObject> ladderNode;
    KxState* stateHistoryLadder = nullptr;
    Skill landingBadSkill;
    Skill landingBadSeatedSkill;
    Skill leverRestSkill, leverPullASkill, leverPullBSkill;
    KxActor* lever = nullptr;
    Skill victorySkill;
    Skill solvedRestSkill;
    bool victoryFace = false;
    Skill fidgetSkill;
    Skill atRestSkill;
    Skill earphoneSkill;
    float idleTime = 0.0f;
    float idleLimit = 0.0f;
    int restTicks = 0;
    bool slideSeen = false;
    bool stairsSeen = false;
    NiPoint3 groundPoint;
    const NiCollisionVolume* runPrickSphere = nullptr;
    Skill offSlideSkill;
    KxActor* slider = nullptr;
    KxActor* stairsActor = nullptr;
    // Counted for the same reason as ladderNode, with stairsActor beside it left uncounted.
    NiPointer<NiAVObject> stairsNode;
    KxState* stateHistoryStairs = nullptr;
    int stairsSteps = 0;
    int stairsStepCount = 0;
    Skill trappedSkill;
    Skill wallTurnSkill;
    Skill wallStepSkill;
    int wallTurnTicks = 0;
    KxState* stateHistoryUnitRide = nullptr;
    // The rides, one group per ride state.
    Skill mk0048RestSkill;
    int mk0048Ticks = 0;
    // The ride states are siblings within UnitRideState, so only one of these groups is in use at
    // a time. Their values stay in the record between rides, which makes each begin function
    // responsible for starting from known ones.
    Skill w7004Fidget, w7004Jump, w7004Rest;
    float w7004Timer = 0.0f, w7004Delay = 0.0f;
    bool w7004Waiting = false;
    Skill w7022Fidget, w7022Fuse, w7022Rest;
    float w7022Timer = 0.0f, w7022Delay = 0.0f;
    bool w7022Waiting = false;
    Skill w7027Rest;
    Skill w7057Fidget, w7057Activated, w7057Rest;
    float w7057Timer = 0.0f, w7057Delay = 0.0f;
    // A number where the other rides have only flags: EV_ACTIVATE does not always end this ride,
    // because its row has a guard.
    int w7057Activations = 0;
    bool w7057Waiting = false;
    Skill w7165Fidget, w7165Rest;
    float w7165Timer = 0.0f, w7165Delay = 0.0f;
    bool w7165Waiting = false;
    Skill w7186Fidget, w7186Activated, w7186Rest;
    float w7186Timer = 0.0f, w7186Delay = 0.0f;
    bool w7186Waiting = false;
    Skill w7201Activated, w7201Rest;
    // Counted, so the node can be read on later ticks even if its actor has gone in the meantime.
    NiPointer<NiAVObject> carrierNode;
    float carryTime = 0.0f;
    float carryDuration = 0.0f;
    int zapTicks = 0;
};

using B = KxBehavior;
using R = CrewRecord;

// initActor's own work (CrewKit.cpp).
void initCrew(R& r, B* b);

// --- MainState.cpp: the machine-wide transitions and the main choice
bool propelGuard(R& r, B* b, int code);
// Runs once propelGuard has agreed, on the way to ChoiceEntry and MainChoice. The wanted branch
// has to be in place when it returns, because nothing further along that path sets one before the
// choice is made.
void propelAction(R& r, B* b);
// Guards EV_DISMOUNT. When it returns false this row is not taken, wantRest does not run, and the
// crew member keeps its present state.
bool noRunOn(R& r, B* b, int code);
void wantRest(R& r, B* b);
// Guards EV_CAPTURE for every state below MainState. After it agrees, wantBaddie has to ask for
// "ToBaddie", the one branch of MainChoice that leads to CapturedEntry.
bool capturable(R& r, B* b, int code);
void wantBaddie(R& r, B* b);
bool pushGuard(R& r, B* b, int code);
void pushAction(R& r, B* b);
// Internal, so the current state is neither left nor entered again. RestState has a row of its own
// for EV_GO, which starts the run when restGoGuard agrees.
void goAction(R& r, B* b);
void goalAction(R& r, B* b);
// Its row has no guard, so a reset is accepted in every state below MainState, the dead ends
// included. DormantState lies outside MainState and does not see it.
void resetAction(R& r, B* b);
// Tells the crew member's own removal from that of another actor. Its row must stay above the
// forgetRemoved row: that one has no guard, and if it were offered first it would take every
// removal, so DormantState would never be reached.
bool ownRemoval(R& r, B* b, int code);
void removalAction(R& r, B* b);
// Runs when ownRemoval has refused, so the event concerns another actor. The uncounted actor
// pointers at stake are levitator, ridden, captor, fallFromActor, ladderActor, lever, slider and
// stairsActor, besides the two actor lists. A new field of this kind has to be handled here as
// well.
void forgetRemoved(R& r, B* b);
void spaceLoadedAction(R& r, B* b);
void placedAction(R& r, B* b);
// The text returned has to equal the branch column of one of MainChoice's rows. A new row there
// also needs its name known to mainBranchFor, or the wish for it would turn into "ToRestChoice".
const char* chooseWantedBranch(R& r, B* b);
// The branch the main choice takes for a wanted branch: the name itself when it is one of
// the branches, "ToRestChoice" for any other text (the empty one included).
const char* mainBranchFor(const std::string& wanted);

// --- Falling.cpp
void startFalling(R& r, B* b);
// As an exit function it runs however the fall ends, by a landing, a trap or one of MainState's
// rows, so cleanup that must not be skipped belongs here and not in a row's action.
void endFalling(R& r, B* b);
// Serves both EV_COLLISION and EV_CONTACT. Returning true ends the fall through MainChoice, so the
// kind of landing has to be settled by then; returning false lets the fall go on.
bool decideLanding(R& r, B* b, int code);
void restoreCarrierCollision(R& r, B* b);
// Its row has no action, so this guard is the last function to run before the fall is left for
// MainChoice. A true result therefore needs the wanted branch already set.
bool checkTrappedSurface(R& r, B* b, int code);
// A laser hit in mid-fall changes only the animation, as the row is internal. The same event in
// RunningState leads to ZappedState.
void startFlailing(R& r, B* b);
// EV_ACTIVITY_DONE arrives for whichever activity has ended, so the guard has to single out the
// launch animation before endLaunchAnimation acts on it.
bool launchAnimationDone(R& r, B* b, int code);
void endLaunchAnimation(R& r, B* b);
// The dead-end announcement of every mishap state.
void announceLost(R& r, B* b);

// --- Landing.cpp
void beginGoodLanding(R& r, B* b);
// LandingGoodState goes to MainChoice at the end of an activity with neither guard nor action. The
// next branch must therefore be wanted earlier, on entry or during the ticks, or an older value
// decides.
void endGoodLanding(R& r, B* b);
// Shared by the ticks of HopState and LandingGoodState. While it refuses, the ground work of
// keepOnGroundAfterLanding and the step of hopPoll are skipped.
bool hasSpace(R& r, B* b, int code);
void keepOnGroundAfterLanding(R& r, B* b);
void beginBadLanding(R& r, B* b);
void endBadLanding(R& r, B* b);
// The row it guards is internal, and LandingBadState has no other. The crew member stays in this
// state until one of MainState's rows, such as a reset, takes it out.
bool badLandingDone(R& r, B* b, int code);
void sitDownAfterBadLanding(R& r, B* b);
void beginFlattened(R& r, B* b);
void endFlattened(R& r, B* b);
// Called without a guard for every activity that ends in FlattenedState, the seated one included
// if it ends, so it has to cope with being called more than once.
void sitDownAfterFlattened(R& r, B* b);
// Sets the crew member onto the ground below its hips (also used by the victory and the
// wall turn).
void snapToGround(R& r, KxActor* self, float lift, float length, float radius);

// --- TrappedZapped.cpp
void beginTrapped(R& r, B* b);
// TrappedState has no rows of its own, so this runs only when one of MainState's rows, such as a
// reset or a removal, takes the crew member out.
void endTrapped(R& r, B* b);
void beginZapped(R& r, B* b);
void endZapped(R& r, B* b);
// Runs on every tick with no guard, and it cannot leave ZappedState because its row is internal.
// Progress between ticks has to be kept in the record.
void zapStep(R& r, B* b);

// --- Rest.cpp: rest, lever and victory
void beginRest(R& r, B* b);
void endRest(R& r, B* b);
bool idleAnimationDone(R& r, B* b, int code);
void backToRest(R& r, B* b);
// Leads from EV_TIMER straight to SolvedState. MainChoice is not passed, so the wanted branch
// plays no part and may still hold an older value afterwards.
bool solvedWhileResting(R& r, B* b, int code);
// Decides on each tick whether chooseIdle runs. The row is internal, so a new idle animation
// starts without endRest and beginRest being run.
bool restTickGuard(R& r, B* b, int code);
void chooseIdle(R& r, B* b);
// With no action on its row, the guard has to set the wanted branch itself before it returns true,
// since MainChoice reads it next.
bool restContactGuard(R& r, B* b, int code);
bool restLadderGuard(R& r, B* b, int code);
bool restGoGuard(R& r, B* b, int code);
// A turn received at rest starts the run. The row has no action, so the turning itself has to be
// done inside this guard, before beginRunning.
bool restTurnGuard(R& r, B* b, int code);
void joinListening(R& r, B* b);
void beginLeverPull(R& r, B* b);
// Gets every finished activity in LeverPullState without a guard and has to work out from the
// skill fields which stage has ended. No row of the state leads out of it.
void leverStep(R& r, B* b);
void endLeverPull(R& r, B* b);
void beginVictory(R& r, B* b);
// Polled on each tick; startVictory follows only when it returns true. It has to refuse once the
// victory is under way, or startVictory would be called again on later ticks.
bool victoryPoll(R& r, B* b, int code);
void startVictory(R& r, B* b);
void endVictory(R& r, B* b);

// --- Running.cpp
void beginRunning(R& r, B* b);
void endRunning(R& r, B* b);
// When it agrees, stepBack still runs before MainChoice reads the wanted branch. When it refuses,
// the contact changes nothing through this row and the run goes on.
bool runContactGuard(R& r, B* b, int code);
void stepBack(R& r, B* b);
// Checked on EV_TIMER, apart from the ticks that drive stepOnPoll. Its row has no action, so what
// it finds ahead must be turned into a wanted branch here.
bool probeAhead(R& r, B* b, int code);
bool runsInSpace(R& r, B* b, int code);
void stepOnPoll(R& r, B* b);
bool runLadderGuard(R& r, B* b, int code);
// Runs before beginLeverPull, while the EV_LEVER event is still the current one, so this is the
// place to take from the event what the pull needs.
void grabLever(R& r, B* b);
bool slideGuard(R& r, B* b, int code);
bool stairsGuard(R& r, B* b, int code);
// Internal, so endRunning and beginRunning do not run and the running animation carries on through
// the turn. The corresponding turn at rest enters RunningState instead.
void obeyTurn(R& r, B* b);
// A direction tile's turn (shared with the rest): the tile is noted, the crew member moved
// back by the tile's offset and given the tile's rotation.
void takeTileTurn(R& r, KxActor* self, const KxHitEvent& e);

// --- HopLadder.cpp
void beginHop(R& r, B* b);
void endHop(R& r, B* b);
// Works in the air only, tick by tick. The end of an activity takes the hop straight to
// FallingState, which makes startFalling responsible for whatever follows.
void hopPoll(R& r, B* b);
// Entry function of the whole LadderState, run before chooseLadder and before either climb begins.
// leaveLadder is its counterpart and runs after the climb's own end function, whichever way the
// ladder is left.
void enterLadder(R& r, B* b);
void leaveLadder(R& r, B* b);
void beginClimbDown(R& r, B* b);
void endClimbDown(R& r, B* b);
void beginClimbUp(R& r, B* b);
void endClimbUp(R& r, B* b);
void climbContactDown(R& r, B* b);
void climbContactUp(R& r, B* b);
const char* chooseLadder(R& r, B* b);

// --- SlideStairs.cpp
void beginSlide(R& r, B* b);
void endSlide(R& r, B* b);
// One of two ways out of the slide, with slideDone as the other. Both go to MainChoice with no
// action, so each has to make sure of the wanted branch before it agrees.
bool slidePoll(R& r, B* b, int code);
bool slideDone(R& r, B* b, int code);
void enterStairs(R& r, B* b);
void leaveStairs(R& r, B* b);
// Belongs to StairsState, so it applies during a step up and a step down alike. When it agrees,
// the path goes through StairsEntry again and chooseStairs picks the direction afresh.
bool nextStairsGuard(R& r, B* b, int code);
void beginStepDown(R& r, B* b);
void endStepDown(R& r, B* b);
// While this refuses, the crew member stays in StairsDownState after an activity ends; when it
// agrees, StairsExit leads on to RunningState.
bool stepDownDone(R& r, B* b, int code);
void beginStepUp(R& r, B* b);
void endStepUp(R& r, B* b);
bool stepUpDone(R& r, B* b, int code);
// Returns "ToStairsDown" or "ToStairsUp". The ladder's shorter names would match no row of
// StairsChoice.
const char* chooseStairs(R& r, B* b);

// --- WallTurnCarried.cpp
void beginWallTurn(R& r, B* b);
void wallTurnPoll(R& r, B* b);
// Filters the finished activities, since the wall turn has two skills. Agreement leads to
// MainChoice with no action, so the wanted branch must be set by then.
bool wallTurnDone(R& r, B* b, int code);
void endWallTurn(R& r, B* b);
void beginCarried(R& r, B* b);
// While it refuses, CarriedState goes on. When it agrees, dropFromCarrier runs and the crew member
// starts running without passing MainChoice.
bool carryTimeGuard(R& r, B* b, int code);
// Bound to the tick row, because CarriedState has no exit function. Leaving by one of MainState's
// rows, such as a reset, does not call it.
void dropFromCarrier(R& r, B* b);

// --- Rides.cpp
void leaveUnitRide(R& r, B* b);
// Offers nine branches: one per ride state and "ToExitPortRest". The latter leaves UnitRideState
// at once and goes on to MainChoice, so a unit without a ride state still ends in a defined
// branch.
const char* chooseUnitBranch(R& r, B* b);
// Shared by the ticks of the W7004, W7022, W7057 and W7165 rides. Their timers stand still while
// it refuses, because the tick action is then skipped.
bool rideInSpace(R& r, B* b, int code);
void beginRideMk0048(R& r, B* b);
void endRideMk0048(R& r, B* b);
void mk0048Poll(R& r, B* b);
// Deactivation and departure are one step here: the EV_ACTIVATE row runs this action, then goes to
// UnitRideExit, and MainChoice picks what follows.
void mk0048Off(R& r, B* b);
void beginRideW7004(R& r, B* b);
void endRideW7004(R& r, B* b);
void w7004Tick(R& r, B* b);
// Internal, so an activation does not end the ride by itself. The crew member leaves only when
// w7004Done recognises the finished animation and w7004Launch has run. W7022 and W7201 follow the
// same two steps.
void w7004Activate(R& r, B* b);
bool w7004Done(R& r, B* b, int code);
void w7004Launch(R& r, B* b);
void beginRideW7022(R& r, B* b);
void endRideW7022(R& r, B* b);
void w7022Tick(R& r, B* b);
void w7022Activate(R& r, B* b);
// Besides the fuse this ride has fidget and rest skills, and each reports its end through the same
// event. Accepting the wrong one would launch the crew member early.
bool w7022Done(R& r, B* b, int code);
void w7022Launch(R& r, B* b);
void beginRideW7027(R& r, B* b);
void endRideW7027(R& r, B* b);
// The teeter's throw of a rider from its launch vector, at least 270 fast (zero stays zero).
NiPoint3 teeterThrow(const NiPoint3& launch);
// Leaves the ride directly on EV_ACTIVATE without waiting for an animation to end, and it is the
// only row RideW7027State has.
void w7027Launch(R& r, B* b);
void beginRideW7057(R& r, B* b);
void endRideW7057(R& r, B* b);
// Takes collisions and contacts alike and stays in the ride. MainChoice is not passed, so a wanted
// branch set here would have no effect until the ride is left.
void w7057Bump(R& r, B* b);
void w7057Tick(R& r, B* b);
// EV_ACTIVATE has no internal row in this ride, so whatever an activation that does not launch
// should change has to be done in this guard. Only a true result leads on to w7057Launch and out
// of the ride.
bool w7057Count(R& r, B* b, int code);
void w7057Launch(R& r, B* b);
void w7057Done(R& r, B* b);
void beginRideW7165(R& r, B* b);
void endRideW7165(R& r, B* b);
void w7165Cut(R& r, B* b);
// Runs for every finished activity without a guard. It cannot end the ride, which stops on
// EV_ACTIVATE through w7165Cut.
void w7165Done(R& r, B* b);
void w7165Tick(R& r, B* b);
void beginRideW7186(R& r, B* b);
void endRideW7186(R& r, B* b);
// The only tick row of this ride, and one that leads out of it. All work per tick therefore has to
// happen inside the guard, with false returned for as long as the ride should go on.
bool w7186Tick(R& r, B* b, int code);
void w7186Activate(R& r, B* b);
bool w7186Done(R& r, B* b, int code);
// Runs only after w7186Done has agreed. A ride ended by the tick guard skips it.
void w7186Hop(R& r, B* b);
void beginRideW7201(R& r, B* b);
void endRideW7201(R& r, B* b);
void w7201Activate(R& r, B* b);
// Separates the end of the activated animation from that of the rest animation; w7201Launch
// follows only on a true result.
bool w7201Done(R& r, B* b, int code);
void w7201Launch(R& r, B* b);

// --- Captured.cpp
void beginCapture(R& r, B* b);
// Reads captor and node from the current event, which has to be a KxHitEvent. Type "h2007" matches
// "H2007" whatever its case and returns "ToH2007", which leads to CapturedByHandcartWorkerState.
// An unlisted type or a missing captor or node gives "ToH2002", the guard's hold; without captor
// or node that animation plays, but the crew member is not attached.
const char* chooseCaptor(R& r, B* b);
void beginCapturedByGuard(R& r, B* b);
// Stops the skill first, then detaches the crew member from whatever it is attached to at that
// moment, which need not be the recorded captor. The sentry and the two workers without a handcart
// end in the same way.
void endCapturedByGuard(R& r, B* b);
void beginCapturedBySentry(R& r, B* b);
void endCapturedBySentry(R& r, B* b);
void beginCapturedByRadiationWorker(R& r, B* b);
void endCapturedByRadiationWorker(R& r, B* b);
void beginCapturedByOverallWorker(R& r, B* b);
void endCapturedByOverallWorker(R& r, B* b);
void beginCapturedByHandcartWorker(R& r, B* b);
// Removes every activity from the actor in one call, so both skill fields need only be released.
// The crew member is not detached.
void endCapturedByHandcartWorker(R& r, B* b);
// Acts once, when the grab has ended: it settles the crew member on the captor's node again, then
// swaps the grab for the held ride. Stopping the grab empties its field, so later finished
// activities fail the test and change nothing.
void handcartStep(R& r, B* b);
void beginCapturedByFollower(R& r, B* b);
// Stops the skill and leaves the attachment to the captor as it is, unlike the guard's ending. The
// shark's ending does the same.
void endCapturedByFollower(R& r, B* b);
void beginCapturedByShark(R& r, B* b);
void endCapturedByShark(R& r, B* b);

// The layout. Transitions are listed by source in member order; a state's rows are offered
// in the order written.
inline const frame::Layout<CrewRecord>& crewLayout() {
    using namespace kx;
    using Row = frame::Rows<CrewRecord>;
    using frame::External;
    using frame::Internal;
    using frame::Reentry;
    // Nodes refer to each other by text, so the compiler does not catch a misspelt parent, target
    // or branch. Only MainState and DormantState hang directly from Top. The table below is a
    // function-local static: it is built on the first call and shared by every crew machine, so
    // nothing belonging to a single crew member may go into it.
    constexpr const char* Top = frame::Top;
    // clang-format off
    static const frame::Layout<CrewRecord> layout{
        "CrewMachine",
        "RestState",
        {
            //              node                               parent            history / initial / entry, exit
            Row::composite("MainState",                        Top,              &R::stateHistoryMain),
            Row::composite("CapturedState",                    "MainState",      &R::stateHistoryCaptured, nullptr, beginCapture),
            Row::state("CapturedByGuardState",                 "CapturedState",  beginCapturedByGuard, endCapturedByGuard),
            Row::state("CapturedBySentryState",                "CapturedState",  beginCapturedBySentry, endCapturedBySentry),
            Row::state("CapturedByRadiationWorkerState",       "CapturedState",  beginCapturedByRadiationWorker, endCapturedByRadiationWorker),
            Row::state("CapturedByOverallWorkerState",         "CapturedState",  beginCapturedByOverallWorker, endCapturedByOverallWorker),
            Row::state("CapturedByHandcartWorkerState",        "CapturedState",  beginCapturedByHandcartWorker, endCapturedByHandcartWorker),
            Row::state("CapturedByFollowerState",              "CapturedState",  beginCapturedByFollower, endCapturedByFollower),
            Row::state("CapturedBySharkState",                 "CapturedState",  beginCapturedByShark, endCapturedByShark),
            Row::entryPort("CapturedEntry",                    "CapturedState"),
            Row::choice("CaptorChoice",                        "CapturedState",  chooseCaptor),
            Row::state("FallingState",                         "MainState",      startFalling, endFalling),
            Row::state("FlattenedState",                       "MainState",      beginFlattened, endFlattened),
            Row::state("HopState",                             "MainState",      beginHop, endHop),
            Row::composite("LadderState",                      "MainState",      &R::stateHistoryLadder, nullptr, enterLadder, leaveLadder),
            Row::state("LadderDownState",                      "LadderState",    beginClimbDown, endClimbDown),
            Row::state("LadderUpState",                        "LadderState",    beginClimbUp, endClimbUp),
            Row::entryPort("LadderEntry",                      "LadderState"),
            Row::exitPort("LadderExit",                        "LadderState"),
            Row::choice("LadderChoice",                        "LadderState",    chooseLadder),
            Row::state("LandingBadState",                      "MainState",      beginBadLanding, endBadLanding),
            Row::state("LandingGoodState",                     "MainState",      beginGoodLanding, endGoodLanding),
            Row::state("LeverPullState",                       "MainState",      beginLeverPull, endLeverPull),
            Row::state("SolvedState",                          "MainState",      beginVictory, endVictory),
            Row::state("RestState",                            "MainState",      beginRest, endRest),
            Row::state("RunningState",                         "MainState",      beginRunning, endRunning),
            Row::state("SlidingState",                         "MainState",      beginSlide, endSlide),
            Row::composite("StairsState",                      "MainState",      &R::stateHistoryStairs, nullptr, enterStairs, leaveStairs),
            Row::state("StairsDownState",                      "StairsState",    beginStepDown, endStepDown),
            Row::state("StairsUpState",                        "StairsState",    beginStepUp, endStepUp),
            Row::entryPort("StairsEntry",                      "StairsState"),
            Row::exitPort("StairsExit",                        "StairsState"),
            Row::choice("StairsChoice",                        "StairsState",    chooseStairs),
            Row::state("TrappedState",                         "MainState",      beginTrapped, endTrapped),
            Row::state("WallTurnState",                        "MainState",      beginWallTurn, endWallTurn),
            Row::composite("UnitRideState",                    "MainState",      &R::stateHistoryUnitRide, nullptr, nullptr, leaveUnitRide),
            Row::state("RideMk0048State",                      "UnitRideState",  beginRideMk0048, endRideMk0048),
            Row::state("RideW7004State",                       "UnitRideState",  beginRideW7004, endRideW7004),
            Row::state("RideW7022State",                       "UnitRideState",  beginRideW7022, endRideW7022),
            Row::state("RideW7027State",                       "UnitRideState",  beginRideW7027, endRideW7027),
            Row::state("RideW7057State",                       "UnitRideState",  beginRideW7057, endRideW7057),
            Row::state("RideW7165State",                       "UnitRideState",  beginRideW7165, endRideW7165),
            Row::state("RideW7186State",                       "UnitRideState",  beginRideW7186, endRideW7186),
            Row::state("RideW7201State",                       "UnitRideState",  beginRideW7201, endRideW7201),
            Row::entryPort("UnitRideEntry",                    "UnitRideState"),
            Row::exitPort("UnitRideExit",                      "UnitRideState"),
            Row::choice("UnitTypeChoice",                      "UnitRideState",  chooseUnitBranch),
            Row::state("CarriedState",                         "MainState",      beginCarried),
            Row::state("ZappedState",                          "MainState",      beginZapped, endZapped),
            Row::entryPort("ChoiceEntry",                      "MainState"),
            Row::entryPort("BoardEntry",                       "MainState"),
            Row::choice("MainChoice",                          "MainState",      chooseWantedBranch),
            Row::state("DormantState",                         Top),
        },
        {
            // source               triggers                          guard                 action                    target                            kind      branch
            {"MainState",           {EV_BOARD},                       nullptr,              nullptr,                  "BoardEntry",                     Reentry},
            {"MainState",           {EV_PROPEL},                      propelGuard,          propelAction,             "ChoiceEntry",                    Reentry},
            {"MainState",           {EV_DISMOUNT},                    noRunOn,              wantRest,                 "ChoiceEntry",                    Reentry},
            {"MainState",           {EV_CAPTURE},                     capturable,           wantBaddie,               "ChoiceEntry",                    Reentry},
            {"MainState",           {EV_PUSH},                        pushGuard,            pushAction,               "ChoiceEntry",                    Reentry},
            {"MainState",           {EV_GO},                          nullptr,              goAction,                 "MainState",                      Internal},
            {"MainState",           {EV_GOAL},                        nullptr,              goalAction,               "MainState",                      Internal},
            {"MainState",           {EV_RESET},                       nullptr,              resetAction,              "ChoiceEntry",                    Reentry},
            {"MainState",           {EV_ACTOR_REMOVED},               ownRemoval,           removalAction,            "DormantState",                   External},
            {"MainState",           {EV_ACTOR_REMOVED},               nullptr,              forgetRemoved,            "MainState",                      Internal},
            {"MainState",           {EV_SPACE_LOADED},                nullptr,              spaceLoadedAction,        "MainState",                      Internal},
            {"MainState",           {EV_ACTOR_ADDED},                 nullptr,              placedAction,             "MainState",                      Internal},

            {"CapturedEntry",       {},                               nullptr,              nullptr,                  "CaptorChoice"},
            {"CaptorChoice",        {},                               nullptr,              nullptr,                  "CapturedByGuardState",           External, "ToH2002"},
            {"CaptorChoice",        {},                               nullptr,              nullptr,                  "CapturedBySentryState",          External, "ToH2003"},
            {"CaptorChoice",        {},                               nullptr,              nullptr,                  "CapturedByRadiationWorkerState", External, "ToH2004"},
            {"CaptorChoice",        {},                               nullptr,              nullptr,                  "CapturedByOverallWorkerState",   External, "ToH2006"},
            {"CaptorChoice",        {},                               nullptr,              nullptr,                  "CapturedByHandcartWorkerState",  External, "ToH2007"},
            {"CaptorChoice",        {},                               nullptr,              nullptr,                  "CapturedByFollowerState",        External, "ToH2008"},
            {"CaptorChoice",        {},                               nullptr,              nullptr,                  "CapturedBySharkState",           External, "ToMK0043"},
            {"CapturedByHandcartWorkerState", {EV_ACTIVITY_DONE},     nullptr,              handcartStep,             "CapturedByHandcartWorkerState",  Internal},

            {"FallingState",        {EV_COLLISION, EV_CONTACT},       decideLanding,        restoreCarrierCollision,  "MainChoice"},
            {"FallingState",        {EV_TICK},                        checkTrappedSurface,  nullptr,                  "MainChoice"},
            {"FallingState",        {EV_LASER_HIT},                   nullptr,              startFlailing,            "FallingState",                   Internal},
            {"FallingState",        {EV_ACTIVITY_DONE},               launchAnimationDone,  endLaunchAnimation,       "FallingState",                   Internal},

            {"FlattenedState",      {EV_ACTIVITY_DONE},               nullptr,              sitDownAfterFlattened,    "FlattenedState",                 Internal},

            {"HopState",            {EV_TICK},                        hasSpace,             hopPoll,                  "HopState",                       Internal},
            {"HopState",            {EV_ACTIVITY_DONE},               nullptr,              nullptr,                  "FallingState"},

            {"LadderDownState",     {EV_CONTACT},                     nullptr,              climbContactDown,         "LadderDownState",                Internal},
            {"LadderDownState",     {EV_ACTIVITY_DONE},               nullptr,              nullptr,                  "LadderExit"},
            {"LadderUpState",       {EV_CONTACT},                     nullptr,              climbContactUp,           "LadderUpState",                  Internal},
            {"LadderUpState",       {EV_ACTIVITY_DONE},               nullptr,              nullptr,                  "LadderExit"},

            {"LadderEntry",         {},                               nullptr,              nullptr,                  "LadderChoice"},
            {"LadderExit",          {},                               nullptr,              nullptr,                  "RunningState"},
            {"LadderChoice",        {},                               nullptr,              nullptr,                  "LadderDownState",                External, "ToDown"},
            {"LadderChoice",        {},                               nullptr,              nullptr,                  "LadderUpState",                  External, "ToUp"},

            {"LandingBadState",     {EV_ACTIVITY_DONE},               badLandingDone,       sitDownAfterBadLanding,   "LandingBadState",                Internal},
            {"LandingGoodState",    {EV_TICK},                        hasSpace,             keepOnGroundAfterLanding, "LandingGoodState",               Internal},
            {"LandingGoodState",    {EV_ACTIVITY_DONE},               nullptr,              nullptr,                  "MainChoice"},

            {"LeverPullState",      {EV_ACTIVITY_DONE},               nullptr,              leverStep,                "LeverPullState",                 Internal},
            {"SolvedState",         {EV_TICK},                        victoryPoll,          startVictory,             "SolvedState",                    Internal},

            {"RestState",           {EV_ACTIVITY_DONE},               idleAnimationDone,    backToRest,               "RestState",                      Internal},
            {"RestState",           {EV_CONTACT},                     restContactGuard,     nullptr,                  "MainChoice"},
            {"RestState",           {EV_TIMER},                       solvedWhileResting,   nullptr,                  "SolvedState"},
            {"RestState",           {EV_TICK},                        restTickGuard,        chooseIdle,               "RestState",                      Internal},
            {"RestState",           {EV_CLIMB_LADDER},                restLadderGuard,      nullptr,                  "LadderEntry"},
            {"RestState",           {EV_GO},                          restGoGuard,          nullptr,                  "RunningState"},
            {"RestState",           {EV_TURN},                        restTurnGuard,        nullptr,                  "RunningState"},
            {"RestState",           {EV_LISTEN},                      nullptr,              joinListening,            "RestState",                      Internal},

            {"RunningState",        {EV_COLLISION, EV_CONTACT},       runContactGuard,      stepBack,                 "MainChoice"},
            {"RunningState",        {EV_TIMER},                       probeAhead,           nullptr,                  "MainChoice"},
            {"RunningState",        {EV_TICK},                        runsInSpace,          stepOnPoll,               "RunningState",                   Internal},
            {"RunningState",        {EV_LASER_HIT},                   nullptr,              nullptr,                  "ZappedState"},
            {"RunningState",        {EV_CLIMB_LADDER},                runLadderGuard,       nullptr,                  "LadderEntry"},
            {"RunningState",        {EV_LEVER},                       nullptr,              grabLever,                "LeverPullState"},
            {"RunningState",        {EV_SLIDE},                       slideGuard,           nullptr,                  "SlidingState"},
            {"RunningState",        {EV_CLIMB_STAIRS},                stairsGuard,          nullptr,                  "StairsEntry"},
            {"RunningState",        {EV_TURN},                        nullptr,              obeyTurn,                 "RunningState",                   Internal},
            {"RunningState",        {EV_CARRY},                       nullptr,              nullptr,                  "CarriedState"},

            {"SlidingState",        {EV_TICK},                        slidePoll,            nullptr,                  "MainChoice"},
            {"SlidingState",        {EV_ACTIVITY_DONE},               slideDone,            nullptr,                  "MainChoice"},

            {"StairsState",         {EV_CLIMB_STAIRS},                nextStairsGuard,      nullptr,                  "StairsEntry",                    Reentry},
            {"StairsDownState",     {EV_ACTIVITY_DONE},               stepDownDone,         nullptr,                  "StairsExit"},
            {"StairsUpState",       {EV_ACTIVITY_DONE},               stepUpDone,           nullptr,                  "StairsExit"},
            {"StairsEntry",         {},                               nullptr,              nullptr,                  "StairsChoice"},
            {"StairsExit",          {},                               nullptr,              nullptr,                  "RunningState"},
            {"StairsChoice",        {},                               nullptr,              nullptr,                  "StairsDownState",                External, "ToStairsDown"},
            {"StairsChoice",        {},                               nullptr,              nullptr,                  "StairsUpState",                  External, "ToStairsUp"},

            {"RideMk0048State",     {EV_TICK},                        nullptr,              mk0048Poll,               "RideMk0048State",                Internal},
            {"RideMk0048State",     {EV_ACTIVATE},                    nullptr,              mk0048Off,                "UnitRideExit"},
            {"RideW7004State",      {EV_TICK},                        rideInSpace,          w7004Tick,                "RideW7004State",                 Internal},
            {"RideW7004State",      {EV_ACTIVATE},                    nullptr,              w7004Activate,            "RideW7004State",                 Internal},
            {"RideW7004State",      {EV_ACTIVITY_DONE},               w7004Done,            w7004Launch,              "UnitRideExit"},
            {"RideW7022State",      {EV_TICK},                        rideInSpace,          w7022Tick,                "RideW7022State",                 Internal},
            {"RideW7022State",      {EV_ACTIVATE},                    nullptr,              w7022Activate,            "RideW7022State",                 Internal},
            {"RideW7022State",      {EV_ACTIVITY_DONE},               w7022Done,            w7022Launch,              "UnitRideExit"},
            {"RideW7027State",      {EV_ACTIVATE},                    nullptr,              w7027Launch,              "UnitRideExit"},
            {"RideW7057State",      {EV_COLLISION, EV_CONTACT},       nullptr,              w7057Bump,                "RideW7057State",                 Internal},
            {"RideW7057State",      {EV_TICK},                        rideInSpace,          w7057Tick,                "RideW7057State",                 Internal},
            {"RideW7057State",      {EV_ACTIVATE},                    w7057Count,           w7057Launch,              "UnitRideExit"},
            {"RideW7057State",      {EV_ACTIVITY_DONE},               nullptr,              w7057Done,                "RideW7057State",                 Internal},
            {"RideW7165State",      {EV_ACTIVATE},                    nullptr,              w7165Cut,                 "UnitRideExit"},
            {"RideW7165State",      {EV_ACTIVITY_DONE},               nullptr,              w7165Done,                "RideW7165State",                 Internal},
            {"RideW7165State",      {EV_TICK},                        rideInSpace,          w7165Tick,                "RideW7165State",                 Internal},
            {"RideW7186State",      {EV_TICK},                        w7186Tick,            nullptr,                  "UnitRideExit"},
            {"RideW7186State",      {EV_ACTIVATE},                    nullptr,              w7186Activate,            "RideW7186State",                 Internal},
            {"RideW7186State",      {EV_ACTIVITY_DONE},               w7186Done,            w7186Hop,                 "UnitRideExit"},
            {"RideW7201State",      {EV_ACTIVATE},                    nullptr,              w7201Activate,            "RideW7201State",                 Internal},
            {"RideW7201State",      {EV_ACTIVITY_DONE},               w7201Done,            w7201Launch,              "UnitRideExit"},
            {"UnitRideEntry",       {},                               nullptr,              nullptr,                  "UnitTypeChoice"},
            {"UnitRideExit",        {},                               nullptr,              nullptr,                  "MainChoice"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "UnitRideExit",                   External, "ToExitPortRest"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "RideMk0048State",                External, "ToMk0048"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "RideW7004State",                 External, "ToW7004"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "RideW7022State",                 External, "ToW7022"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "RideW7027State",                 External, "ToW7027"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "RideW7057State",                 External, "ToW7057"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "RideW7165State",                 External, "ToW7165"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "RideW7186State",                 External, "ToW7186"},
            {"UnitTypeChoice",      {},                               nullptr,              nullptr,                  "RideW7201State",                 External, "ToW7201"},

            {"WallTurnState",       {EV_TICK},                        nullptr,              wallTurnPoll,             "WallTurnState",                  Internal},
            {"WallTurnState",       {EV_ACTIVITY_DONE},               wallTurnDone,         nullptr,                  "MainChoice"},

            {"CarriedState",        {EV_TICK},                        carryTimeGuard,       dropFromCarrier,          "RunningState"},
            {"ZappedState",         {EV_TICK},                        nullptr,              zapStep,                  "ZappedState",                    Internal},

            {"ChoiceEntry",         {},                               nullptr,              nullptr,                  "MainChoice"},
            {"BoardEntry",          {},                               nullptr,              nullptr,                  "UnitRideEntry"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "CapturedEntry",                  External, "ToBaddie"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "FallingState",                   External, "ToFallingChoice"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "FlattenedState",                 External, "ToFlattened"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "HopState",                       External, "ToHop"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "LandingBadState",                External, "ToLandingBad"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "LandingGoodState",               External, "ToLandingGood"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "RestState",                      External, "ToRestChoice"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "RunningState",                   External, "ToRun"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "SolvedState",                    External, "ToSolved"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "TrappedState",                   External, "ToTrapped"},
            {"MainChoice",          {},                               nullptr,              nullptr,                  "WallTurnState",                  External, "ToTurn"},
        },
        initCrew,
    };
    // clang-format on
    return layout;
}

}  // namespace crew
