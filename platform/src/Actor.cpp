/*
 * Runs an actor through its life: its attributes, its behaviours and the events they process, the
 * skills that move and pose it, the actors it carries, its lights, and the node tree built from a
 * model. AddSkill depends on ApplyModel having run, since both the skill data and the nodes a
 * skill's tracks drive come from the model; AdvanceActivities then plays the clips and drops the
 * finished ones with an event. Attaching and detaching keep three links in step: the carrier's
 * list, the child's carrier and the child's seat. Removal is one-way: once RemoveBehaviors has
 * begun, new behaviours and skills are refused.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Internal.h"
#include "data/DataFile.h"
#include "gadgetcore/KxCompoundLogic.h"
#include "ni/NiLight.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

const NiRTTI KxActor::m_RTTI("KxActor", &NiNode::m_RTTI);
const NiRTTI KxUnit::m_RTTI("KxUnit", &KxActor::m_RTTI);
const NiRTTI KxEnv::m_RTTI("KxEnv", &KxActor::m_RTTI);

// ---------------------------------------------------------------- KxAttrValue
bool KxAttrValue::AsInt(long& out) const {
    // A float is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text is held to the signed
    // 32-bit bounds passed to ReadInt, whatever the width of long on the platform, and the result
    // of that read is the result here.
    switch (type) {
    case Int: out = i; return true;
    case Float: out = static_cast<long>(f); return true;
    case Text: return kxdata::ReadInt(s, -2147483647L - 1, 2147483647L, out);
    }
    // Reached when type holds none of the three kinds; out is then left as the caller had it.
    return false;
}

bool KxAttrValue::AsFloat(float& out) const {
    switch (type) {
    case Int: out = static_cast<float>(i); return true;
    case Float: out = f; return true;
    case Text: return kxdata::ReadFloat(s, out);
    }
    return false;
}

std::string KxAttrValue::AsText() const {
    switch (type) {
    case Int: return std::to_string(i);
    case Float: return kxdata::FormatFloat(f);
    case Text: return s;
    }
    return s;
}

// The letter picks the kind, so the field 12 becomes a number under "i" but stays the text 12
// under "s". Text takes any field, even an empty one. out is written only on success, so a failed
// read or an unknown letter leaves the caller's value alone.
bool KxAttrValue::FromField(const std::string& letter, const std::string& field, KxAttrValue& out) {
    if (letter == "i") {
        long v;
        if (!kxdata::ReadInt(field, -2147483647L - 1, 2147483647L, v)) return false;
        out = OfInt(v);
        return true;
    }
    if (letter == "f") {
        float v;
        if (!kxdata::ReadFloat(field, v)) return false;
        out = OfFloat(v);
        return true;
    }
    if (letter == "s") {
        out = OfText(field);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- KxActor: life
KxActor::KxActor(const char* typeName, const char* instanceName)
    : NiNode(instanceName), typeName_(typeName ? typeName : ""), instanceName_(instanceName ? instanceName : "") {
    // The serial stands for this actor wherever a pointer could outlive it: the ignore lists hold
    // it, and the destructor uses it to forget sounds and to unregister.
    serial_ = kxinternal::RegisterActor(this);
}

// The behaviours stop first, while the collision data, the registration and the links to carried
// actors are still there for code that runs as the machines stop.
KxActor::~KxActor() {
    RemoveBehaviors();
    ReleaseCollision();  // spheres and body go with the actor
    // Carried actors may outlive their carrier and hold plain pointers back to it, so both links
    // are cleared here. No 75 is sent, because the seat is already gone as far as events are
    // concerned.
    for (KxActor* child : subActors_) {
        if (child->attachedTo == this) child->attachedTo = nullptr;
        if (child->seat_ == this) child->seat_ = nullptr;
    }
    kxinternal::ForgetSoundsOf(serial_);
    kxinternal::UnregisterActor(serial_);
}

// The actor takes the behaviour over and RemoveBehaviors deletes it; when the call is refused, the
// behaviour stays with the caller. Machines are not started here: StartBehaviors starts those
// present when it runs.
void KxActor::AddBehavior(KxBehavior* b) {
    if (!b || removed_) return;
    b->AttachToActor(this);
    behaviours_.push_back(b);
}

KxBehavior* KxActor::GetBehavior(int i) const {
    return (i >= 0 && i < GetNumBehaviors()) ? behaviours_[i] : nullptr;
}

void KxActor::StartBehaviors() {
    if (started_ || removed_) return;
    // The previous actor is put back afterwards because these calls can nest: code run for one
    // actor may start or deliver to another, and must find itself current again when that returns.
    KxActor* previous = kxinternal::currentActor;
    kxinternal::currentActor = this;
    // Walked by index because a starting machine may add a behaviour, which can move the vector's
    // storage. One added that way is appended and so started by this same loop.
    for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->StartMachines();
    kxinternal::currentActor = previous;
    started_ = true;
    // What arrived early waits no longer: behind what is queued now, in arrival order.
    std::vector<KxEventRef> early;
    // Swapped into a local list so that the loop below walks something that queueing cannot
    // change.
    early.swap(pending_);
    for (KxEventRef& e : early) kxinternal::QueueFor(this, std::move(e));
}

// Stops the machines, deletes the behaviours, then forgets waiting events and activities. It works
// once; later calls return at the first test, which is what lets the destructor call it again
// after an explicit removal.
void KxActor::RemoveBehaviors() {
    if (removed_) return;
    // Set before any machine stops, so that code run by the stop cannot add behaviours or skills,
    // or enter this method a second time.
    removed_ = true;
    // Holds the actor while stopping machines may release the last outside reference. At a count
    // of zero, as in the destructor, no reference is taken: dropping it again would bring the
    // count back to zero and delete the actor twice.
    NiPointer<KxActor> keep(GetRefCount() > 0 ? this : nullptr);
    KxActor* previous = kxinternal::currentActor;
    kxinternal::currentActor = this;
    for (KxBehavior* b : behaviours_) b->StopMachines();
    kxinternal::currentActor = previous;
    // The machines have all stopped before the first delete, so a stopping one can still reach its
    // neighbours. The list is emptied first as well, so a behaviour's destructor finds no
    // half-deleted entries through GetBehavior.
    std::vector<KxBehavior*> gone;
    gone.swap(behaviours_);
    for (KxBehavior* b : gone) delete b;
    // What was queued for it before it went is forgotten; a send after this is a drop.
    pending_.clear();
    kxinternal::ForgetQueuedFor(serial_);
    // Dropped without StopActivity and so without a 19, since no behaviour is left to take one.
    activities_.clear();
}

// Hands the event to each behaviour in the order they were added, with this actor as the current
// one. The event still belongs to the caller afterwards.
void KxActor::Deliver(KxEvent* e) {
    KxActor* previous = kxinternal::currentActor;
    kxinternal::currentActor = this;
    // While behaviours are disabled the event is passed over, not kept for later.
    if (behavioursEnabled_)
        for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->processEvent(e);
    kxinternal::currentActor = previous;
}

// ---------------------------------------------------------------- attributes
namespace {
void traceAttribute(const KxActor* a, const char* name, const KxAttrValue& v) {
    if (!kxtrace::On()) return;
    // The record holds a bare pointer to the text, so the string has to live until Emit has
    // returned.
    std::string text = v.AsText();
    KxTraceRecord r{KxTraceKind::Attribute};
    r.actor = a->GetInstanceName();
    r.from = name;
    r.text = text.c_str();
    kxtrace::Emit(r);
}
}  // namespace

// A linear search with exact, case-sensitive names. The pointer leads into the attribute list, so
// adding or removing an attribute can make it invalid.
const KxAttrValue* KxActor::GetAttributeValue(const char* name) const {
    if (!name) return nullptr;
    for (const auto& [n, v] : attributes_)
        if (n == name) return &v;
    return nullptr;
}

bool KxActor::HasAttribute(const char* name) const { return GetAttributeValue(name) != nullptr; }

// value changes only on success, so callers can preset a default and ignore the result. The other
// overloads keep the same rule.
bool KxActor::GetAttribute(const char* name, long& value) const {
    const KxAttrValue* v = GetAttributeValue(name);
    long out;
    if (!v || !v->AsInt(out)) return false;
    value = out;
    return true;
}

bool KxActor::GetAttribute(const char* name, int& value) const {
    long v;
    if (!GetAttribute(name, v)) return false;
    value = static_cast<int>(v);
    return true;
}

bool KxActor::GetAttribute(const char* name, float& value) const {
    const KxAttrValue* v = GetAttributeValue(name);
    float out;
    if (!v || !v->AsFloat(out)) return false;
    value = out;
    return true;
}

// Any stored kind has a text form, so this one fails only when the attribute is missing.
bool KxActor::GetAttribute(const char* name, std::string& value) const {
    const KxAttrValue* v = GetAttributeValue(name);
    if (!v) return false;
    value = v->AsText();
    return true;
}

bool KxActor::GetAttribute(const char* name, char* value, std::size_t size) const {
    std::string text;
    if (!value || size == 0 || !GetAttribute(name, text)) return false;
    // One byte is kept back for the terminator: a buffer of 4 and the text "abcdef" give "abc" and
    // still return true, so a cut text is not reported.
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
    return true;
}

// Treats the text as a comma-separated list counted from 0. In "a,b,c" index 1 starts at position
// 2, ends at the comma at 3 and gives "b"; index 3 finds no comma after "c" and returns false.
// Empty places count, so index 1 of "a,,c" is the empty text, and spaces are kept.
bool KxActor::GetAttribute(const char* name, int index, std::string& value) const {
    std::string list;
    if (index < 0 || !GetAttribute(name, list)) return false;
    std::size_t start = 0;
    for (int i = 0;; ++i) {
        std::size_t comma = list.find(',', start);
        if (i == index) {
            value = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            return true;
        }
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// Replaces the value in place or appends a new entry, so an attribute keeps its position and
// GetAttributeName its numbering. Setting an equal value again is still traced and still raises
// the event.
void KxActor::SetAttributeValue(const char* name, const KxAttrValue& value, bool notify) {
    if (!name || !*name) return;
    bool found = false;
    for (auto& [n, v] : attributes_)
        if (n == name) {
            v = value;
            found = true;
            break;
        }
    if (!found) attributes_.emplace_back(name, value);
    traceAttribute(this, name, value);
    // The value is already stored here, so whoever handles the event reads the new one. If the
    // event cannot be allocated the change stands without a notice.
    if (notify)
        if (KxEvent* e = new (std::nothrow) KxAttributeEvent(name)) KxEventManager::SendEvent(this, e);
}

void KxActor::SetAttribute(const char* name, long value, bool notify) {
    SetAttributeValue(name, KxAttrValue::OfInt(value), notify);
}
void KxActor::SetAttribute(const char* name, float value, bool notify) {
    SetAttributeValue(name, KxAttrValue::OfFloat(value), notify);
}
void KxActor::SetAttribute(const char* name, const char* value, bool notify) {
    SetAttributeValue(name, KxAttrValue::OfText(value ? value : ""), notify);
}

// Removes silently, with neither trace nor event, and moves later attributes down by one index.
void KxActor::RemoveAttribute(const char* name) {
    if (!name) return;
    attributes_.erase(std::remove_if(attributes_.begin(), attributes_.end(),
                                     [&](const auto& a) { return a.first == name; }),
                      attributes_.end());
}

// A name added twice keeps its first place in the list and takes the new choices; null choices are
// stored as empty text.
void KxActor::AddUIAttribute(const char* name, const char* choices) {
    if (!name) return;
    for (auto& a : uiAttributes_)
        if (a.first == name) {
            a.second = choices ? choices : "";
            return;
        }
    uiAttributes_.emplace_back(name, choices ? choices : "");
}

// Start with the iterator at 0; it is left pointing past the entry returned. At the end the result
// is null and the iterator stays put, so a further call gives null again.
const char* KxActor::GetNextUIAttribute(int& iterator) const {
    if (iterator < 0 || iterator >= static_cast<int>(uiAttributes_.size())) return nullptr;
    return uiAttributes_[iterator++].first.c_str();
}

// Raises the event for each attribute as if it had just been set, which also covers the ones
// ApplyModel stored without notice.
void KxActor::SendAttributeEvents() {
    for (const auto& a : attributes_)
        if (KxEvent* e = new (std::nothrow) KxAttributeEvent(a.first.c_str())) KxEventManager::SendEvent(this, e);
}

const char* KxActor::GetAttributeName(int i) const {
    return (i >= 0 && i < GetNumAttributes()) ? attributes_[i].first.c_str() : nullptr;
}

// ---------------------------------------------------------------- skills
namespace {
void traceSkill(const KxActor* a, const KxSkill* s, const char* what) {
    if (!kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Skill};
    r.actor = a->GetInstanceName();
    r.from = s->GetName();
    r.text = what;
    r.number = s->GetMode();
    kxtrace::Emit(r);
}
}  // namespace

namespace {
// One of the actor's own nodes by name, not one of an actor it carries.
NiAVObject* ownNode(NiAVObject* o, const std::string& name, const KxActor* self) {
    // The test spares the starting actor itself, otherwise the search would end before it began.
    if (o != self && o->IsKindOf(KxActor::m_RTTI)) return nullptr;
    if (name == o->GetName()) return o;
    // Depth first, children in array order: where two nodes share a name, the first one met wins.
    if (NiNode* n = NiDynamicCast<NiNode>(o))
        for (unsigned i = 0; i < n->GetArrayCount(); ++i)
            if (NiAVObject* c = n->GetAt(i))
                if (NiAVObject* found = ownNode(c, name, self)) return found;
    return nullptr;
}
}  // namespace

// Returns null without a model, for a skill the model does not have, or after removal. The
// activity list holds the reference; the plain pointer returned is good while the activity stays
// listed or someone else holds it.
KxSkill* KxActor::AddSkill(const char* skill, int mode) {
    if (!skill || !model_ || removed_) return nullptr;
    const KxSkillInfo* info = model_->FindSkill(skill);
    if (!info) return nullptr;
    KxSkill* activity = new (std::nothrow) KxSkill(*info, mode);
    if (!activity) return nullptr;
    // One entry per track, null where the actor has no such node, so that trackNodes_[i] always
    // belongs to tracks[i] when the clip is posed.
    for (const KxSkillTrack& t : info->tracks) activity->trackNodes_.emplace_back(ownNode(this, t.node, this));
    activity->startTime = space ? space->elapsedTime : 0.0f;
    activity->active_ = true;
    activities_.emplace_back(activity);
    if (space) space->NoteAnimated(this);
    traceSkill(this, activity, "start");
    return activity;
}

// Takes an existing activity back into play. Its clip time is not reset, so it goes on from where
// it stopped. One already listed is left alone, because a second entry would advance it twice in
// an update.
void KxActor::AddActivity(KxSkill* activity) {
    if (!activity || removed_) return;
    for (auto& a : activities_)
        if (a == activity) return;
    activity->active_ = true;
    activities_.emplace_back(activity);
    if (space) space->NoteAnimated(this);
    traceSkill(this, activity, "resume");
}

// A stop ends the activity as its clip would have: one that would have ended by itself
// raises 19, so a state waiting for that end moves on. A state being left has stopped
// waiting: stops from exit code raise nothing (else the state entered next would take the
// left state's 19 for one of its own).
void KxActor::StopActivity(KxSkill* activity) {
    activity->active_ = false;
    traceSkill(this, activity, "stop");
    if (activity->EndsByItself() && !kxinternal::InExitCode())
        if (KxEvent* e = new (std::nothrow) KxActivityEvent(activity)) KxEventManager::SendEvent(this, e);
}

void KxActor::RemoveActivity(KxSkill* activity) {
    if (!activity) return;
    for (auto it = activities_.begin(); it != activities_.end(); ++it)
        if (*it == activity) {
            // The list may hold the last reference, and StopActivity still reads the activity
            // after the entry has been erased.
            NiPointer<KxSkill> keep(activity);
            activities_.erase(it);
            StopActivity(activity);
            return;
        }
}

void KxActor::RemoveAllActivities() {
    // The list is emptied before the first stop, so an activity that gets added in the course of
    // the stops lands in the fresh list and is not stopped with the old ones.
    std::vector<NiPointer<KxSkill>> all;
    all.swap(activities_);
    for (auto& a : all) StopActivity(a);
}

void KxActor::EnableAllActivities(bool on) {
    for (auto& a : activities_) a->Enable(on);
}

const KxSkillInfo* KxActor::GetNextSkill(int& iterator) const {
    if (!model_ || iterator < 0 || iterator >= static_cast<int>(model_->skills.size())) return nullptr;
    return &model_->skills[iterator++];
}

std::string KxActor::GetDescription() const {
    std::string text;
    GetAttribute("Description", text);
    return text;
}

KxSkill* KxActor::GetActivity(int i) const {
    return (i >= 0 && i < GetNumActivities()) ? activities_[i].get() : nullptr;
}

void KxActor::SetAnimTime(float seconds) {
    for (const NiPointer<KxSkill>& a : activities_) KxSkill::SetCurTime(a, seconds);
}

namespace {
// The clip time the activity's motion covers in a step from clip time `from` on: a looping
// clip moves as long as it plays, any other only until its end.
float motionSeconds(const KxSkillInfo& info, float from, float step) {
    if (info.loops) return step;
    // A negative duration counts as zero, so such a clip gives no motion.
    const float end = std::fmax(info.duration, 0.0f);
    // With a duration of 2, a step of 1 from clip time 1.5 covers 2 - 1.5 = 0.5; from 3 it covers
    // 2 - 2 = 0. The outer maximum keeps a backward step from moving the actor.
    return std::fmax(0.0f, std::fmin(from + step, end) - std::fmin(from, end));
}
}  // namespace

namespace {
// Every coordinate +0 (a -0 is not: it is written as the zero it becomes).
bool plusZero(const NiPoint3& p) {
    return std::bit_cast<std::uint32_t>(p.x) == 0 && std::bit_cast<std::uint32_t>(p.y) == 0 &&
           std::bit_cast<std::uint32_t>(p.z) == 0;
}
}  // namespace

// Each running activity first moves the actor over its step, then advances its clock and poses its
// tracks. Positions are written to the local transforms and Update derives the world ones.
void KxActor::AdvanceActivities(float dt, float /*elapsed*/) {
    // What the skills move this update is the actor's velocity and its motion; a body's step
    // sets the velocity later. An actor no skill moves has no motion.
    // Written only when not zero already, so that a still actor's memory stays clean.
    if (!plusZero(worldVelocity)) worldVelocity = NiPoint3::ZERO;
    if (!plusZero(motionVector)) motionVector = NiPoint3::ZERO;
    if (activities_.empty() || removed_) return;
    std::vector<NiPointer<KxSkill>> ended;
    // A copy is walked, and its references keep each activity alive, so changes to the list during
    // the loop cannot disturb it.
    const std::vector<NiPointer<KxSkill>> now = activities_;
    bool moved = false, posed = false;
    for (const NiPointer<KxSkill>& a : now) {
        if (!a->active_ || !a->IsEnabled()) continue;
        // The factor scales the clip and the ground covered alike: at a factor of 2 the actor
        // plays twice as fast and also travels twice as far in the same dt.
        const float step = dt * a->skillFactor;
        const KxSkillInfo& info = a->GetInfo();
        if (info.MovesActor()) {
            // Has to come before curTime is advanced below, since it measures the motion from the
            // clip time at the start of the step.
            const float seconds = motionSeconds(info, a->curTime, step);
            if (seconds > 0.0f) {
                // The actor faces along its world -Y with its up along +Z; the move is
                // applied in its parent's frame.
                if (!moved) previousTranslation = GetTranslate();
                moved = true;
                // The turn goes first, and the Update after it refreshes the world rotation, so
                // that the move below follows the new heading.
                if (info.turn != 0.0f) {
                    SetRotate(GetRotate() * NiMatrix3(5, info.turn * seconds));
                    Update();
                }
                const NiMatrix3& r = GetWorldRotate();
                // For an unturned actor, a speed of 2 over 0.5 seconds gives a move of (0, -1, 0)
                // when the skill has no rise.
                const NiPoint3 worldMove = r * NiPoint3(0.0f, -info.speed * seconds, info.rise * seconds);
                NiPoint3 localMove = worldMove;
                if (NiNode* parent = GetParent()) localMove = NiMatrix3::TransposeTimes(parent->GetWorldRotate(), NiMatrix3()) * worldMove;
                SetTranslate(GetTranslate() + localMove);
                // Divided by dt, not by the scaled step, to give a real velocity: a move of 1 in a
                // dt of 0.5 is 2 per second. Here each moving skill overwrites the vector, while
                // worldVelocity adds them up.
                motionVector = dt > 0.0f ? worldMove / dt : NiPoint3::ZERO;
                worldVelocity += motionVector;
                Update();
            }
        }
        const float before = info.ClipTime(a->curTime);
        a->curTime += step;
        if (!info.tracks.empty()) {
            const float at = info.ClipTime(a->curTime);
            // Nodes are written only when the clip time changed, so a clip held at one time does
            // not touch them again.
            if (at != before) {
                for (std::size_t i = 0; i < info.tracks.size(); ++i) {
                    NiAVObject* node = a->trackNodes_[i];
                    if (!node) continue;
                    NiPoint3 p;
                    NiMatrix3 m;
                    // A track may have no translation or no rotation to offer; that part of the
                    // node's transform then stays as it is.
                    if (info.tracks[i].TranslationAt(at, p)) node->SetTranslate(p);
                    if (info.tracks[i].RotationAt(at, m)) node->SetRotate(m);
                    posed = true;
                }
            }
        }
        // Endings are only collected here, so that their events go out once the other activities
        // have moved and posed the actor too.
        if (a->EndsByItself() && a->curTime >= info.duration) ended.push_back(a);
    }
    // One Update covers the poses of all the activities, instead of one per node.
    if (posed) Update();
    // Marked inactive and unlisted before the event is sent, so a handler that looks at the
    // activities no longer finds this one.
    for (auto& a : ended) {
        a->active_ = false;
        activities_.erase(std::remove(activities_.begin(), activities_.end(), a), activities_.end());
        traceSkill(this, a, "end");
        if (KxEvent* e = new (std::nothrow) KxActivityEvent(a)) KxEventManager::SendEvent(this, e);
    }
}

