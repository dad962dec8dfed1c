/*
 * Builds the info text for an actor through a chain of localised keys with fallbacks, then shows
 * it in the control panel and can have it spoken. showActorInfo works on the global selected actor
 * and remembers its type in lastInfoType, which blocks showing that type again until another type
 * is shown or hideActorInfo clears it.
 */
#include "interface/ActorInfo.h"

#include <cstring>

#include "flow/GameFlow.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/Interface.h"
#include "interface/PanelButtons.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"

namespace gameflow {

std::string lastInfoType;

namespace {
constexpr const char* kRobotGuide = "R4401";
constexpr const char* kPortalMark = "Portal";
// "Portal" and one separator character come before a portal's target.
constexpr std::size_t kPortalTargetAt = 7;

std::string text(const std::string& key) { return Localize::GetText(key.c_str()); }
std::string orKey(const std::string& key, const std::string& fallback) {
    std::string t = text(key);
    return t.empty() ? fallback : t;
}
// Only the first two characters count: "AB1" and "AB7" match, while a name shorter than two
// characters matches nothing.
bool sameArea(const std::string& a, const std::string& b) { return a.size() >= 2 && b.size() >= 2 && a.compare(0, 2, b, 0, 2) == 0; }
}  // namespace

std::string ActorInfoText(const KxActor* actor) {
    std::string value;
    if (!actor || !actor->GetAttribute("UI_Select", value)) return {};
    const std::string title = KxUIManager::GetTextStyle("InfoTitle");
    const std::string body = KxUIManager::GetTextStyle("InfoBody");
    if (value.compare(0, std::strlen(kPortalMark), kPortalMark) != 0) return title + value;
    const std::string target = value.size() > kPortalTargetAt ? value.substr(kPortalTargetAt) : std::string();
    // For the value "Portal AB1" the target is "AB1". In space "AB7" the key is "AB1 Internal
    // Portal", in "CD2" it is "AB1 External Portal". If that has no text, "AB1 Portal" is tried,
    // then a prefix with the space's name.
    std::string t = text(target + (sameArea(target, currentSpaceName) ? " Internal Portal" : " External Portal"));
    if (!t.empty()) return title + t;
    t = text(target + " Portal");
    if (!t.empty()) return title + t;
    return title + text("Portal prefix") + body + orKey(target + " name", target);
}

std::string actorInfoFor(const KxActor* actor) {
    if (!actor) return {};
    const std::string type = actor->GetTypeName();
    if (type == kRobotGuide) return text(currentSpaceName + " goal");
    std::string t = ActorInfoText(actor);
    if (!t.empty()) return t;
    return std::string(KxUIManager::GetTextStyle("InfoTitle")) + orKey(type + " name", type) + "  " +
           KxUIManager::GetTextStyle("InfoBody") + text(type + " desc");
}

void showActorInfo(bool show, bool speak) {
    hidePanelButtons();
    if (!selectedActor) return;
    const std::string type = selectedActor->GetTypeName();
    const std::string info = actorInfoFor(selectedActor);
    const std::string cue = type == kRobotGuide ? currentSpaceName : type;
    // The check covers the display only, so speech asked for below is played even when the text is
    // not shown again.
    if (show && lastInfoType != type) {
        lastInfoType = type;
        if (controlPanel) controlPanel->showInfoText(info);
    }
    if (speak) playVoice(cue, kRobotGuide);
}

void hideActorInfo() {
    stopVoice();
    if (controlPanel) controlPanel->hideInfoText();
    lastInfoType.clear();
    showPanelButtons();
}

}  // namespace gameflow
