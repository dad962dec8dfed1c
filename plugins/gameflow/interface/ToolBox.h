#pragma once
// The puzzle editor's unit palette: a grid of cells over the layout button "TBoxBGBut", each
// a text label under an invisible drag button, a row of category buttons above it and two
// page arrows. The category view (editor mode) lists the unit types of the chosen category
// from the category unit file; the level view lists the units dragged back into it, with a
// count each. The set-up makes the one instance (`toolBox`) only while the editor is allowed.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ni/NiRefObject.h"
#include "stagecore/KxUI.h"

class KxActor;
class KxButtonEvent;
class KxSpace;
class NiCamera;

namespace gameflow {
// The grid, rows by columns; a constructor sets them from ConfigState "ToolBoxLayout".
extern int toolBoxRows;
extern int toolBoxColumns;
}  // namespace gameflow

class ToolBox {
public:
    // Reads "ToolBoxLayout" ("%dx%d", each 1 to 99; otherwise the grid stays as it was).
    ToolBox();
    // Off the screen; the groups, labels and buttons it made go.
    virtual ~ToolBox();
    ToolBox(const ToolBox&) = delete;
    ToolBox& operator=(const ToolBox&) = delete;

    // Makes the screen part once, over "TBoxBGBut" (nothing without that button), reads the
    // category image and unit files and leaves everything off the screen.
    void buildToolBox(NiCamera* camera);
    bool isBuilt() const { return dragButtonGroup != nullptr; }
    // On and off the screen; both do nothing while unbuilt or already so.
    void show();
    void hide();
    bool isShown() const { return shown; }
    // Rebuilds the labels when shown and something changed.
    void refresh();
    // The category view (true) or the level view; no entry chosen, the list centred.
    void setEditorMode(bool categoryView);
    bool inCategoryView() const { return categoryMode; }
    // A button event whose name begins "TB": categories and arrows on 50, cells on 54.
    void handleClick(const KxButtonEvent& event);
    void handleClick(const KxButtonEvent* event) {
        if (event) handleClick(*event);
    }
    // False for a negative category or the current one; else it becomes current and 51 goes
    // to every actor.
    bool selectToolBoxCategory(int category);
    // The level view gains n of a type the unit file names (any case); others are ignored.
    void addUnitsToToolBox(const std::string& type, int n);
    // The type's new count, not below 0; 0 for a type the level view does not hold.
    int removeUnitsFromToolBox(const std::string& type, int n);
    // A drag out of a cell chooses the cell's entry, as a click on it does (without telling
    // every actor: the drag's unit follows at once); false when the cell shows none, or in
    // the level view an entry with none left.
    bool chooseCell(int cell);
    // A new actor of the chosen entry's type in the space (one fewer in the level view);
    // null when nothing is chosen or the type cannot be made.
    KxActor* takeUnit(KxSpace* space);
    // The type code of the chosen entry; false when there is none.
    bool getHighlightedType(std::string& type) const;
    // Forgets the chosen entry and shows it (a click in the space).
    void clearHighlight();
    int highlightedIndex() const { return highlighted; }
    // Strictly inside the rectangle of "TBoxBGBut".
    bool isInToolBoxArea(float x, float y) const;
    // The display name of the first entry of that type (any case); empty when none.
    std::string getDisplayName(const std::string& type) const;
    // The name offset of the first entry of the type (any case), -1 when none; the display
    // name stored for an offset, or "".
    int findTypeName(const std::string& type) const;
    const char* displayNameAt(int offset) const;
    // Every label empty.
    void clearCellTexts();
    // The labels and cell buttons of the current view.
    void refreshToolBoxButtons();

    // What the views hold, for the tools that show them.
    int listSize() const;
    int getPageOffset() const { return pageOffset; }
    int getCurrentCategory() const { return currentCategory; }
    // Null for a cell out of range or before the build.
    UITextWin* cellText(int cell) const;
    // The types of a category's list, in file order; empty when it has none.
    std::vector<std::string> categoryTypes(int category) const;
    // The level view: type codes and counts, in the order they came.
    std::vector<std::pair<std::string, int>> levelCounts() const;

    // The two files, an interface of their own: lines of tab-separated fields, the first up
    // to the first tab, numbers as atoi reads them (a field that is not wholly a number is
    // reported with its file and line, and read so); a missing file is skipped silently.
    void readCategoryUnitFile(const std::string& name);
    void readCategoryImageFile(const std::string& name);

private:
    int cellCount() const { return gameflow::toolBoxRows * gameflow::toolBoxColumns; }
    const char* typeNameAt(int offset) const;
    int offsetAt(int j) const;
    // The list index a cell shows, -1 for an empty cell or one with none left.
    int entryOfCell(int cell) const;
    int countAt(int j) const;
    void pageToCentre();
    void markChanged();
    void applyCellButtons();
    std::string label(int j) const;

    NiPointer<KxUIGroup> dragButtonGroup;
    NiPointer<KxUIGroup> categoryButtonGroup;
    std::vector<NiPointer<UITextWin>> cellTexts;
    std::vector<std::pair<int, int>> levelUnits;  // name offset, count
    std::map<int, std::vector<int>> categories;   // category number, name offsets
    std::map<int, int> displayNames;              // name offset, display-name offset
    // NUL-terminated upper-case names, one after the other; offsets index into them.
    std::string typeNames;
    std::string displayNameText;
    int currentCategory = -1;
    int highlighted = -1;
    int pageOffset = 0;
    float area[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x, y, width, height
    bool categoryMode = false;
    bool shown = false;
    bool dirty = true;
    int categoryButtonsMade = 0;
};