// ---------------------------------------------------------------- attachment
namespace {
// 74 or 75 naming rider, to a seat whose behaviours still run.
void tellSeat(KxActor* seat, KxActor* rider, EventEnum code) {
    if (!seat || seat->IsRemoved()) return;
    kxinternal::SendSeating(seat, new (std::nothrow) KxActorNoticeEvent(rider, code));
}

// A copy of a node's world transform, taken so that it survives the reparenting which changes the
// node's own.
struct WorldPose {
    NiPoint3 translate;
    NiMatrix3 rotate;
    float scale;
    static WorldPose Of(const NiAVObject* o) { return {o->GetWorldTranslate(), o->GetWorldRotate(), o->GetWorldScale()}; }
};

// The local transform that puts o at the world pose under parent (null: the world itself).
void setLocalForWorld(NiAVObject* o, const NiAVObject* parent, const WorldPose& pose) {
    if (!parent) {
        o->SetRotate(pose.rotate);
        o->SetTranslate(pose.translate);
        o->SetScale(pose.scale);
        return;
    }
    const NiMatrix3& r = parent->GetWorldRotate();
    // A parent scaled to zero cannot be divided out, so its scale is taken as 1.
    const float s = parent->GetWorldScale() != 0.0f ? parent->GetWorldScale() : 1.0f;
    o->SetRotate(NiMatrix3::TransposeTimes(r, pose.rotate));
    // Undoes the parent in reverse order: offset, rotation, scale. With an unrotated parent at x =
    // 10 and scale 2, a world x of 14 becomes (14 - 10) / 2 = 2, and the parent maps it back to 10
    // + 2 * 2 = 14.
    o->SetTranslate(NiMatrix3::TransposeTimes(r, NiMatrix3()) * (pose.translate - parent->GetWorldTranslate()) / s);
    o->SetScale(pose.scale / s);
}
}  // namespace

