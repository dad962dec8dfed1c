#pragma once
// How the villain's objects activate each other: a pressed plunger activator or a door panel
// that has counted enough sends 38 to every unit whose "Tagname" equals its own "Activate";
// doors and panels count the 38 they get up to their "Number". Header only: compiled into
// each world plug-in that uses it.
#include <cstring>
#include <new>
#include <string>

#include "EventCodes.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

namespace world {

inline constexpr const char* kTagnameKey = "Tagname";
inline constexpr const char* kActivateKey = "Activate";
inline constexpr const char* kNumberKey = "Number";

// The actor's attribute when it is text (not a number that reads as text); false, out
// untouched, otherwise or for a null actor.
inline bool textAttribute(const KxActor* actor, const char* name, std::string& out) {
    const KxAttrValue* v = actor ? actor->GetAttributeValue(name) : nullptr;
    if (!v || v->type != KxAttrValue::Text) return false;
    out = v->s;
    return true;
}

// The name the 25 being delivered carries; null for any other event.
inline const char* announcedAttribute(KxBehavior* b) {
    const auto* e = b ? KxEventCast<KxAttributeEvent>(b->getEvent()) : nullptr;
    return e ? e->GetAttributeName() : nullptr;
}

// 38 from self to every other unit of its space whose text "Tagname" equals tag exactly (an
// empty tag matches an empty "Tagname"); answers the sends, none without a space.
inline int activateTaggedUnits(KxActor* self, const std::string& tag) {
    if (!self || !self->space) return 0;
    int sent = 0, it = 0;
    std::string tagname;
    while (KxActor* unit = self->space->GetNextActor(&KxUnit::m_RTTI, it)) {
        if (unit == self || !textAttribute(unit, kTagnameKey, tagname) || tagname != tag) continue;
        if (KxEvent* e = new (std::nothrow) KxActorEvent(self, kx::EV_ACTIVATE)) {
            KxEventManager::SendEvent(unit, e);
            ++sent;
        }
    }
    return sent;
}

// One more 38 counted: true once count equals the actor's int "Number" (never for a "Number"
// of 0 or less); without "Number" the first one is enough and nothing is counted.
inline bool countActivation(const KxActor* self, int& count) {
    long number = 0;
    if (!self || !self->GetAttribute(kNumberKey, number)) return true;
    ++count;
    return count == number;
}

}  // namespace world
