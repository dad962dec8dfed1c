/*
 * Keeps the unit types read from the category files and shows one page of them as a grid of
 * labelled drag buttons. Types are identified by their offset into one string of names; the
 * categories, the display names and the level's unit counts all refer to that offset. The list on
 * view is either the current category or the level's units, and pageOffset maps grid cells to its
 * entries. buildToolBox() must succeed before show() has an effect. Changes mark the view dirty,
 * and refresh() redraws it only while it is shown.
 */
#include "interface/ToolBox.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <new>
#include <strings.h>

#include "bundlestore/KxIStream.h"
#include "rootcore/KxEvent.h"
#include "rootcore/KxMessage.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"

namespace gameflow {
// Default grid, replaced by the constructor when the configuration holds a valid ToolBoxLayout.
// Cell sizes and button positions are computed from these once, in buildToolBox().
int toolBoxRows = 4;
int toolBoxColumns = 5;
}  // namespace gameflow

using gameflow::toolBoxColumns;
using gameflow::toolBoxRows;

namespace {

// These tags are put into the label text itself; the cell windows read them as tags because
// buildToolBox() sets '[' and ']' as their tag brackets.
constexpr const char* kWhite = "[color 1   1   1   1]";
constexpr const char* kPink = "[color 1   0.5 0.5 1]";
constexpr const char* kYellow = "[color 1   1   0   1]";
constexpr const char* kRed = "[color 1   0   0   1]";
constexpr const char* kGrey = "[color 0.5 0.5 0.5 1]";

constexpr int kMaxGridSide = 99;
// A category file line longer than this ends the reading.
constexpr std::size_t kMaxLineChars = 255;

constexpr EventEnum kButtonPressed = 50;
constexpr EventEnum kButtonClicked = 54;
constexpr EventEnum kToolBoxChanged = 51;

// The label fitting: the widest label that must fit a cell, the font and its limits.
constexpr const char* kLabelFont = "Bookman Old Style Bold Italic";
// Has the shape label() produces: a type name, a display name and a count in brackets.
constexpr const char* kFitSample = "W7000A AbcdMnop (5)";
constexpr float kFitStartSize = 0.1f;
constexpr float kFitSmallestSize = 0.002f;
// From 0.1 down, 63 steps of this size pass the smallest size, which bounds the fitting loop
// together with the 40 or so width steps.
constexpr float kFitSizeStep = 0.0015625f;
constexpr float kFitStartWidth = 0.9f;
constexpr float kFitNarrowest = 0.5f;
constexpr float kFitWidthStep = 0.01f;
constexpr float kCellSlack = 0.006f;

// The category buttons above the grid.
constexpr float kCatButtonX = 0.025f;
// Wider than a button by 0.013, which is the gap between neighbours; the third button starts at
// 0.025 + 2 * 0.063 = 0.151.
constexpr float kCatButtonStep = 0.063f;
constexpr float kCatButtonWidth = 0.05f;
constexpr float kCatButtonHeight = 0.067f;

void sendToEveryActor(EventEnum code) {
    if (KxEvent* e = new (std::nothrow) KxEvent(code)) KxEventManager::SendEvent(nullptr, e);
}

std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, so a char above 127 must pass
    // through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The decimal number a button name carries after its fixed prefix: 1 to 3 digits, nothing
// else; -1 otherwise.
int numberAfter(const char* name, std::size_t prefix) {
    // The caller has already compared the prefix. With prefix 8, "TBCatBut12" gives 12, while
    // "TBCatBut", "TBCatBut1a" and "TBCatBut1234" give -1.
    const std::size_t n = std::strlen(name);
    if (n <= prefix || n > prefix + 3) return -1;
    int value = 0;
    for (const char* p = name + prefix; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
        value = value * 10 + (*p - '0');
    }
    return value;
}

// A number as atoi reads it: blanks, a sign, the digits up to the first other character; 0
// without digits. Unlike atoi it stops at the int's bounds. whole: the field was just that.
int atoiValue(const std::string& field, bool& whole) {
    std::size_t at = 0;
    while (at < field.size() && std::isspace(static_cast<unsigned char>(field[at]))) ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) negative = field[at++] == '-';
    const std::size_t digits = at;
    // Wider than int so that the value can stop at INT_MAX + 1, the magnitude of INT_MIN; the
    // final clamp brings a positive one back to INT_MAX.
    long long value = 0;
    for (; at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])); ++at)
        value = std::min<long long>(value * 10 + (field[at] - '0'), static_cast<long long>(INT_MAX) + 1);
    // "12a" returns 12 and "-" returns 0, both with whole false. Leading blanks and a sign are
    // accepted, trailing blanks are not.
    whole = at > digits && at == field.size();
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The lines of a category file as the stream hands them out (a last line without its line
// feed is not among them; a line over 255 characters ends the reading), without leading
// blanks and tabs, comments ("#") and empty lines. visit(line, number); false when the file
// cannot be opened.
template <class Visit>
bool forEachCategoryLine(const std::string& name, std::string& source, Visit&& visit) {
    KxIStream in(name.c_str(), 1, 1);
    if (!in.IsOpen()) return false;
    // Filled in before the first visit, because the visitors name the source in their own
    // messages.
    source = in.Source();
    std::string line;
    while (in.GetLine(line, kMaxLineChars)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        visit(line.substr(start), in.LineNumber());
    }
    // Tells an overlong line from the normal end of the file. The lines visited before it keep
    // their effect.
    if (in.Failed())
        KxPlatformMessage("%s:%d: a line of at most 255 characters; the rest of the file is not read",
                          in.Source().c_str(), in.LineNumber());
    return true;
}

// The first field runs to the first tab; the others are separated by runs of tabs, carriage
// returns and line feeds.
constexpr const char* kFieldSeparators = "\t\r\n";
// "A B\t\tName\t3\r" gives "A B", "Name" and "3". Fields after the first are never empty, so a
// caller may look at their first character; a line without a tab is one field.
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t end = line.find('\t');
    fields.push_back(line.substr(0, end));
    while (end != std::string::npos) {
        const std::size_t start = line.find_first_not_of(kFieldSeparators, end);
        if (start == std::string::npos) break;
        end = line.find_first_of(kFieldSeparators, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return fields;
}

}  // namespace

ToolBox::ToolBox() {
    // Only spares early reallocations. The text may still grow and move, which is why types are
    // remembered as offsets and not as pointers.
    typeNames.reserve(1024);
    displayNameText.reserve(1024);
    std::string layout;
    if (KxInfo::Get(ConfigState, "ToolBoxLayout", layout)) {
        const char* p = layout.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        const char* end = p + std::strlen(p);
        int rows = 0, columns = 0;
        auto [afterRows, e1] = std::from_chars(p, end, rows);
        // The 'x' must follow the rows directly, as in "4x5". The two numbers take effect together
        // or not at all, and text after the columns is ignored.
        if (e1 == std::errc() && afterRows < end && *afterRows == 'x') {
            auto [afterColumns, e2] = std::from_chars(afterRows + 1, end, columns);
            if (e2 == std::errc() && rows >= 1 && rows <= kMaxGridSide && columns >= 1 && columns <= kMaxGridSide) {
                toolBoxRows = rows;
                toolBoxColumns = columns;
            }
            (void)afterColumns;
        }
    }
    // Sized after the layout is read, since buildToolBox() stores into these slots by cell index.
    cellTexts.resize(static_cast<std::size_t>(cellCount()));
}

ToolBox::~ToolBox() {
    // hide() returns early when the toolbox is not on view, so the cell texts are hidden once more
    // below. The groups are then taken out of the manager's list, which would otherwise keep them.
    hide();
    for (NiPointer<UITextWin>& t : cellTexts)
        if (t) t->Hide();
    std::erase_if(KxUIManager::m_Groups, [this](const NiPointer<KxUIGroup>& g) {
        return g == dragButtonGroup || g == categoryButtonGroup;
    });
}

// ---------------------------------------------------------------- the files

void ToolBox::readCategoryUnitFile(const std::string& name) {
    std::string source;
    forEachCategoryLine(name, source, [&](const std::string& line, int number) {
        const std::vector<std::string> fields = splitFields(line);
        // Taken before the name is appended, so it points at the name's first character. If the
        // first name is "W1", it lies at 0 and the next type at 3, past the terminator.
        const int offset = static_cast<int>(typeNames.size());
        typeNames += upper(fields[0]);
        // The embedded terminator lets typeNameAt() hand out a plain C string and findTypeName()
        // step from name to name.
        typeNames += '\0';
        bool named = false;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const std::string& f = fields[i];
            // A field that starts with a letter is a display name and anything else is read as a
            // category number, so the two kinds may come in either order.
            if (std::isalpha(static_cast<unsigned char>(f[0]))) {
                if (named) continue;  // the first display name counts
                named = true;
                displayNames[offset] = static_cast<int>(displayNameText.size());
                displayNameText += upper(f);
                displayNameText += '\0';
                continue;
            }
            bool whole = false;
            const int category = atoiValue(f, whole);
            if (!whole)
                KxPlatformMessage("%s:%d: \"%s\" is neither a display name nor a category number; read as category %d",
                                  source.c_str(), number, f.c_str(), category);
            // A type may be listed under several categories. Within one category the types keep
            // the order of the file, which is also their order in the grid.
            categories[category].push_back(offset);
        }
    });
}

