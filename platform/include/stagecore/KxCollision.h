#pragma once
// Stagecore collision and dynamics: trigger spheres, dynamic bodies and their world, and the
// framework's events for them (39 sphere hits, 52 collisions, 53 contacts).
//
// One update (platform/src/Update.cpp) runs, after the activities advance:
//   KxStepDynamics   bodies move by a swept step of their volume; skill movers are tested for
//                    touching; 52 and 53 are queued (at most one per pair and update);
//   KxTestCollSpheres 39 for every other actor overlapping a trigger sphere;
//   KxTestCuts       67 to a rope whose course came to cross a cutter's edge;
//   ... the timer and the drain ...
//   KxSettleDynBodies bodies that hit something lose the inward part of their velocity.
// The settling waits for the drain so that the receivers of 52 and 53 see the velocity the
// body struck with (a bounce reads it, then replaces it with SetVelocity).
#include "ni/NiObject.h"
#include "ni/NiPoint3.h"
#include "rootcore/KxEvent.h"

class KxActor;
class KxSpace;
class NiAVObject;

// A trigger sphere (KxActor::AddCollSphere). Owned by its actor; the handle stays valid
// while the actor lives, and 39 names it.
class KxCollSphere {
public:
    // Made by KxActor::AddCollSphere; a node below the owner is held by counted reference.
    KxCollSphere(KxActor* owner, NiAVObject* node, float radius);
    KxCollSphere(const KxCollSphere&) = delete;
    KxCollSphere& operator=(const KxCollSphere&) = delete;

    KxActor* GetOwner() const { return owner_; }
    // The node it was placed around; null when it is centred on the actor.
    NiAVObject* GetNode() const { return node_; }
    // In the node's coordinates: the world radius is radius times the node's world scale.
    float radius;

private:
    KxActor* owner_;
    NiAVObject* node_;
    NiPointer<NiAVObject> keep_;  // a node below the owner stays alive while the sphere does
};

// A dynamic body (KxActor::GetDynBody). Each update it moves by
//   displacement = velocity dt + ½ a dt²,  a = gravity + appliedForce / mass,
// swept with one sphere: the largest enabled sphere volume of its actor's own nodes, or,
// without one, the sphere around its enabled box volumes, or a point at the actor's origin.
// At a hit it stops at the contact and the rest of the step slides along the surface.
class KxDynBody {
public:
    // Made by KxActor::GetDynBody(true): at rest, mass 1.
    explicit KxDynBody(KxActor* owner) : owner_(owner) {}
    KxDynBody(const KxDynBody&) = delete;
    KxDynBody& operator=(const KxDynBody&) = delete;

    float mass = 1.0f;
    float& bodyMass = mass;  // the same float under its other name
    NiPoint3 velocity;
    NiPoint3& bodyVelocity = velocity;  // the same vector under its other name
    // The velocity of the latest step's move (its displacement over the frame time, before a
    // contact cut it short): the direction the body travels in.
    NiPoint3 moveVector;
    // The velocity it struck with at its latest contact (kept until the next one).
    NiPoint3 impactVelocity;
    float bodyParam = 1.0f;  // for the plug-ins; the dynamics do not read it
    bool bodyFlag = false;   // for the plug-ins; the dynamics do not read it
    // Added into the motion every step until someone changes it (it persists).
    NiPoint3 appliedForce;

    // A mass of 0 or less ignores appliedForce.
    void SetMass(float m) { mass = m; }
    // Replaces the velocity (a receiver of 52 or 53 that calls it keeps its own velocity).
    void SetVelocity(const NiPoint3& v) { velocity = v; }
    // The actor whose body it is.
    KxActor* GetActor() const { return owner_; }

    // --- framework side ---
    // The surfaces of the latest step, waiting for KxSettleDynBodies.
    static constexpr int kMaxPending = 4;
    NiPoint3 pendingNormals[kMaxPending];
    int pendingCount = 0;
    NiPoint3 struckVelocity;

private:
    KxActor* owner_;
};

// The dynamics world of a space (KxActor::GetDynWorld); the space holds it.
class KxDynWorld : public NiExtraData {
    NI_DECLARE_RTTI;
    KxDynWorld() = default;
    ~KxDynWorld() override;
    NiPoint3 gravity{0.0f, 0.0f, -400.0f};
};

// 39: an actor overlaps a trigger sphere of the receiver.
class KxSphereHitEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Sphere;
    // Code 39; holds the actor and the node by counted reference (the sphere is the owner's).
    KxSphereHitEvent(KxActor* actor, KxCollSphere* sphere, NiAVObject* node);
    ~KxSphereHitEvent() override;
    // The actor in the sphere; may be null in an injected event.
    KxActor* GetActor() const { return actor_; }
    // Compare with the handles AddCollSphere answered.
    KxCollSphere* GetSphere() const { return sphere_; }
    // The sphere's node; null for a sphere centred on its actor.
    NiAVObject* GetNode() const { return node_; }

private:
    KxActor* actor_;
    KxCollSphere* sphere_;
    NiAVObject* node_;
};

// 52 (the receiver's move met level geometry) and 53 (the receiver and another actor touch).
class KxContactEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Contact;
    // Code 52 or 53; holds the other actor and the node by counted reference.
    KxContactEvent(EventEnum code, KxActor* other, NiAVObject* node, const NiPoint3& point, const NiPoint3& normal);
    ~KxContactEvent() override;
    // 53: the other actor. 52: the environment actor, or null for geometry of no actor.
    KxActor* GetActor() const { return other_; }
    // The receiver's own node that touched.
    NiAVObject* GetNode() const { return node_; }
    // On the touched surface, in the world.
    const NiPoint3& GetPoint() const { return point_; }
    // Unit, in the world, pointing toward the receiver (a body landing on the receiver gives
    // the receiver a normal near -Z, the body one near +Z).
    const NiPoint3& GetNormal() const { return normal_; }

private:
    KxActor* other_;
    NiAVObject* node_;
    NiPoint3 point_, normal_;
};

// --- framework side: the update loop's steps (see the top of this file); a null space, a
// frame time that is not a positive finite number: nothing moves ---
void KxStepDynamics(KxSpace* space, float dt);
void KxTestCollSpheres(KxSpace* space);
// Every actor with the nodes "Blade" and "BladeTip" (a cutter) against every rope course
// (KxConnGeom) of its space: a span that crosses the edge from Blade to BladeTip — the two ends
// on opposite sides of the span's line, and the edge coming within KxRopeLogic::CUT_REACH of the
// span — when it did not at the previous test of that cutter and rope, queues to the rope a
// KxHitEvent 67: actor the cutter, point the edge (BladeTip minus Blade, world), object Blade.
void KxTestCuts(KxSpace* space);
void KxSettleDynBodies(KxSpace* space);
// The level's geometry is indexed anew at the first query of an update when it changed since it
// was last (the space hears of moved nodes, set volumes, nodes that come or go) and when the
// space's actors change; a caller that moved or added level geometry and sweeps before the
// next update says so here. (Actors' volumes are always read as they are.)
void KxCollisionChanged(KxSpace* space);
