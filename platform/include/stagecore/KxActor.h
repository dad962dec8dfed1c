#pragma once
// Stagecore actors: scene nodes that carry behaviours, attributes and activities.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ni/NiMatrix3.h"
#include "ni/NiNode.h"
#include "ni/NiPoint3.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxAttribute.h"
#include "stagecore/KxSkill.h"

class KxBehavior;
class KxCollSphere;
class KxDynBody;
class KxDynWorld;
class KxSpace;
struct KxActorCollision;
struct KxModel;

class KxActor : public NiNode {
public:
    static const NiRTTI m_RTTI;
    const NiRTTI* GetRTTI() const override { return &m_RTTI; }

    KxActor(const char* typeName, const char* instanceName);
    ~KxActor() override;

    // Never null.
    const char* GetTypeName() const { return typeName_.c_str(); }
    const char* GetInstanceName() const { return instanceName_.c_str(); }
    const char* GetInstName() const { return instanceName_.c_str(); }

    // --- attributes: false and the value untouched when missing or not readable as the type
    bool GetAttribute(const char* name, long& value) const;
    bool GetAttribute(const char* name, int& value) const;
    bool GetAttribute(const char* name, float& value) const;
    bool GetAttribute(const char* name, std::string& value) const;
    // Bounded text form: always terminated, truncated to size - 1.
    bool GetAttribute(const char* name, char* value, std::size_t size) const;
    // Element index (0-based) of a comma-separated text list; false past the end.
    bool GetAttribute(const char* name, int index, std::string& value) const;
    // Writes (creating or retyping); with notify queues 25 naming the attribute to this actor.
    void SetAttribute(const char* name, long value, bool notify = true);
    void SetAttribute(const char* name, int value, bool notify = true) { SetAttribute(name, long(value), notify); }
    void SetAttribute(const char* name, float value, bool notify = true);
    void SetAttribute(const char* name, const char* value, bool notify = true);
    void SetAttributeValue(const char* name, const KxAttrValue& value, bool notify);
    bool HasAttribute(const char* name) const;
    void RemoveAttribute(const char* name);
    void RemoveIntAttribute(const char* name) { RemoveAttribute(name); }
    // Queues one 25 per attribute, in the order they were first set.
    void SendAttributeEvents();
    int GetNumAttributes() const { return static_cast<int>(attributes_.size()); }
    // Null out of range.
    const char* GetAttributeName(int i) const;
    const KxAttrValue* GetAttributeValue(const char* name) const;
    // Declares an attribute the unit menu offers, with its choices (a comma list); declaring
    // it again replaces the choices. A null name is ignored.
    void AddUIAttribute(const char* name, const char* choices);
    // The name of the next declared UI attribute from iterator (start at 0), in declaration
    // order; null at the end.
    const char* GetNextUIAttribute(int& iterator) const;

    // --- skills and activities
    // Starts the model's skill; null for a name the model lacks. The actor holds the
    // activity until it ends or is removed; the caller holds its own reference.
    KxSkill* AddSkill(const char* skill, int mode);
    // Re-adds a held activity (it continues from its curTime).
    void AddActivity(KxSkill* activity);
    // Ends an activity; one that would have ended by itself (KxSkill::EndsByItself) raises
    // 19 naming it, unless it is stopped from a state's exit code. A null, foreign or
    // finished one is ignored. Its node poses stay where its clip left them.
    void RemoveActivity(KxSkill* activity);
    // RemoveActivity for every held activity, in the order they were added.
    void RemoveAllActivities();
    // Switches every held activity on or off (KxSkill::Enable).
    void EnableAllActivities(bool on);
    // The model's skills in table order; iterator starts at 0. Null after the last.
    const KxSkillInfo* GetNextSkill(int& iterator) const;
    // Off: events are no longer delivered to the actor's behaviours (they are dropped, not
    // kept); on again: delivery resumes. On for a new actor.
    void EnableBehaviors(bool on) { behavioursEnabled_ = on; }
    bool BehaviorsEnabled() const { return behavioursEnabled_; }
    // The text attribute "Description" the level or model gives the actor; empty without.
    std::string GetDescription() const;
    int GetNumActivities() const { return static_cast<int>(activities_.size()); }
    KxSkill* GetActivity(int i) const;
    // Every activity the actor holds stands at the time (seconds) into its clip.
    void SetAnimTime(float seconds);
    // Advances every activity by dt (the update loop): the actor's motion and the node poses
    // of its clips (stagecore/KxModel.h), then the ends (19 queued).
    void AdvanceActivities(float dt, float elapsed);

