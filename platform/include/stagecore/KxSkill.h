#pragma once
// Skills and activities: a model gives each actor type its skill table; AddSkill starts an
// activity, a counted object that records hold and compare with the one 19 names.
#include <string>

#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"
#include "rootcore/KxEvent.h"

class KxActor;

// One entry of a model's skill table.
struct KxSkillInfo {
    std::string name;
    float duration = 1.0f;  // seconds at skillFactor 1
    bool loops = false;     // a looping clip never ends by itself, whatever the mode
    float speed = 0.0f;     // forward motion, units per second along the actor's facing (-Y)
    float turn = 0.0f;      // turn about the vertical axis, radians per second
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