void ToolBox::readCategoryImageFile(const std::string& name) {
    std::string source;
    forEachCategoryLine(name, source, [&](const std::string& line, int number) {
        const std::size_t tab = line.find('\t');
        std::string image;
        if (tab != std::string::npos) {
            // The image name starts right after the first tab, so two tabs in a row give an empty
            // name and the line is reported and skipped.
            const std::size_t end = line.find_first_of(kFieldSeparators, tab + 1);
            image = line.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
        }
        if (image.empty()) {
            KxPlatformMessage("%s:%d: an image name after the category number and a tab", source.c_str(), number);
            return;
        }
        bool whole = false;
        const int category = atoiValue(line.substr(0, tab), whole);
        if (!whole)
            KxPlatformMessage("%s:%d: \"%s\" is not a category number; read as category %d", source.c_str(), number,
                              line.substr(0, tab).c_str(), category);
        if (!categoryButtonGroup) return;  // read only: the buttons need the built toolbox
        // handleClick() reads the category back out of this name, so the prefix must match there.
        const std::string buttonName = "TBCatBut" + std::to_string(category);
        KxUIButton* b = KxUIManager::AddButton(buttonName.c_str(), kCatButtonX + kCatButtonStep * static_cast<float>(categoryButtonsMade),
                                               area[1] + area[3], kCatButtonWidth, kCatButtonHeight);
        // Counted even when the button could not be made, so its place in the row stays empty and
        // the later ones do not shift.
        ++categoryButtonsMade;
        if (!b) return;
        KxUIButtonState state;
        state.image = image + ".tga";
        b->AddState(state);
        categoryButtonGroup->AddButton(b, -1.0f, -1.0f);
    });
}