    // --- attachment
    // Re-parents child under node (one of this actor's nodes; null: the actor itself).
    // keepWorld true keeps the child's world pose, false its local one. Attaching again to
    // this actor (at any of its nodes) raises nothing. Seating is the framework's: when this
    // actor's seat list (KxCompoundLogic::CanAttach) accepts a child that comes to hang on it,
    // the child is seated and 74 naming it is queued to this actor; a child seated elsewhere
    // that moves here first leaves that seat (75 to it). Other attachments raise nothing.
    void AttachActor(KxActor* child, NiNode* node, bool keepWorld);
    // Back under the child's space (or free), world pose kept; a child not attached here is
    // ignored. A seated child leaves its seat: 75 naming it is queued to this actor.
    void DetachActor(KxActor* child);
    // The unit this actor is seated on; null when it sits on none.
    KxActor* GetSeat() const { return seat_; }
    // Sub-actors in attachment order; iterator starts at 0. Null at the end.
    KxActor* GetNextSubActor(int& iterator) const;

    // --- the actor's own lights (every NiLight in its subtree)
    // They light the space too; true when the actor has a light.
    bool AttachLights(KxSpace* space);
    // They stop lighting the space; true when the actor has a light.
    bool DetachLights(KxSpace* space);
    // Switches them all; GetLightSwitch answers the first one's switch (false without lights).
    void SetLightSwitches(bool on);
    bool GetLightSwitch() const;

    // --- collision and dynamics (stagecore/KxCollision.h)
    // A trigger sphere around node (this actor or one of its nodes; null: the actor itself),
    // owned by the actor and valid while it lives. Null for a node of someone else or a
    // radius that is not a positive finite number.
    KxCollSphere* AddCollSphere(NiAVObject* node, float radius);
    // Switches contacts, trigger hits and body collisions between this actor and other off
    // (true) or on again (false), for both of them. Sweeps are not filtered.
    void IgnoreCollWith(KxActor* other, bool ignore);
    bool IsIgnoringCollWith(const KxActor* other) const;
    // The actor's body; create makes one when there is none. Null otherwise.
    KxDynBody* GetDynBody(bool create);
    // Ends the body (pointers to it dangle from here); without one nothing happens.
    void RemoveDynBody();
    // The dynamics world of the actor's space (create makes it); null in no space.
    KxDynWorld* GetDynWorld(bool create);
    // Spheres, body and ignored actors; null until one is made.
    KxActorCollision* GetCollision() const { return collision_; }

    // --- framework side ---
    // Builds the actor's nodes, skill table and default attributes from its model.
    void ApplyModel(const KxModel& model);
    const KxModel* GetModel() const { return model_; }
    // Its model makes a cutting edge (kept here: the model library may be cleared first).
    bool IsCutter() const { return cutter_; }
    // Its model's body mass: more than 0 for a heavy thing that falls while its space runs.
    float GetModelBodyMass() const { return modelBodyMass_; }
    // The actor owns its behaviour objects from here until RemoveBehaviors.
    void AddBehavior(KxBehavior* b);
    int GetNumBehaviors() const { return static_cast<int>(behaviours_.size()); }
    KxBehavior* GetBehavior(int i) const;
    // Runs the record operations of every behaviour; then the events that waited for
    // them are queued.
    void StartBehaviors();
    // removeRecord for every behaviour, then destroys the behaviour objects. Once.
    void RemoveBehaviors();
    bool IsStarted() const { return started_; }
    bool IsRemoved() const { return removed_; }
    // Delivers one event to every behaviour now (the queue calls it).
    void Deliver(KxEvent* e);
    // Events that arrived before the behaviours started.
    std::vector<KxEventRef>& PendingEvents() { return pending_; }
    // Live identity for the event queue: never reused within a process.
    std::uint64_t GetSerial() const { return serial_; }

