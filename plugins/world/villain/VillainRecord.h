#pragma once
// The villain's record, one per villain actor, and the code of its machine's nodes
// (VillainNodes.cpp), which the layout in VillainMachine.cpp names.
#include "ni/NiRefObject.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

class KxActor;
class KxSpace;

namespace villain {

// Activities are counted references, null when none; each field not set by initActor is set
// by the entry code of the state that uses it before it is read.
struct VillainRecord {
    NiPointer<KxSkill> fidget;  // "fidget" or "seated_fidget"
    NiPointer<KxSkill> rest;    // "at_rest" or "seated_at_rest"
    NiPointer<KxSkill> speech;  // "speak", "seated_speak" or "win"
    KxState* stateHistory = nullptr;  // MainState's history slot
    int levelType = 0;                // kSeatedLevel, kLosingLevel or 0
    bool seatedSpeechDone = false;    // SeatedStartState: a line has ended
    NiPointer<KxSkill> lose;
    bool firstSpeech = true;      // LoseState: the next line is the first
    bool unitsActivated = false;  // LoseState: the "mk0061" units have been activated
    float loseTime = 0.0f;        // LoseState: seconds since "lose" started
    bool speechDone = false;      // NormalStartState: a line has ended
    NiPointer<KxSkill> paceLeft, paceRight, turnLeft, turnRight, turn;
    int restCount = 0;      // PacingState: rest endings since the last turn
    int paceDirection = 0;  // PacingState: 0 outward, 1 back from the right, -1 back from the left
    bool winSpeechDone = false;  // WinState: a line has ended
    NiPointer<KxSkill> flying;   // "seated_flying"
    float idleTime = 0.0f;       // SeatedFlyingState: seconds at rest
    float idleLimit = 10.0f;     // SeatedFlyingState: rest before the next fidget
    bool idleRunning = true;     // SeatedFlyingState: the rest timer runs
    int outcome = 0;             // SeatedFlyingState: 1 after a goal, -1 after a lost crew member
    NiPointer<KxSkill> neutral;  // DraggedState
};

// The level kinds, from the environment actor's type code.
inline constexpr int kSeatedLevel = 3;  // "E3100": the villain sits in a flying seat
inline constexpr int kLosingLevel = 4;  // "E4070": the goal defeats the villain

// kSeatedLevel for an "E3100" environment, kLosingLevel for "E4070" (exact codes), 0 for any
// other, for a space without an environment actor and for no space.
int levelKind(const KxSpace* space);
// Sends EV_ACTIVATE, naming the villain, to every unit of its space (itself excepted) whose
// type code is "mk0061" in any case. Answers the sends.
int activateVillainUnits(KxActor* villain);

using R = VillainRecord;
using B = KxBehavior;

// initActor
void initVillain(R& r, B* b);
// choice points
const char* chooseStart(R& r, B* b);
const char* chooseReset(R& r, B* b);
// entry and exit code
void enterSeatedStart(R& r, B* b);
void enterNormalStart(R& r, B* b);
void enterWin(R& r, B* b);
void endSpeech(R& r, B* b);
void enterLose(R& r, B* b);
void endLose(R& r, B* b);
void enterPacing(R& r, B* b);
void endPacing(R& r, B* b);
void enterSeatedFlying(R& r, B* b);
void endSeatedFlying(R& r, B* b);
void enterDragged(R& r, B* b);
void exitDragged(R& r, B* b);
// guards
bool restorePose(R& r, B* b, int code);
bool seatedRestEnded(R& r, B* b, int code);
bool normalRestEnded(R& r, B* b, int code);
bool winRestEnded(R& r, B* b, int code);
bool inLosingLevel(R& r, B* b, int code);
bool hasSpace(R& r, B* b, int code);
// actions
void storePose(R& r, B* b);
void faceStoredHeading(R& r, B* b);
void seatedStartSpeech(R& r, B* b);
void normalStartSpeech(R& r, B* b);
void winSpeech(R& r, B* b);
void loseSpeech(R& r, B* b);
void loseTimer(R& r, B* b);
void pacingStep(R& r, B* b);
void seatedFlyingSpeech(R& r, B* b);
void seatedIdle(R& r, B* b);
void markCrewLost(R& r, B* b);
void markGoal(R& r, B* b);
void endSeatedFidget(R& r, B* b);

// Named once: the numbers the villain's behaviour fixes.
inline constexpr float kUnitsActivateAfter = 2.75f;  // seconds of "lose" before the units go
inline constexpr float kFirstSeatedRest = 10.0f;     // seconds at rest before the first fidget draw
inline constexpr float kSeatedRestRange = 20.0f;     // later rests: a random share of this

}  // namespace villain