// ---------------------------------------------------------------- building

void ToolBox::buildToolBox(NiCamera* camera) {
    // A set dragButtonGroup means the toolbox is built; show() and hide() test it too. When the
    // background button is missing nothing is set, so a later call can still build.
    if (dragButtonGroup) return;
    KxUIButton* background = KxUIManager::GetButton("TBoxBGBut");
    if (!background) return;
    area[0] = background->GetX();
    area[1] = background->GetY();
    area[2] = background->GetWidth();
    area[3] = background->GetHeight();

    dragButtonGroup = new (std::nothrow) KxUIGroup("TBDragButtons");
    categoryButtonGroup = new (std::nothrow) KxUIGroup("CatButtons");
    // Both groups or neither: with just one of them, dragButtonGroup would report a toolbox that
    // is only half made.
    if (!dragButtonGroup || !categoryButtonGroup) {
        dragButtonGroup = nullptr;
        categoryButtonGroup = nullptr;
        return;
    }
    KxUIManager::m_Groups.emplace_back(dragButtonGroup);
    KxUIManager::m_Groups.emplace_back(categoryButtonGroup);

    // The image file comes after the area and the category group are set, because its buttons are
    // placed along the area's upper edge and added to that group.
    std::string file;
    if (KxInfo::Get(ConfigState, "CategoryImageFile", file)) readCategoryImageFile(file);
    file.clear();
    if (KxInfo::Get(ConfigState, "CategoryUnitFile", file)) readCategoryUnitFile(file);
    currentCategory = 0;

    const float cw = area[2] / static_cast<float>(toolBoxColumns);
    const float ch = area[3] / static_cast<float>(toolBoxRows);

    // The largest label size at which the widest label still fits a cell.
    float s = kFitStartSize, k = kFitStartWidth;
    {
        // A window used just for measuring, released at the end of the block. If it cannot be
        // allocated, the starting size and width are used unfitted.
        NiPointer<UITextWin> measure = new (std::nothrow) UITextWin(camera, 0.0f, 0.0f, 1.0f, 1.0f);
        if (measure) {
            measure->SetFont(kLabelFont, s, k);
            measure->SetSpacing(s / 4.0f);
            // When no size fits, the loop still ends, at about 0.0015625, the first step at or
            // below the smallest size.
            while (s > kFitSmallestSize) {
                float w = 0.0f, h = 0.0f;
                measure->MeasureText(kFitSample, w, h);
                const bool wide = w > cw - kCellSlack, tall = h > ch - kCellSlack;
                if (!wide && !tall) break;
                // A label that is only too wide is first made narrower at the same size, from 0.9
                // towards 0.5. The size shrinks when the label is too tall or the width is used
                // up, and the width is not widened again afterwards.
                if (wide && !tall && k > kFitNarrowest) {
                    k -= kFitWidthStep;
                    measure->SetFont(kLabelFont, s, k);
                    measure->SetSpacing(s / 4.0f);
                    continue;
                }
                s -= kFitSizeStep;
                measure->SetFont(kLabelFont, s, k);
                if (wide) measure->SetSpacing(s / 4.0f);
            }
        }
    }

    KxUIButtonState cellState;  // no image: the button is invisible over its label
    const float x0 = area[0], y0 = area[1];
    for (int i = 0; i < cellCount(); ++i) {
        // Cell 0 is at the upper left, and rows count upwards in y. With 4 rows and 5 columns,
        // cell 7 gets column 2 and row 4 - 1 - 1 = 2.
        const int c = i % toolBoxColumns, r = toolBoxRows - 1 - i / toolBoxColumns;
        const float x = x0 + static_cast<float>(c) * cw, y = y0 + static_cast<float>(r) * ch;
        // Lowered by half the height the label leaves free: a cell 0.1 high with size 0.04 moves
        // its text down by 0.03.
        UITextWin* t = new (std::nothrow) UITextWin(camera, x, y - (ch - s) / 2.0f, cw, ch);
        if (t) {
            t->SetName(("TBCellText" + std::to_string(i)).c_str());
            t->SetFont(kLabelFont, s, k);
            t->SetSpacing(s / 4.0f);
            t->SetJustification(1);
            t->SetTagBrackets('[', ']');
        }
        // Stored even when null, so the slot index stays the cell index; users of the texts test
        // for null.
        cellTexts[static_cast<std::size_t>(i)] = t;
        // The refresh finds the button by this name, and handleClick() takes the cell number from
        // it.
        const std::string name = "TBDragBut" + std::to_string(i);
        if (KxUIButton* b = KxUIManager::AddButton(name.c_str(), x, y, cw, ch)) {
            b->dragFlag = 1;
            b->AddState(cellState);
            b->SetView(0, true);
            dragButtonGroup->AddButton(b, -1.0f, -1.0f);
        }
    }
    // The background belongs to the same group, so it appears and goes away together with the
    // cells.
    dragButtonGroup->AddButton(background, -1.0f, -1.0f);
    // Made on the screen; the toolbox stays off it until shown.
    dragButtonGroup->Remove();
    categoryButtonGroup->Remove();
}

