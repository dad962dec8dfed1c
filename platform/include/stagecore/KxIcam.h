#pragma once
// The interactive camera, as a recorder: actions, priorities, zoom and manoeuvres are kept and
// traced; an action leaves the list when its seconds have run out on the director's clock.
#include <string>
#include <vector>

#include "ni/NiPoint3.h"

class KxActor;

class KxIcam {
public:
    enum Maneuver { FOLLOW = 0, FIXED_PAN = 1, ABORT_CAM = 2, REWARD_CAM = 3 };

    struct Action {
        std::string actor;  // instance name of the actor it follows
        int number = 0;
        NiPoint3 offset;
        int type = 0;
        float seconds = 0.0f;
        float remaining = 0.0f;
    };
    // The queued actions; `count` is what callers read.
    struct ActionListType {
        int count = 0;
    };
    static ActionListType ActionList;

    // Queues one action for the actor (null is ignored).
    static void AddAction(KxActor* actor, int number, const NiPoint3& offset, int type, float seconds);
    // The actor's priority for the camera (0: do not follow it).
    static void SetActionPriority(KxActor* actor, int priority);
    static void AssignZoomActor(KxActor* actor, const char* typeCode);
    // The camera rides behind the actor: the manoeuvre becomes FOLLOW (null is ignored).
    static void AssignTranslateMan(KxActor* actor, const NiPoint3& offset, const NiPoint3& direction, float seconds);
    static void ChangeManeuver(int maneuverToUse);
    // Forgets every action and assignment.
    static void CleanUp();

    static int maneuver;
    static std::string DefaultCam;

    // --- framework side ---
    // Runs the queued actions' time down (the director's clock calls it).
    static void Advance(float dt);
    static const std::vector<Action>& Actions();
    // The priority last set for an actor's instance name; -1 when none was set.
    static int PriorityOf(const char* instance);
};