// Puts child under node, or directly under this actor when node is null, and makes this actor its
// carrier. With keepWorld the child stays where it stands in the world; otherwise its local
// transform is kept and now applies to the new parent.
void KxActor::AttachActor(KxActor* child, NiNode* node, bool keepWorld) {
    if (!child || child == this) return;
    if (!node) node = this;
    // The node must be one of ours.
    bool ours = false;
    for (NiAVObject* p = node; p; p = p->GetParent())
        if (p == this) ours = true;
    if (!ours) return;
    for (const KxActor* a = this; a; a = a->attachedTo)
        if (a == child) return;  // would carry itself
    if (child->GetParent() == node && child->attachedTo == this) return;

    // Leaving the old parent may release the only reference to the child before the new parent has
    // taken one.
    NiPointer<KxActor> keep(child);
    // These three look at the old carrier and seat, so they are settled before the links change. A
    // move between two nodes of the same carrier is no new carrier: the seat stays and neither 75
    // nor 74 is sent.
    const bool newCarrier = child->attachedTo != this;
    KxActor* oldSeat = newCarrier ? child->seat_ : nullptr;
    const bool seats = newCarrier && KxCompoundLogic::CanAttach(child, this);
    // The local transform is computed from world transforms, so those of the node and, below, of
    // the child are brought up to date first.
    node->Update();
    if (keepWorld) {
        child->Update();
        setLocalForWorld(child, node, WorldPose::Of(child));
    }
    if (child->attachedTo && child->attachedTo != this) {
        auto& list = child->attachedTo->subActors_;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    }
    node->AttachChild(child);
    // A child moved between nodes of this actor is already listed, and a second entry would make
    // GetNextSubActor return it twice.
    if (std::find(subActors_.begin(), subActors_.end(), child) == subActors_.end()) subActors_.push_back(child);
    child->attachedTo = this;
    child->Update();
    // Sent after the links are complete, the old seat's 75 ahead of the new seat's 74. seat_ is
    // changed before each notice, so the receiver finds the new state.
    if (oldSeat) {
        child->seat_ = nullptr;
        tellSeat(oldSeat, child, 75);
    }
    if (seats) {
        child->seat_ = this;
        tellSeat(this, child, 74);
    }
}