// ---------------------------------------------------------------- lists

const char* ToolBox::typeNameAt(int offset) const {
    return offset >= 0 && offset < static_cast<int>(typeNames.size()) ? typeNames.c_str() + offset : "";
}

// Looked up with find, so that asking about an unknown category does not create an empty one.
int ToolBox::listSize() const {
    if (!categoryMode) return static_cast<int>(levelUnits.size());
    auto it = categories.find(currentCategory);
    return it == categories.end() ? 0 : static_cast<int>(it->second.size());
}

int ToolBox::offsetAt(int j) const {
    // The range test also protects the at() below: a category missing from the map has size 0, so
    // no index reaches it.
    if (j < 0 || j >= listSize()) return -1;
    return categoryMode ? categories.at(currentCategory)[static_cast<std::size_t>(j)] : levelUnits[static_cast<std::size_t>(j)].first;
}

int ToolBox::countAt(int j) const {
    // Category entries have no count. The 0 returned for them does not mean used up, so callers
    // check categoryMode as well.
    return !categoryMode && j >= 0 && j < listSize() ? levelUnits[static_cast<std::size_t>(j)].second : 0;
}

// Walks the terminated names one after another, ignoring case, and returns the first match. With
// "W1" and "AB" stored it looks at 0 and 3 and stops at 6, the end of the text.
int ToolBox::findTypeName(const std::string& type) const {
    for (std::size_t pos = 0; pos < typeNames.size(); pos += std::strlen(typeNames.c_str() + pos) + 1)
        if (strcasecmp(typeNames.c_str() + pos, type.c_str()) == 0) return static_cast<int>(pos);
    return -1;
}

