#pragma once
// Small helpers every crew state uses: skill fields, the crew member's axes, placement in
// its parent's frame, type codes, event payloads and the camera.
#include <cstring>
#include <strings.h>

#include "CrewMachine.h"
#include "ni/NiMatrix3.h"
#include "rootcore/KxEvent.h"

namespace crew {

// --- skill fields
// Starts the skill into the field when the field is empty.
void startSkill(KxActor* self, Skill& field, const char* name, int flags);
// Removes the activity, then lets go of it.
void stopSkill(KxActor* self, Skill& field);
// Lets go of the activity without removing it.
inline void releaseSkill(Skill& field) { field = nullptr; }

// --- axes (the crew member faces along its local -Y)
inline NiPoint3 backAxis(const NiAVObject* o) { return o->GetWorldRotate() * NiPoint3::UNIT_Y; }
inline NiPoint3 forwardAxis(const NiAVObject* o) { return o->GetWorldRotate() * -NiPoint3::UNIT_Y; }
inline NiPoint3 downAxis(const NiAVObject* o) { return o->GetWorldRotate() * -NiPoint3::UNIT_Z; }
// A world vector in the frame of o's rotation (the vector itself under the identity mark).
inline NiPoint3 intoFrameOf(const NiMatrix3& rotation, const NiPoint3& v) { return rotation.Transpose() * v; }
// v with its component along the unit vector n removed, scaled to unit length; zero when
// what is left is at most 1e-6 long.
NiPoint3 unitAcross(const NiPoint3& v, const NiPoint3& n);
// The rotation whose columns are the unit vectors s, f and u.
NiMatrix3 rotationFromColumns(const NiPoint3& s, const NiPoint3& f, const NiPoint3& u);

// --- type codes
inline bool sameCode(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
inline bool sameCodeAnyCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }
inline const char* typeOf(const KxActor* a) { return a ? a->GetTypeName() : ""; }

// --- the event being processed, when it is of class E
template <class E>
E* eventAs(KxBehavior* b) {
    return KxEventCast<E>(b->getEvent());
}

// --- the camera
// Queues the follow action on the crew member.
void cameraFollow(KxActor* self);
// Zooms on the crew member with the set-up named after its type code.
void cameraZoomOn(KxActor* self);
// Lowers the crew member's camera priority to 0.
void cameraLetGo(KxActor* self);

// Face frames of the head texture.
inline constexpr int kNormalFace = 0;
inline constexpr int kVictoryFace = 1;
inline constexpr int kZappedFace = 2;

}  // namespace crew
