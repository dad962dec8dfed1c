#pragma once
// What the crew states ask about the ground and the things they touch. No state of their
// own: every input is passed in, and a missing input gives false, null or the zero vector.
#include "ni/NiPick.h"
#include "ni/NiPoint3.h"

class KxActor;
class NiAVObject;
class NiNode;
struct NiCollisionVolume;

namespace crew {

// The first real actor's hit under origin along direction: the picker aims at root, or at
// self's space without one. Skipped: empty slots, hidden objects, hits below a
// "nonsolid..." object when skipNonsolid is set, hits with no actor above them; rejected:
// self, an actor without a type code and the mind-control orb. Null without a picker, a
// target or a hit left; the record lives until the picker's next pick.
const NiPick::Record* pickBelow(KxActor* self, const NiPoint3& origin, const NiPoint3& direction, NiPick* picker,
                                NiNode* root, bool skipNonsolid);

// The first actor above node (node itself not counted); null at the top of the tree.
KxActor* owningActor(NiAVObject* node);

// Whether a contact at p (normal n) is a wall the running crew member turns at. translation
// is its "translation" node, unit the touched actor (null: level geometry), q the ground
// point it runs on.
bool isWallContact(KxActor* self, NiAVObject* translation, KxActor* unit, const NiPoint3& p, const NiPoint3& n,
                   const NiPoint3& q);

// False only for a connection (type code beginning "CN69", case included).
bool isNotConnection(const KxActor* actor);

// A contact with offset d (contact to sphere centre) on a face of normal n counts as ground
// to land on.
bool isGentleSlope(const KxActor* actor, const NiCollisionVolume* sphere, const NiPoint3& d, const NiPoint3& n);

// The world vector from p to the centre of sphere, a volume of node; zero without either.
NiPoint3 sphereCentreOffset(const NiCollisionVolume* sphere, const NiAVObject* node, const NiPoint3& p);

// Whether node or an object above it, below its actor, is named name (any case).
bool hasAncestorNamed(const NiAVObject* node, const char* name);

// The units a crew member works while riding them (the falling state leaves them behind).
bool isOperableUnit(const KxActor* actor);

// Whether a running crew member walks on over unit rather than turning at it.
bool isRunOnUnit(const KxActor* unit, const KxActor* crew);

// Shows frame of node's texture; nothing without a node, a texture or such a frame.
void setTextureFrame(NiAVObject* node, int frame);

}  // namespace crew
