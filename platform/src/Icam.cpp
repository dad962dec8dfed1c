/*
 * Keeps the camera's state for the whole process: a list of timed actions, a priority per actor
 * and the current manoeuvre. Actions enter through AddAction, lose time in Advance and leave when
 * it runs out. Actors are remembered by instance name, so no entry keeps a pointer to one. Most
 * requests also emit a trace record when tracing is on.
 */
#include <algorithm>
#include <cstdio>
#include <map>

#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxIcam.h"

KxIcam::ActionListType KxIcam::ActionList;
int KxIcam::maneuver = KxIcam::FOLLOW;
std::string KxIcam::DefaultCam;

namespace {
std::vector<KxIcam::Action>& actions() {
    static std::vector<KxIcam::Action> a;
    return a;
}
std::map<std::string, int>& priorities() {
    static std::map<std::string, int> p;
    return p;
}
void note(const KxActor* actor, const std::string& text) {
    if (!kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Message};
    r.actor = actor ? actor->GetInstanceName() : "";
    // The record takes a bare character pointer, so the text needs a named string that lives until
    // Emit returns.
    const std::string line = "camera " + text;
    r.text = line.c_str();
    kxtrace::Emit(r);
}
}  // namespace

void KxIcam::AddAction(KxActor* actor, int number, const NiPoint3& offset, int type, float seconds) {
    if (!actor) return;
    // The duration is stored twice, so that Advance can count one copy down while the other keeps
    // the original.
    actions().push_back({actor->GetInstanceName(), number, offset, type, seconds, seconds});
    // The public count mirrors the private list and must be refreshed wherever the list changes.
    ActionList.count = static_cast<int>(actions().size());
    char text[96];
    std::snprintf(text, sizeof text, "action %d type %d for %.2f s", number, type, static_cast<double>(seconds));
    note(actor, text);
}

void KxIcam::SetActionPriority(KxActor* actor, int priority) {
    if (!actor) return;
    priorities()[actor->GetInstanceName()] = priority;
    note(actor, "priority " + std::to_string(priority));
}

void KxIcam::AssignZoomActor(KxActor* actor, const char* typeCode) {
    note(actor, std::string("zoom ") + (typeCode ? typeCode : ""));
}

void KxIcam::AssignTranslateMan(KxActor* actor, const NiPoint3&, const NiPoint3&, float) {
    if (!actor) return;
    maneuver = FOLLOW;
    note(actor, "translate");
}

void KxIcam::ChangeManeuver(int maneuverToUse) {
    maneuver = maneuverToUse;
    note(nullptr, "manoeuvre " + std::to_string(maneuverToUse));
}

// DefaultCam is left as it is.
void KxIcam::CleanUp() {
    actions().clear();
    priorities().clear();
    ActionList.count = 0;
    maneuver = FOLLOW;
}

void KxIcam::Advance(float dt) {
    auto& a = actions();
    for (Action& x : a) x.remaining -= dt;
    // An action given 0 seconds or less is dropped by the next Advance.
    a.erase(std::remove_if(a.begin(), a.end(), [](const Action& x) { return x.remaining <= 0.0f; }), a.end());
    ActionList.count = static_cast<int>(a.size());
}

const std::vector<KxIcam::Action>& KxIcam::Actions() { return actions(); }

int KxIcam::PriorityOf(const char* instance) {
    auto it = priorities().find(instance ? instance : "");
    // -1 stands for no priority, so a stored -1 looks the same to the caller.
    return it == priorities().end() ? -1 : it->second;
}
