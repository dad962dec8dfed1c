#pragma once
// The puzzle editor's two browsers: the unit list (the unit types that can be placed,
// gathered from the unit folders or the packed directory files) and the space list, each a
// framed scrolling window in the middle of the screen that the keyboard moves through.
#include <string>
#include <vector>

#include "ni/NiRefObject.h"
#include "stagecore/KxUI.h"

class KxActor;
class KxSpace;

namespace gameflow {

struct UnitChooser {
    std::vector<std::string> entries;
    NiPointer<UIRectangle> frame;  // null while closed
    NiPointer<UITextWin> text;     // null while closed
    std::string chosenName;        // set by Enter, emptied by the browser once used
    int visibleLines = 0;
    int count = 0;
    int firstShown = 0;
    int selected = 0;
};

struct SpaceChooser {
    NiPointer<UIRectangle> frame;
    NiPointer<UITextWin> text;
    std::string highlightedName;  // the selected space, refreshed with each redraw
    std::string chosenName;
    int visibleLines = 0;
    int count = 0;
    int firstShown = 0;
    int selected = -1;
};

// Fills the entries (sorted by bytes) and answers their number: the folders of the unit
// folders ("ActorBaseDir", "ActorDir0", ...) or, without any, the ".FIN" files of the packs.
int BuildUnitCatalogue(UnitChooser& chooser);
// A new unit of the type at the origin with the camera turned onto it; null when the type
// cannot be made. An actor that is no unit comes back as it is, the camera unmoved.
KxActor* AddUnitInView(KxSpace* space, const char* type);
// The type code a catalogue entry names: up to its first "_" or blank.
std::string catalogueType(const std::string& entry);

void OpenUnitChooser(UnitChooser& chooser);
void CloseUnitChooser(UnitChooser& chooser);
// One key (virtual-key code); true when the browser is to close (Enter or Escape).
bool UnitChooserKey(UnitChooser& chooser, int key);
// The page of the list from firstShown, the selected entry marked; "No units found" for none.
std::string FormatListWindow(const UnitChooser& chooser, int visibleLines, int firstShown, int selected);

void OpenSpaceChooser(SpaceChooser& chooser);
void CloseSpaceChooser(SpaceChooser& chooser);
bool SpaceChooserKey(SpaceChooser& chooser, int key);
// The page of spaces from firstShown; remembers the selected one's name.
std::string FormatSpaceList(SpaceChooser& chooser, int firstShown);

}  // namespace gameflow
