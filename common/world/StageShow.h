#pragma once
// How the villain's objects show themselves: an actor's shadow switch and its animation
// clock. The stand-in platform draws no shadows, so the switch is recorded in the trace, as
// sounds and camera moves are ("shadow on" / "shadow off" on the actor's line). Header only:
// compiled into each world plug-in that uses it.
#include <string>

#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"

namespace world {

// The space's shadow of the actor on or off; nothing without a space or an actor.
inline void setActorShadow(KxSpace* space, KxActor* actor, bool on) {
    if (!space || !actor || !kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Message};
    r.actor = actor->GetInstanceName();
    r.text = on ? "shadow on" : "shadow off";
    kxtrace::Emit(r);
}

// Every activity the actor holds stands at the time (seconds) into its clip; nothing
// without an actor.
inline void setAnimTime(KxActor* actor, float seconds) {
    if (!actor) return;
    for (int i = 0; i < actor->GetNumActivities(); ++i) KxSkill::SetCurTime(actor->GetActivity(i), seconds);
}

}  // namespace world
