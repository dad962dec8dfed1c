#pragma once
// Skills and activities: a model gives each actor type its skill table; AddSkill starts an
// activity, a counted object that records hold and compare with the one 19 names.
#include <string>
#include <utility>
#include <vector>

#include "ni/NiAVObject.h"
#include "ni/NiMatrix3.h"

#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"
#include "rootcore/KxEvent.h"

class KxActor;

// Key poses of one of the model's nodes over a skill's clip: the node's local translation
// and rotation at times into the clip. Each channel is optional; between two keys the pose
// runs straight (the rotation along the shortest arc), before the first key it is the first,
// after the last the last.
struct KxSkillTrack {
    struct Turn {  // a unit quaternion: cos(angle/2), axis * sin(angle/2)
        float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    };
    std::string node;
    std::vector<std::pair<float, NiPoint3>> translations;  // (seconds, local translation), by time
    std::vector<std::pair<float, Turn>> rotations;         // (seconds, local rotation), by time

    // False (out untouched) for a track without that channel.
    bool TranslationAt(float t, NiPoint3& out) const;
    bool RotationAt(float t, NiMatrix3& out) const;
    // The rotation "rotate AX AY AZ ANGLE" of the data files as a key.
    static Turn TurnOf(const NiPoint3& axis, float angle);
};

// One entry of a model's skill table.
struct KxSkillInfo {
    std::string name;
    float duration = 1.0f;  // seconds at skillFactor 1
    bool loops = false;     // a looping clip never ends by itself, whatever the mode
    float speed = 0.0f;     // forward motion, units per second along the actor's facing (-Y)
    float turn = 0.0f;      // turn about the actor's up axis, radians per second
    float rise = 0.0f;      // motion along the actor's up axis (+Z), units per second
    std::vector<KxSkillTrack> tracks;  // key poses of the model's nodes

    bool MovesActor() const { return speed != 0.0f || turn != 0.0f || rise != 0.0f; }
    // Where a clip at curTime stands: a looping clip wraps, any other holds its end.
    float ClipTime(float curTime) const;
};

// An activity: one started skill.
class KxSkill : public NiRefObject {
public:
    KxSkill(const KxSkillInfo& info, int mode) : info_(info), mode_(mode) {}

    const char* GetName() const { return info_.name.c_str(); }
    int GetMode() const { return mode_; }
    float GetDuration() const { return info_.duration; }
    const KxSkillInfo& GetInfo() const { return info_; }
    // Ends by itself (and raises 19) only with the mode bit 4 and a clip that does not loop.
    // Stopping such an activity before its end raises 19 too, except from a state's exit code.
    bool EndsByItself() const { return (mode_ & 4) != 0 && !info_.loops; }
    bool IsActive() const { return active_; }
    // A switched-off activity stands still (its actor keeps it); new ones are switched on.
    void Enable(bool on) { enabled_ = on; }
    bool IsEnabled() const { return enabled_; }
    // Back to the start of the clip.
    void Restart() { curTime = 0.0f; }
    static void SetCurTime(KxSkill* activity, float t) { if (activity) activity->curTime = t; }

    float skillFactor = 1.0f;  // rate: curTime advances by frame time x skillFactor
    float curTime = 0.0f;      // seconds into the clip
    float startTime = 0.0f;    // the space's elapsed time when it started

private:
    friend class KxActor;
    KxSkillInfo info_;
    int mode_;
    bool active_ = false;
    bool enabled_ = true;
    std::vector<NiPointer<NiAVObject>> trackNodes_;  // the actor's node of each track (null: missing)
};

// 19: the activity that ended.
class KxActivityEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Activity;
    explicit KxActivityEvent(KxSkill* activity) : KxEvent(19, kClass), activity_(activity) {}
    KxSkill* GetActivity() const { return activity_.get(); }

private:
    NiPointer<KxSkill> activity_;
};