const char* ToolBox::displayNameAt(int offset) const {
    auto it = displayNames.find(offset);
    return it == displayNames.end() ? "" : displayNameText.c_str() + it->second;
}

std::string ToolBox::getDisplayName(const std::string& type) const {
    const int offset = findTypeName(type);
    // The result is empty both for an unknown type and for a known type without a display name.
    return offset < 0 ? std::string() : std::string(displayNameAt(offset));
}

std::vector<std::string> ToolBox::categoryTypes(int category) const {
    std::vector<std::string> out;
    if (auto it = categories.find(category); it != categories.end())
        for (int offset : it->second) out.emplace_back(typeNameAt(offset));
    return out;
}

std::vector<std::pair<std::string, int>> ToolBox::levelCounts() const {
    std::vector<std::pair<std::string, int>> out;
    // Types whose count has dropped to 0 are included, in the order in which they were first
    // added.
    for (const auto& [offset, count] : levelUnits) out.emplace_back(typeNameAt(offset), count);
    return out;
}

UITextWin* ToolBox::cellText(int cell) const {
    return cell >= 0 && cell < static_cast<int>(cellTexts.size()) ? cellTexts[static_cast<std::size_t>(cell)].get() : nullptr;
}

// ---------------------------------------------------------------- the view

std::string ToolBox::label(int j) const {
    const bool chosen = j == highlighted;
    const bool empty = !categoryMode && countAt(j) == 0;
    // Grey wins over the highlight, so a used-up type looks the same whether chosen or not. A
    // level entry reads like "W1 NAME (3)"; in category mode the count is left off.
    const char* outer = empty ? kGrey : chosen ? kYellow : kWhite;
    const char* inner = empty ? kGrey : chosen ? kRed : kPink;
    const int offset = offsetAt(j);
    std::string text = std::string(outer) + typeNameAt(offset) + " " + inner + displayNameAt(offset);
    if (!categoryMode) text += std::string(outer) + " (" + std::to_string(countAt(j)) + ")";
    return text;
}

