#pragma once
// The credits pages: numbered pages of localised titles and names, one page at a time in the
// layout's button "Credits", sized to its text and standing on the right (odd pages) or the
// left (even pages) of the screen.
#include "ni/NiRefObject.h"
#include "stagecore/KxUI.h"

namespace gameflow {

// Made by the first page of a credits run and holding the button "Credits"; null otherwise.
extern NiPointer<KxUIGroup> creditsGroup;

// Builds page (from 1) and shows it through the control panel; false, with nothing shown,
// when the page has no first title or the layout has no button "Credits".
bool BuildCreditsPage(int page);
// Lets go of creditsGroup; safe to call when there is none.
void ReleaseCreditsPage();

}  // namespace gameflow
