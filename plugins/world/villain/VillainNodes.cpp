// The villain's node code: its stored pose, its lines, the pacing cycle, the defeat and the
// seated villain's rest.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "VillainRecord.h"
#include "frame/Frame.h"
#include "ni/NiMatrix3.h"
#include "ni/NiPoint3.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"
#include "units/PassShow.h"
#include "units/UnitProtocol.h"
#include "world/Character.h"

namespace villain {

using namespace kx;
using units::startSkillInto;
using units::stopSkillIn;
using world::Signal;

namespace {

constexpr const char* kPoseX = "loadx";
constexpr const char* kPoseY = "loady";
constexpr const char* kPoseZ = "loadz";
constexpr const char* kPoseAngle = "loadangle";
constexpr const char* kSeatedLevelType = "E3100";
constexpr const char* kLosingLevelType = "E4070";
constexpr const char* kVillainUnitType = "mk0061";

// Mode flags: a loop nothing waits for, a move played once whose end is reported.
constexpr int kLoop = 0;
constexpr int kOnce = 4;
constexpr int kOnceMove = 20;

KxActor* self(B* b) { return b ? b->getActor() : nullptr; }

// The rotation whose forward (applied to UNIT_Y) storePose measures as angle.
NiMatrix3 headingRotation(float angle) { return NiMatrix3(5, -angle); }

// Local rotation under the parent for a world rotation (the world one itself under an
// identity parent).
NiMatrix3 localRotation(const NiNode* parent, const NiMatrix3& world) {
    const NiMatrix3& pr = parent->GetWorldRotate();
    return pr.IsIdentity() ? world : NiMatrix3::TransposeTimes(pr, world);
}

// Puts the villain at its stored pose; false, changing nothing, without the four attributes
// or without a parent.
bool applyStoredPose(KxActor* villain) {
    if (!villain) return false;
    NiPoint3 p;
    float angle = 0.0f;
    if (!villain->GetAttribute(kPoseX, p.x) || !villain->GetAttribute(kPoseY, p.y) ||
        !villain->GetAttribute(kPoseZ, p.z) || !villain->GetAttribute(kPoseAngle, angle))
        return false;
    NiNode* parent = villain->GetParent();
    if (!parent) return false;
    const NiMatrix3& pr = parent->GetWorldRotate();
    const NiPoint3 offset = p - parent->GetWorldTranslate();
    villain->SetTranslate(pr.IsIdentity() ? offset : pr.Transpose() * offset);
    villain->SetRotate(localRotation(parent, headingRotation(angle)));
    villain->Update();
    return true;
}

// A toggling state's line: a switch starts a line when none is spoken and ends the one that
// is, with the closing rest played once. An off signal never starts a line: the voice player
// sends off only to end a line, and the intro sends one more off after its line has ended.
void toggleLine(R& r, B* b, const char* speak, const char* closingRest, bool& lineEnded) {
    KxActor* villain = self(b);
    if (!r.speech) {
        if (world::voiceSignal(b->getEvent()) == Signal::Off) return;
        stopSkillIn(villain, r.rest);
        startSkillInto(villain, r.speech, speak, kLoop);
        return;
    }
    if (r.rest) return;
    lineEnded = true;
    stopSkillIn(villain, r.speech);
    startSkillInto(villain, r.rest, closingRest, kOnce);
}

void removeAll(B* b) {
    if (KxActor* villain = self(b)) villain->RemoveAllActivities();
}

}  // namespace

// ---------------------------------------------------------------- shared

int levelKind(const KxSpace* space) {
    if (!space || !space->envActor) return 0;
    const char* type = space->envActor->GetTypeName();
    if (std::strcmp(type, kSeatedLevelType) == 0) return kSeatedLevel;
    if (std::strcmp(type, kLosingLevelType) == 0) return kLosingLevel;
    return 0;
}

int activateVillainUnits(KxActor* villain) {
    if (!villain || !villain->space) return 0;
    int sent = 0;
    int it = 0;
    while (KxActor* unit = villain->space->GetNextActor(&KxUnit::m_RTTI, it)) {
        if (unit == villain) continue;
        const char* type = unit->GetTypeName();
        if (*type && strcasecmp(type, kVillainUnitType) == 0) sent += units::sendActorEvent(unit, villain, EV_ACTIVATE);
    }
    return sent;
}

void initVillain(R& r, B* b) {
    r.stateHistory = nullptr;
    KxActor* villain = self(b);
    r.levelType = levelKind(villain ? villain->space : nullptr);
    if (villain) villain->frameworkFlag = 1;
}

// The environment may be loaded after the villain: the level's kind is read again once the
// level stands, on the first poll and on every later choice.
int readLevelKind(R& r, B* b) {
    KxActor* villain = self(b);
    if (villain && villain->space && villain->space->envActor) r.levelType = levelKind(villain->space);
    return r.levelType;
}

const char* chooseStart(R& r, B* b) { return readLevelKind(r, b) == kSeatedLevel ? "ToM3100Start" : "ToNormalStart"; }
const char* chooseReset(R& r, B* b) { return readLevelKind(r, b) == kSeatedLevel ? "ToM3100" : "ToPace"; }

// ---------------------------------------------------------------- the pose

// The world position and the heading about Z, measured from UNIT_Y, into the four attributes.
void storePose(R&, B* b) {
    KxActor* villain = self(b);
    if (!villain) return;
    const NiPoint3& p = villain->GetWorldTranslate();
    villain->SetAttribute(kPoseX, p.x, true);
    villain->SetAttribute(kPoseY, p.y, true);
    villain->SetAttribute(kPoseZ, p.z, true);
    const NiMatrix3& rotation = villain->GetWorldRotate();
    const NiPoint3 forward = rotation.IsIdentity() ? NiPoint3::UNIT_Y : rotation * NiPoint3::UNIT_Y;
    const float d = forward * NiPoint3::UNIT_Y;
    float angle = d <= -1.0f ? NI_PI : d >= 1.0f ? 0.0f : std::acos(d);
    if (NiPoint3::UNIT_Y.Cross(forward).z < 0.0f) angle = -std::fabs(angle);
    villain->SetAttribute(kPoseAngle, angle, true);
}

bool restorePose(R&, B* b, int code) {
    if (code != EV_TICK) return true;
    return applyStoredPose(self(b));
}

void faceStoredHeading(R&, B* b) {
    KxActor* villain = self(b);
    float angle = 0.0f;
    if (!villain || !villain->GetAttribute(kPoseAngle, angle)) return;
    NiNode* parent = villain->GetParent();
    if (!parent) return;
    villain->SetRotate(localRotation(parent, headingRotation(angle)));
    villain->Update();
}

// ---------------------------------------------------------------- the start states and the win

void enterSeatedStart(R& r, B* b) {
    r.seatedSpeechDone = false;
    startSkillInto(self(b), r.rest, "seated_at_rest", kLoop);
}

void enterNormalStart(R& r, B* b) {
    r.speechDone = false;
    startSkillInto(self(b), r.rest, "at_rest", kLoop);
}

void enterWin(R& r, B* b) {
    r.winSpeechDone = false;
    startSkillInto(self(b), r.rest, "at_rest", kLoop);
}

void endSpeech(R& r, B* b) {
    removeAll(b);
    r.rest = nullptr;
    r.speech = nullptr;
}

bool seatedRestEnded(R& r, B* b, int code) {
    return code != EV_ACTIVITY_DONE || (world::finished(b, r.rest) && r.seatedSpeechDone);
}
bool normalRestEnded(R& r, B* b, int code) {
    return code != EV_ACTIVITY_DONE || (world::finished(b, r.rest) && r.speechDone);
}
bool winRestEnded(R& r, B* b, int code) {
    return code != EV_ACTIVITY_DONE || (world::finished(b, r.rest) && r.winSpeechDone);
}

void seatedStartSpeech(R& r, B* b) { toggleLine(r, b, "seated_speak", "seated_at_rest", r.seatedSpeechDone); }
void winSpeech(R& r, B* b) { toggleLine(r, b, "win", "at_rest", r.winSpeechDone); }

// On starts the line; off ends it with the rest played once, whose end moves on to pacing.
// The closing rest replaces a looping one that was still held (the intro can end before its
// line began).
void normalStartSpeech(R& r, B* b) {
    KxActor* villain = self(b);
    switch (world::voiceSignal(b->getEvent())) {
    case Signal::On:
        stopSkillIn(villain, r.rest);
        startSkillInto(villain, r.speech, "speak", kLoop);
        break;
    case Signal::Off:
        r.speechDone = true;
        stopSkillIn(villain, r.speech);
        world::restartSkillIn(villain, r.rest, "at_rest", kOnce);
        break;
    case Signal::NoFlag: break;
    }
}

// ---------------------------------------------------------------- pacing

void enterPacing(R& r, B* b) {
    r.paceDirection = 0;
    r.restCount = 0;
    startSkillInto(self(b), r.rest, "at_rest", kOnce);
    world::reseed(self(b));
}

void endPacing(R& r, B* b) {
    removeAll(b);
    r.paceRight = nullptr;
    r.rest = nullptr;
    r.paceLeft = nullptr;
    r.fidget = nullptr;
    r.turnRight = nullptr;
    r.turnLeft = nullptr;
    r.turn = nullptr;
}

// One step of the cycle per finished move: rest, fidget, rest, then a turn to one side, a
// pace, a turn about, the pace back and the turn to the front.
void pacingStep(R& r, B* b) {
    KxActor* villain = self(b);
    KxSkill* done = world::finishedActivity(b);
    if (!done) return;
    if (done == r.rest.get()) {
        ++r.restCount;
        if (r.restCount == 1) {
            stopSkillIn(villain, r.rest);
            startSkillInto(villain, r.fidget, "fidget", kOnce);
        } else if (r.paceDirection == 0) {
            const float x = world::randomUnit();
            stopSkillIn(villain, r.rest);
            r.restCount = 0;
            if (x > 0.5f) startSkillInto(villain, r.turnLeft, "turn left", kOnceMove);
            else startSkillInto(villain, r.turnRight, "turn right", kOnceMove);
        }
    } else if (done == r.fidget.get()) {
        stopSkillIn(villain, r.fidget);
        startSkillInto(villain, r.rest, "at_rest", kOnce);
    } else if (done == r.paceLeft.get()) {
        stopSkillIn(villain, r.paceLeft);
        if (r.paceDirection == 0) {
            r.paceDirection = -1;
            startSkillInto(villain, r.turn, "turn", kOnceMove);
        } else {
            startSkillInto(villain, r.turnRight, "turn right", kOnceMove);
        }
    } else if (done == r.paceRight.get()) {
        stopSkillIn(villain, r.paceRight);
        if (r.paceDirection == 0) {
            r.paceDirection = 1;
            startSkillInto(villain, r.turn, "turn", kOnceMove);
        } else {
            startSkillInto(villain, r.turnLeft, "turn left", kOnceMove);
        }
    } else if (done == r.turnLeft.get()) {
        stopSkillIn(villain, r.turnLeft);
        if (r.paceDirection == 0) {
            startSkillInto(villain, r.paceLeft, "pace left", kOnceMove);
        } else {
            r.paceDirection = 0;
            startSkillInto(villain, r.rest, "at_rest", kOnce);
        }
    } else if (done == r.turnRight.get()) {
        stopSkillIn(villain, r.turnRight);
        if (r.paceDirection == 0) {
            startSkillInto(villain, r.paceRight, "pace right", kOnceMove);
        } else {
            r.paceDirection = 0;
            startSkillInto(villain, r.rest, "at_rest", kOnce);
        }
    } else if (done == r.turn.get()) {
        stopSkillIn(villain, r.turn);
        if (r.paceDirection == -1) startSkillInto(villain, r.paceRight, "pace right", kOnceMove);
        else startSkillInto(villain, r.paceLeft, "pace left", kOnceMove);
    }
}

bool inLosingLevel(R& r, B* b, int code) { return code != EV_GOAL || readLevelKind(r, b) == kLosingLevel; }

// ---------------------------------------------------------------- the defeat

void enterLose(R& r, B* b) {
    r.firstSpeech = true;
    startSkillInto(self(b), r.rest, "at_rest", kLoop);
    applyStoredPose(self(b));
    r.loseTime = 0.0f;
    r.unitsActivated = false;
}

void loseSpeech(R& r, B* b) {
    KxActor* villain = self(b);
    switch (world::voiceSignal(b->getEvent())) {
    case Signal::On:
        stopSkillIn(villain, r.rest);
        if (r.firstSpeech) {
            startSkillInto(villain, r.speech, "speak", kLoop);
            r.firstSpeech = false;
        } else {
            startSkillInto(villain, r.lose, "lose", kOnceMove);
        }
        break;
    case Signal::Off:
        removeAll(b);
        r.speech = nullptr;
        r.rest = nullptr;
        if (r.lose) r.lose = nullptr;
        else startSkillInto(villain, r.rest, "at_rest", kLoop);
        break;
    case Signal::NoFlag: break;
    }
}

void loseTimer(R& r, B* b) {
    KxActor* villain = self(b);
    if (!r.lose || !villain || !villain->space) return;
    r.loseTime += villain->space->frameTime;
    if (!r.unitsActivated && r.loseTime > kUnitsActivateAfter) {
        activateVillainUnits(villain);
        r.unitsActivated = true;
    }
}

void endLose(R& r, B* b) {
    removeAll(b);
    r.rest = nullptr;
    r.speech = nullptr;
    r.lose = nullptr;
}

// ---------------------------------------------------------------- seated in the flying seat

void enterSeatedFlying(R& r, B* b) {
    r.idleRunning = true;
    r.idleTime = 0.0f;
    world::reseed(self(b));
    r.idleLimit = kFirstSeatedRest;
    startSkillInto(self(b), r.rest, "seated_at_rest", kLoop);
    r.outcome = 0;
}

void endSeatedFlying(R& r, B* b) {
    removeAll(b);
    r.fidget = nullptr;
    r.rest = nullptr;
    r.flying = nullptr;
}

bool hasSpace(R&, B* b, int code) { return code != EV_TICK || (self(b) && self(b)->space); }

void seatedIdle(R& r, B* b) {
    if (!r.idleRunning || !r.rest) return;
    r.idleTime += world::frameTimeOf(self(b));
    if (r.idleTime <= r.idleLimit) return;
    r.idleRunning = false;
    removeAll(b);
    r.rest = nullptr;
    r.speech = nullptr;
    r.flying = nullptr;
    const float x = world::randomUnit();
    if (x >= 0.5f) startSkillInto(self(b), r.fidget, "seated_fidget", kOnce);
    r.idleTime = 0.0f;
    r.idleLimit = world::randomUnit() * kSeatedRestRange;
}

void endSeatedFidget(R& r, B* b) {
    if (!world::finished(b, r.fidget)) return;
    stopSkillIn(self(b), r.fidget);
    r.idleRunning = true;
    startSkillInto(self(b), r.rest, "seated_at_rest", kLoop);
}

// A line ends by telling the seat; after the goal the seat's flight is shown.
void seatedFlyingSpeech(R& r, B* b) {
    KxActor* villain = self(b);
    if (!r.speech) {
        if (world::voiceSignal(b->getEvent()) == Signal::Off) return;
        removeAll(b);
        r.rest = nullptr;
        r.fidget = nullptr;
        startSkillInto(villain, r.speech, "seated_speak", kLoop);
        return;
    }
    stopSkillIn(villain, r.speech);
    if (villain) units::sendActorEvent(units::presentActor(villain->attachedTo), villain, EV_SWITCH);
    if (r.outcome == 1 && !r.flying) startSkillInto(villain, r.flying, "seated_flying", kLoop);
    else startSkillInto(villain, r.rest, "seated_at_rest", kLoop);
}

void markCrewLost(R& r, B*) { r.outcome = -1; }
void markGoal(R& r, B*) { r.outcome = 1; }

// ---------------------------------------------------------------- editing

void enterDragged(R& r, B* b) { startSkillInto(self(b), r.neutral, "neutral", kOnce); }
void exitDragged(R& r, B* b) { stopSkillIn(self(b), r.neutral); }

}  // namespace villain
