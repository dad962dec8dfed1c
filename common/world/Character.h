#pragma once
// What the level's characters (the villain, the robot guide) share: the ends of their
// animations, their random draws and reseeding, and the voice player's on/off signal.
// Their skill fields use units::startSkillInto and units::stopSkillIn (units/PassShow.h).
#include "EventCodes.h"
#include "crt/KxRand.h"
#include "ni/NiRefObject.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"
#include "units/PassShow.h"

namespace world {

// The activity the event being delivered names when it is an activity end (19); null otherwise.
inline KxSkill* finishedActivity(KxBehavior* b) {
    const auto* e = b ? KxEventCast<KxActivityEvent>(b->getEvent()) : nullptr;
    return e ? e->GetActivity() : nullptr;
}

// True when the event being delivered is the end of the field's activity (never for an empty field).
inline bool finished(KxBehavior* b, const NiPointer<KxSkill>& field) {
    return field && finishedActivity(b) == field.get();
}

// The field's activity, whatever it held, is replaced by a fresh start of the skill; the old
// one stops first, so that no activity runs on without a field that holds it.
inline void restartSkillIn(KxActor* actor, NiPointer<KxSkill>& field, const char* skill, int mode) {
    units::stopSkillIn(actor, field);
    units::startSkillInto(actor, field, skill, mode);
}

// A draw in 0 to 1: rand() times 1/32767 as a 32-bit float.
inline float randomUnit() { return static_cast<float>(kxcrt::rand()) * 3.0518509e-5f; }

// The seed of a character entering its idle states: the whole seconds of its space's
// elapsed time, 69 when it has no space.
inline constexpr unsigned kNoSpaceSeed = 69;
inline void reseed(const KxActor* self) {
    kxcrt::srand(self && self->space ? static_cast<unsigned>(static_cast<int>(self->space->elapsedTime)) : kNoSpaceSeed);
}

// The frame time of the actor's space; 0 without one.
inline float frameTimeOf(const KxActor* self) { return self && self->space ? self->space->frameTime : 0.0f; }

// The voice player's EV_SWITCH is a logical event, on when a line starts and off when it ends;
// any other class of 76 carries no such flag.
enum class Signal { On, Off, NoFlag };
inline Signal voiceSignal(const KxEvent* e) {
    const auto* logical = KxEventCast<KxLogicalEvent>(e);
    if (!logical) return Signal::NoFlag;
    return logical->GetFlag() ? Signal::On : Signal::Off;
}

}  // namespace world