// Returns a carried actor to its space at the world pose it has now. An actor carried by someone
// else is left alone.
void KxActor::DetachActor(KxActor* child) {
    if (!child || child->attachedTo != this) return;
    NiPointer<KxActor> keep(child);
    child->Update();
    // Read before the parent link is cut, because the world pose is derived through that parent.
    const WorldPose pose = WorldPose::Of(child);
    subActors_.erase(std::remove(subActors_.begin(), subActors_.end(), child), subActors_.end());
    child->attachedTo = nullptr;
    if (NiNode* parent = child->GetParent()) parent->DetachChild(child);
    // Without a space the child ends up with no parent, and setLocalForWorld stores the world pose
    // as its local one.
    NiNode* home = child->space ? static_cast<NiNode*>(child->space) : nullptr;
    if (home) {
        // Its world transform, as a whole Update would leave it, without recomputing the
        // space's every actor.
        home->UpdateChanged();
        home->AttachChild(child);
    }
    setLocalForWorld(child, home, pose);
    child->Update();
    if (child->seat_ == this) {
        child->seat_ = nullptr;
        tellSeat(this, child, 75);
    }
}

KxActor* KxActor::GetNextSubActor(int& iterator) const {
    if (iterator < 0 || iterator >= static_cast<int>(subActors_.size())) return nullptr;
    return subActors_[iterator++];
}

