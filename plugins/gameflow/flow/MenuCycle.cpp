// The menu build and the button labels every menu shares.
#include "flow/GameFlow.h"
#include "flow/Menus.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "ni/NiA3dSound.h"
#include "interface/PanelButtons.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"

namespace gameflow {

// With text null the button's own name is the key, so labelButton("MenuContButton") looks up
// "MenuContButton".
void SetOptionLabel(const char* button, const char* text, bool localise) {
    KxUIButton* b = button ? KxUIManager::GetButton(button) : nullptr;
    if (!b) return;
    const char* key = text ? text : button;
    if (localise) {
        const std::string shown = Localize::GetText(key);
        b->SetText(shown.c_str());
    } else {
        b->SetText(key);
    }
    b->ApplyState();
}

void SetOptionState(const char* button, const char* state) {
    if (KxUIButton* b = button ? KxUIManager::GetButton(button) : nullptr) b->SetState(state);
}

// State entries run again on every poll, so the flag lets one entry through; the open ports and
// chooseMenu set it again.
bool beginMenuBuild(R& r, const char* name) {
    if (!r.menuBuildPending) return false;
    r.menuBuildPending = false;
    // A branch left from the previous menu would make chooseMenu close this one at once.
    r.wantedBranch = nullptr;
    // Only the pointer is kept, so name must outlive the menu; callers pass literals.
    r.currentMenu = name;
    return true;
}

void showBuiltMenu(const char* group) {
    if (controlPanel) controlPanel->showMenu(group, 0.5f, 0.0f);
    playUiSound("MenuAppearSound");
    hidePanelButtons();
}

}  // namespace gameflow
