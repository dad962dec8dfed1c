#pragma once
// Small helpers every crew state uses: skill fields, the crew member's axes, placement in
// its parent's frame, type codes, event payloads and the camera.
#include <cstring>
#include <strings.h>

#include "CrewMachine.h"
#include "ni/NiMatrix3.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxSkill.h"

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
// The rotation whose columns are the unit vectors s, f and u, with the identity mark when
// it is the identity.
NiMatrix3 rotationFromColumns(const NiPoint3& s, const NiPoint3& f, const NiPoint3& u);
// The rotation that stands a crew member on a face of normal n with its back axis kept as
// far as the face allows; false (m untouched) when the back axis runs along n.
bool uprightOn(const NiPoint3& back, const NiPoint3& n, NiMatrix3& m);

// --- placement (the actor's parent frame; nothing moves without a parent)
// Moves the actor by a world vector, then updates it.
void moveByWorld(KxActor* self, const NiPoint3& v);
// Puts the actor so that its node `feet` lies at the world point p, then updates it.
void putFeetAt(KxActor* self, const NiAVObject* feet, const NiPoint3& p);
// Gives the actor a world rotation, then updates it.
void setWorldRotation(KxActor* self, const NiMatrix3& world);
// The world position of node, or of the actor when the model lacks it.
inline NiPoint3 worldOf(const NiAVObject* node, const KxActor* self) {
    return node ? node->GetWorldTranslate() : self->GetWorldTranslate();
}

// --- the space's solid geometry
struct SegmentHit {
    NiPoint3 point, normal;
    KxActor* actor = nullptr;
};
// A sphere of radius swept from start to end in the actor's space, the actor itself left out;
// false without a space or a hit.
bool segmentTest(KxActor* self, const NiPoint3& start, const NiPoint3& end, float radius, SegmentHit& hit);

// --- the activity a 19 names, when the event is one
KxSkill* finishedActivity(KxBehavior* b);
inline bool finished(KxBehavior* b, const Skill& field) { return field && finishedActivity(b) == field.get(); }
// Every activity of the actor back to the start of its clip (the animation time set to 0).
void restartAnimations(KxActor* self);


// --- event lists of other actors (not counted)
bool listed(const ActorList& list, const KxActor* a);
// Whether o is node or lies above it.
bool isWithin(const NiAVObject* node, const NiAVObject* o);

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
// A tile or wall met once more while a run is on: unless exactly one camera action is
// queued, the camera stops following the crew member. A new one is listed.
void noteRepeat(R& r, KxActor* self, ActorList& list, KxActor* met);

// Face frames of the head texture.
inline constexpr int kNormalFace = 0;
inline constexpr int kVictoryFace = 1;
inline constexpr int kZappedFace = 2;

}  // namespace crew