void ToolBox::refreshToolBoxButtons() {
    if (categoryMode && !categories.count(currentCategory)) return;
    const int n = listSize();
    for (int i = 0; i < cellCount(); ++i) {
        // Negative for the leading cells of a centred short list. With 20 cells and 6 entries the
        // offset is -7, so cells 7 to 12 show entries 0 to 5 and the rest are hidden and disabled.
        const int j = pageOffset + i;
        UITextWin* t = cellText(i);
        KxUIButton* b = KxUIManager::GetButton(("TBDragBut" + std::to_string(i)).c_str());
        if (j >= 0 && j < n) {
            if (t) {
                t->SetText(label(j).c_str());
                t->Show();
            }
            if (b) b->Enable();
        } else {
            if (t) t->Hide();
            if (b) b->Disable();
        }
    }
}

// The group's Enable puts every cell button on; only the cells of the list take drags.
void ToolBox::applyCellButtons() {
    const int n = listSize();
    for (int i = 0; i < cellCount(); ++i) {
        const int j = pageOffset + i;
        if (KxUIButton* b = KxUIManager::GetButton(("TBDragBut" + std::to_string(i)).c_str()))
            (j >= 0 && j < n) ? b->Enable() : b->Disable();
    }
}

void ToolBox::refresh() {
    // While the toolbox is hidden the dirty mark stays set, so changes made meanwhile are drawn by
    // the next show().
    if (!shown || !dirty) return;
    refreshToolBoxButtons();
    dirty = false;
}

void ToolBox::markChanged() {
    dirty = true;
    refresh();
}

void ToolBox::clearCellTexts() {
    for (NiPointer<UITextWin>& t : cellTexts)
        if (t) t->SetText("");
    dirty = true;
}

void ToolBox::pageToCentre() {
    const int n = listSize(), cells = cellCount();
    // The offset is zero or negative for a list that fits on one page, which pushes its entries
    // towards the middle cells. Division drops the fraction: 5 entries in 20 cells give -15 / 2 =
    // -7. A longer list starts at its first entry.
    pageOffset = n > 0 && n <= cells ? (n - cells) / 2 : 0;
}

void ToolBox::setEditorMode(bool categoryView) {
    categoryMode = categoryView;
    dirty = true;
    // The highlight is an index into the list on view, so it would point at an unrelated entry
    // once the list changes.
    highlighted = -1;
    clearCellTexts();
    pageToCentre();
    refresh();
}

bool ToolBox::selectToolBoxCategory(int category) {
    // A negative number or the category already on view changes nothing and returns false. A
    // category without types is accepted and gives an empty list.
    if (category < 0 || category == currentCategory) return false;
    currentCategory = category;
    highlighted = -1;
    clearCellTexts();
    sendToEveryActor(kToolBoxChanged);
    pageToCentre();
    refresh();
    return true;
}

void ToolBox::clearHighlight() {
    highlighted = -1;
    markChanged();
}

void ToolBox::show() {
    if (!dragButtonGroup || shown) return;
    // Set before refresh() below, which does nothing while the toolbox counts as hidden.
    shown = true;
    dragButtonGroup->Enable();
    KxUIManager::EnableGroup("TBArrows", listSize() > cellCount());
    if (categoryMode) KxUIManager::EnableGroup("CatButtons", true);
    // Needed besides refresh(), which skips an unchanged list and would leave the cells outside it
    // enabled by the group.
    applyCellButtons();
    refresh();
    for (NiPointer<UITextWin>& t : cellTexts)
        if (t) t->Show();
}

void ToolBox::hide() {
    if (!dragButtonGroup || !shown) return;
    shown = false;
    // Both named groups are removed whatever the mode. The page and the highlight are kept for the
    // next show().
    KxUIManager::RemoveGroup("TBArrows");
    KxUIManager::RemoveGroup("CatButtons");
    dragButtonGroup->Remove();
    for (NiPointer<UITextWin>& t : cellTexts)
        if (t) t->Hide();
}

bool ToolBox::isInToolBoxArea(float x, float y) const {
    // The comparisons are strict, so a point exactly on an edge is outside.
    return area[0] < x && x < area[0] + area[2] && area[1] < y && y < area[1] + area[3];
}

// ---------------------------------------------------------------- clicks