    // What the update's passes read of every actor comes first, so that it shares a few
    // cache lines: its space and motion, then (private) its switches, activities, behaviours
    // and collision record.
    KxSpace* space = nullptr;
    NiPoint3 motionVector;  // world displacement per second of this update's skill move or body step; zero without one

private:
    bool started_ = false;
    bool removed_ = false;
    bool behavioursEnabled_ = true;
    std::vector<NiPointer<KxSkill>> activities_;
    std::vector<KxBehavior*> behaviours_;
    KxBehavior* firstBehaviour_ = nullptr;  // behaviours_'s first, kept here for the poll
    // (The passes over the space's lists read these next.)
    KxActorCollision* collision_ = nullptr;
    KxDynBody* body_ = nullptr;  // collision_'s body, kept here for the passes that ask
    float modelBodyMass_ = 0.0f;

public:
    KxActor* attachedTo = nullptr;
    unsigned char frameworkFlag = 0;
    unsigned char& unitFlag = frameworkFlag;  // the same byte under its other name
    NiPoint3 previousTranslation;  // local translation before the latest motion step
    // Local points that must each rest on another actor for the actor to stand (its model's).
    std::vector<NiPoint3> supportPoints;

    // --- framework side: what its space keeps about it
    // Its place in its space's list of actors (larger: later; 0 while in no space), and the
    // space's lists it stands in (KxSpace::GetCollidableActors, GetAnimatedActors).
    std::uint64_t spaceOrder = 0;
    bool listedCollidable = false;
    bool listedAnimated = false;
    bool listedSphereOwner = false;
    // Its space has been told that its volumes changed since the collision index last read
    // them (it is told once until then), and whether a volume was set or a node came or went
    // among them; its place in the index's slots (checked: -1 or another actor's is none).
    bool collisionMoved = false;
    bool collisionStructure = true;
    int collisionSlot = -1;
    // Its world transform and its subtree's, as NiNode's; its space hears that its volumes
    // moved.
    void Update() override;
    // Ask the memory for what the update loop reads of this actor and, once that is there,
    // for its first behaviour; nothing else happens. Walking thousands of actors, the next
    // ones arrive while one is worked on.
    void PrefetchHot() const {
        // Every cache line from the node's velocity to the first behaviour, wherever they fall.
        const char* from = reinterpret_cast<const char*>(&worldVelocity);
        const char* to = reinterpret_cast<const char*>(&firstBehaviour_ + 1);
        for (const char* p = from; p < to; p += 64) __builtin_prefetch(p);
        __builtin_prefetch(to - 1);
    }
    void PrefetchBehaviour() const {
        if (firstBehaviour_) __builtin_prefetch(firstBehaviour_);
    }
    // The first of its behaviours (the poll's), or null.
    KxBehavior* FirstBehaviour() const { return firstBehaviour_; }

protected:
    bool TakeVolumeChange(bool structure) override;

private:
    std::string typeName_, instanceName_;
    const KxModel* model_ = nullptr;
    std::vector<std::pair<std::string, KxAttrValue>> attributes_;
    std::vector<std::pair<std::string, std::string>> uiAttributes_;  // name, choices
    std::vector<KxActor*> subActors_;  // attached children; they hold no reference back
    std::vector<KxEventRef> pending_;
    std::uint64_t serial_;
    KxActor* seat_ = nullptr;
    bool cutter_ = false;  // not counted: the seat forgets its riders when it goes
    void ReleaseCollision();  // the destructor's part in Collision.cpp
    void StopActivity(KxSkill* activity);  // one taken out of activities_
};

// What a subtree holds: its scene objects, the nodes among them, their collision volumes
// and the actors (the root included), and the box around those volumes in the root's own
// coordinates (both corners zero without a volume). From the last Update's transforms.
struct SceneGraphStats {
    int objects = 0;
    int nodes = 0;
    int volumes = 0;
    int actors = 0;
    NiPoint3 boundMin, boundMax;
};
// Fills stats for root's subtree (null: all zero). Without includeSubActors an actor that
// hangs in the subtree is counted but not walked into.
void GetSceneGraphStats(NiAVObject* root, SceneGraphStats& stats, bool includeSubActors);

// Units, crew members and every actor a unit walks over.
class KxUnit : public KxActor {
public:
    static const NiRTTI m_RTTI;
    const NiRTTI* GetRTTI() const override { return &m_RTTI; }
    using KxActor::KxActor;
};

// The level environment.
class KxEnv : public KxActor {
public:
    static const NiRTTI m_RTTI;
    const NiRTTI* GetRTTI() const override { return &m_RTTI; }
    using KxActor::KxActor;
};