// ---------------------------------------------------------------- lights
namespace {
// Visits parents before children and also goes into carried actors, unlike ownNode. fn is copied
// at each level, so a visitor has to keep its results outside itself, as the lambdas below do by
// capturing references.
template <class Fn>
void forEachLight(NiAVObject* o, Fn fn) {
    if (!o) return;
    if (o->IsKindOf(NiLight::m_RTTI)) fn(static_cast<NiLight*>(o));
    if (!o->IsKindOf(NiNode::m_RTTI)) return;
    auto* node = static_cast<NiNode*>(o);
    for (unsigned i = 0; i < node->GetArrayCount(); ++i) forEachLight(node->GetAt(i), fn);
}
}  // namespace

// The result tells whether the actor has any light at all, not whether an attachment changed.
bool KxActor::AttachLights(KxSpace* space) {
    bool any = false;
    forEachLight(this, [&](NiLight* l) {
        any = true;
        l->AttachIlluminatedNode(space);
    });
    return any;
}

bool KxActor::DetachLights(KxSpace* space) {
    bool any = false;
    forEachLight(this, [&](NiLight* l) {
        any = true;
        l->DetachIlluminatedNode(space);
    });
    return any;
}

void KxActor::SetLightSwitches(bool on) {
    forEachLight(this, [&](NiLight* l) { l->SetSwitch(on); });
}

