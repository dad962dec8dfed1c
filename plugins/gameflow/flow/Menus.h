#pragma once
// What every menu state shares: the labels of its buttons and the build that opens it once.
#include "flow/GameFlowNodes.h"

namespace gameflow {

// The named button shows the localised text of text (of its own name when text is null), or
// with localise clear the text itself; nothing when the layout has no such button.
void SetOptionLabel(const char* button, const char* text, bool localise);
// The named button takes that state, when it exists.
void SetOptionState(const char* button, const char* state);
// A button labelled with the localised text of its own name.
inline void labelButton(const char* button) { SetOptionLabel(button, nullptr, true); }

// The start of every menu state's entry code. True only on the entry that builds the menu
// (a menu is built once, then re-entered through MenuChoice on every poll): the pending
// build is taken, no branch is wanted, and name becomes the menu on show.
bool beginMenuBuild(R& r, const char* name);
// The end of a build: the group shows (0.5 s fade-in, no fly-in), "MenuAppearSound" plays
// and the panel buttons hide.
void showBuiltMenu(const char* group);

}  // namespace gameflow