void ToolBox::handleClick(const KxButtonEvent& event) {
    const char* name = event.GetName();
    const EventEnum code = event.GetCode();
    const int n = listSize(), cells = cellCount();
    if (std::strncmp(name, "TBCatBut", 8) == 0 && code == kButtonPressed) {
        const int category = numberAfter(name, 8);
        if (category >= 0) selectToolBoxCategory(category);
        return;
    }
    const bool left = std::strcmp(name, "TBLeftArrow") == 0, right = std::strcmp(name, "TBRightArrow") == 0;
    if ((left || right) && code == kButtonPressed) {
        if (n <= cells) return;
        if (left && pageOffset > 0) pageOffset = std::max(pageOffset - cells, 0);
        // The last page is kept full by stopping at n - cells. With 20 cells and 45 entries the
        // right arrow goes 0, 20, 25, and the left arrow goes back 25, 5, 0.
        if (right && pageOffset + cells < n) pageOffset = std::min(pageOffset + cells, n - cells);
        highlighted = -1;
        sendToEveryActor(kToolBoxChanged);
        markChanged();
        return;
    }
    if (std::strncmp(name, "TBDragBut", 9) == 0 && code == kButtonClicked) {
        const int cell = numberAfter(name, 9);
        if (cell < 0) return;
        // A click on a cell without an entry, or on a used-up type, gives -1 and so clears the
        // highlight.
        highlighted = entryOfCell(cell);
        sendToEveryActor(kToolBoxChanged);
        markChanged();
    }
}

int ToolBox::entryOfCell(int cell) const {
    const int j = pageOffset + cell;
    if (cell < 0 || cell >= cellCount() || j < 0 || j >= listSize()) return -1;
    // A level type with no units left cannot be chosen; in category mode there is no such limit.
    return !categoryMode && countAt(j) == 0 ? -1 : j;
}

bool ToolBox::chooseCell(int cell) {
    const int j = entryOfCell(cell);
    if (j < 0) return false;
    // Choosing the entry that is already highlighted succeeds without a redraw. Unlike a click,
    // this sends no event.
    if (j != highlighted) {
        highlighted = j;
        markChanged();
    }
    return true;
}

// ---------------------------------------------------------------- units in and out

void ToolBox::addUnitsToToolBox(const std::string& type, int n) {
    const int offset = findTypeName(type);
    // Types must come from the category unit file first; units of an unknown type are dropped. A
    // type new to the level goes to the end of the list, so the existing indices stay valid.
    if (offset < 0) return;
    auto it = std::find_if(levelUnits.begin(), levelUnits.end(), [offset](const auto& p) { return p.first == offset; });
    if (it == levelUnits.end())
        levelUnits.emplace_back(offset, n);
    else
        it->second += n;
    highlighted = -1;
    markChanged();
}

int ToolBox::removeUnitsFromToolBox(const std::string& type, int n) {
    const int offset = findTypeName(type);
    if (offset < 0) return 0;
    auto it = std::find_if(levelUnits.begin(), levelUnits.end(), [offset](const auto& p) { return p.first == offset; });
    if (it == levelUnits.end()) return 0;
    // Stops at 0 and keeps the entry, so the other types do not change cells. The view is not
    // marked here; takeUnit() does that after its call.
    it->second = std::max(it->second - n, 0);
    return it->second;
}

bool ToolBox::getHighlightedType(std::string& type) const {
    if (highlighted < 0) return false;
    const int offset = offsetAt(highlighted);
    // On false the caller's string is left as it was.
    if (offset < 0) return false;
    type = typeNameAt(offset);
    return true;
}

KxActor* ToolBox::takeUnit(KxSpace* space) {
    std::string type;
    if (!space || !getHighlightedType(type)) return nullptr;
    KxActor* unit = space->AddActor(type.c_str(), "");
    if (!unit) return nullptr;
    // The count goes down only after the actor exists, so a failed creation costs no unit. Taking
    // the last one clears the highlight, and a further call then returns null until another type
    // is chosen. Category mode has no stock to reduce.
    if (!categoryMode && removeUnitsFromToolBox(type, 1) == 0) highlighted = -1;
    markChanged();
    return unit;
}