// The first light met speaks for the rest; without lights the answer is false.
bool KxActor::GetLightSwitch() const {
    bool found = false, on = false;
    forEachLight(const_cast<KxActor*>(this), [&](NiLight* l) {
        if (!found) on = l->GetSwitch();
        found = true;
    });
    return on;
}

// ---------------------------------------------------------------- statistics
namespace {
void gatherStats(NiAVObject* o, const NiAVObject& root, bool subActors, SceneGraphStats& st, bool& anyVolume) {
    ++st.objects;
    if (o->IsKindOf(KxActor::m_RTTI)) {
        ++st.actors;
        // A carried actor is counted as an object and an actor even when its contents are left
        // out.
        if (o != &root && !subActors) return;
    }
    const NiCollisionVolume& v = o->GetCollisionVolume();
    if (v.type != NiCollisionVolume::NONE) {
        ++st.volumes;
        // A sphere is measured as the cube around it, so the bounds may come out wider than the
        // sphere itself.
        const NiPoint3 e = v.type == NiCollisionVolume::BOX ? v.halfExtents : NiPoint3(v.radius, v.radius, v.radius);
        // The three bits of corner choose the signs: 5 is binary 101 and gives +x, -y, +z.
        for (int corner = 0; corner < 8; ++corner) {
            const NiPoint3 c(v.center.x + ((corner & 1) ? e.x : -e.x), v.center.y + ((corner & 2) ? e.y : -e.y),
                             v.center.z + ((corner & 4) ? e.z : -e.z));
            // Taken through world space into the root's own frame, so the bounds do not depend on
            // where the root stands.
            const NiPoint3 p = root.WorldToLocal(o->LocalToWorld(c));
            // The first corner sets both ends; otherwise the initial bounds would count as a point
            // of the model.
            if (!anyVolume) {
                st.boundMin = st.boundMax = p;
                anyVolume = true;
                continue;
            }
            st.boundMin = NiPoint3(std::min(st.boundMin.x, p.x), std::min(st.boundMin.y, p.y), std::min(st.boundMin.z, p.z));
            st.boundMax = NiPoint3(std::max(st.boundMax.x, p.x), std::max(st.boundMax.y, p.y), std::max(st.boundMax.z, p.z));
        }
    }
    if (!o->IsKindOf(NiNode::m_RTTI)) return;
    ++st.nodes;
    auto* node = static_cast<NiNode*>(o);
    for (unsigned i = 0; i < node->GetArrayCount(); ++i)
        if (NiAVObject* child = node->GetAt(i)) gatherStats(child, root, subActors, st, anyVolume);
}
}  // namespace

