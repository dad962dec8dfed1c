#pragma once
// The panel's button sets: the ten control buttons and the six crew buttons (named after the
// crew type codes R4411 to R4416) of the layout. Whenever a tool, menu, hint or cut-scene
// takes the screen the whole set is hidden; afterwards exactly the buttons that fit the
// mode (editor or game, running or not, smart camera on or off) come back. A button the
// layout lacks is skipped.
#include <string>
#include <vector>

namespace gameflow {

// The last call was showPanelButtons (true) or hidePanelButtons (false).
extern bool panelButtonsShown;
// panelButtonsShown as it was when setPanelHidden last took the panel off the screen.
extern bool panelButtonsWereShown;
// The cursor setPanelHidden took away; kept after it came back.
extern std::string savedPanelCursor;
// The crew types present in the space (the space loading fills it), in load order.
extern std::vector<std::string> crewTypeList;

void hidePanelButtons();
void showPanelButtons();
// The whole panel off the screen (true) or back (false), around full-screen scenes.
void setPanelHidden(bool hidden);
// Off: the six crew buttons disabled and hidden. On: disabled, then the crew types of
// crewTypeList enabled.
void setCrewButtons(bool enable);
void clearCrewButtons();
// The element at index; empty for an index below 0 or past the end.
std::string stringListAt(const std::vector<std::string>& list, int index);

}  // namespace gameflow
