#pragma once
// The unit menu: clicking a unit opens a row of buttons on a small panel next to it, with a
// line of text above them. The buttons turn the unit (or delete a connection), start the
// connection tool at one of its connection points, show its information, switch its one
// setting and ask for a hint. The buttons come from the layout by name; the control panel
// presents the group, at once.
#include "ni/NiRefObject.h"
#include "stagecore/KxUI.h"
#include "units/UnitProtocol.h"

class KxActor;

namespace gameflow {
// The connection roles the menu offers a button for, in button order; a puzzle attribute
// string never sets them.
inline constexpr const auto& connectionRoleNames = units::kConnectionRoleNames;
}  // namespace gameflow

class UnitMenu {
public:
    UnitMenu();
    ~UnitMenu();
    UnitMenu(const UnitMenu&) = delete;
    UnitMenu& operator=(const UnitMenu&) = delete;

    // Builds and shows the menu of unit (closing one this object shows); keepPosition leaves
    // it where the last one stood. False when no menu is shown: no unit, the level, a locked
    // unit outside the editor, a unit without a localised name in the game, or a layout
    // without the "Info" button.
    bool open(KxActor* unit, bool keepPosition);
    // Takes the menu off the screen, when one is shown.
    void close();
    bool isOpen() const { return menuGroup != nullptr; }

    NiPointer<KxUIGroup> menuGroup;
    float menuPosition[2] = {0.0f, 0.0f};
    // Only measures the menu's text.
    NiPointer<UITextWin> measureWindow;
};
