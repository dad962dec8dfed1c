#pragma once
// The skill fields of unit records (start into an empty field, stop and release), and what
// the direction tile and the levitator show: "on" while they wait, "neutral" for a little
// over a second after each pass they accept, then "on" again. The show is written once for
// any record that keeps the four fields both units keep: onActivity, neutralActivity
// (counted activities), neutralShown and neutralTime. Also the off state that the powered
// units share (startNeutral, stopNeutral).
#include <concepts>

#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

namespace units {

// Start the skill into the field, only when the field is empty; a model without the skill
// leaves the field empty.
inline void startSkillInto(KxActor* actor, NiPointer<KxSkill>& field, const char* skill, int mode) {
    if (!field && actor) field = actor->AddSkill(skill, mode);
}
// Stop the field's activity and release it; an empty field or a null actor only releases.
inline void stopSkillIn(KxActor* actor, NiPointer<KxSkill>& field) {
    if (actor && field) actor->RemoveActivity(field);
    field = nullptr;
}

inline constexpr const char* kOnSkill = "on";
inline constexpr const char* kNeutralSkill = "neutral";
inline constexpr int kOnMode = 0;       // a loop nothing waits for
inline constexpr int kNeutralMode = 4;  // played once
// "neutral" ends once it has been shown longer than this (frame time summed on each poll).
inline constexpr float kNeutralSeconds = 1.0f;

template <class R>
concept PassShowRecord = requires(R& r) {
    { r.onActivity } -> std::convertible_to<KxSkill*>;
    { r.neutralActivity } -> std::convertible_to<KxSkill*>;
    r.neutralShown = true;
    r.neutralTime = 0.0f;
};

// Entry of the working state: "on" unless it plays already.
template <PassShowRecord R>
void startOnShow(R& r, KxBehavior* b) {
    startSkillInto(b->getActor(), r.onActivity, kOnSkill, kOnMode);
}

// Exit of the working state: every activity of the unit ends.
template <PassShowRecord R>
void endShow(R& r, KxBehavior* b) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    r.onActivity = nullptr;
    r.neutralActivity = nullptr;
}

// An accepted pass: "on" gives way to "neutral"; a pass while "neutral" shows changes nothing.
template <PassShowRecord R>
void showNeutral(R& r, KxBehavior* b) {
    if (r.neutralShown) return;
    KxActor* self = b->getActor();
    stopSkillIn(self, r.onActivity);
    r.neutralTime = 0.0f;
    r.neutralShown = true;
    startSkillInto(self, r.neutralActivity, kNeutralSkill, kNeutralMode);
}

// Guard on the poll: true once "neutral" has been shown longer than kNeutralSeconds.
template <PassShowRecord R>
bool neutralTimer(R& r, KxBehavior* b, int code) {
    if (code != 0) return true;
    KxActor* self = b->getActor();
    if (!self || !self->space || !r.neutralShown) return false;
    r.neutralTime += self->space->frameTime;
    return r.neutralTime > kNeutralSeconds;
}

template <PassShowRecord R>
void endNeutralShow(R& r, KxBehavior* b) {
    KxActor* self = b->getActor();
    stopSkillIn(self, r.neutralActivity);
    startSkillInto(self, r.onActivity, kOnSkill, kOnMode);
    r.neutralShown = false;
}

// The off state of the powered units (the anti-gravity device, the motor laser): "neutral"
// played once while they wait for power, held in the record's neutralActivity.
template <class R>
concept NeutralRecord = requires(R& r) {
    { r.neutralActivity } -> std::convertible_to<KxSkill*>;
};

// Entry: "neutral" unless the record holds it already.
template <NeutralRecord R>
void startNeutral(R& r, KxBehavior* b) {
    startSkillInto(b->getActor(), r.neutralActivity, kNeutralSkill, kNeutralMode);
}

// Exit: "neutral" stops and the record lets go of it.
template <NeutralRecord R>
void stopNeutral(R& r, KxBehavior* b) {
    stopSkillIn(b->getActor(), r.neutralActivity);
}

// Reset: every activity ends and "on" starts afresh.
template <PassShowRecord R>
void restartShow(R& r, KxBehavior* b) {
    endShow(r, b);
    startSkillInto(b->getActor(), r.onActivity, kOnSkill, kOnMode);
    r.neutralTime = 0.0f;
    r.neutralShown = false;
}

}  // namespace units