void GetSceneGraphStats(NiAVObject* root, SceneGraphStats& stats, bool includeSubActors) {
    stats = SceneGraphStats();
    if (!root) return;
    bool anyVolume = false;
    gatherStats(root, *root, includeSubActors, stats, anyVolume);
}

// ---------------------------------------------------------------- model
void KxActor::ApplyModel(const KxModel& model) {
    // The model is kept by address and used later to find skills, so it has to outlive its use by
    // this actor.
    model_ = &model;
    cutter_ = model.cutter;
    modelBodyMass_ = model.bodyMass;
    if (space && modelBodyMass_ > 0.0f) space->NoteCollidable(this);
    for (const KxModelNode& n : model.nodes) {
        // The smart pointer owns the node until AttachChild has taken it over.
        NiPointer<NiNode> node = new NiNode(n.name.c_str());
        node->SetTranslate(n.translate);
        node->SetRotate(n.rotate);
        node->SetScale(n.scale);
        node->SetCollisionVolume(n.volume);
        if (n.textureFrames > 0) {
            NiPointer<NiTextureProperty> texture = new NiTextureProperty();
            texture->frameCount = n.textureFrames;
            node->AttachProperty(texture);
        }
        // A node whose parent name is empty, not found or not a node goes directly under the
        // actor. Parents are looked up among what is already attached, so a parent must come
        // before its children in the model's list.
        NiNode* parent = this;
        if (!n.parent.empty())
            if (NiAVObject* p = GetObjectByName(n.parent.c_str()); p && p->IsKindOf(NiNode::m_RTTI))
                parent = static_cast<NiNode*>(p);
        parent->AttachChild(node);
    }
    // Stored without notice; SendAttributeEvents can announce them later. A value the actor
    // already had under the same name is overwritten.
    for (const auto& [name, value] : model.attributes) SetAttributeValue(name.c_str(), value, false);
    supportPoints = model.supportPoints;
    Update();
}
