/*
 * Lets the user pick a unit type or a space by keyboard from a scrolling text window, and brings a
 * newly made unit into view. Opening a chooser gathers the names, works out how many lines fit and
 * draws the first page. A movement or jump key then changes firstShown and selected in the chooser
 * struct, and the page is formatted again from them. Enter leaves the pick in chosenName for the
 * caller and shows a loading text. Opening and closing belong in pairs, because opening turns off
 * the ignoring of key repeats and closing turns it on again.
 */
#include "interface/Catalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <set>

#include "bundlestore/KxIStream.h"
#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "interface/ToolBox.h"
#include "ni/NiMatrix3.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"
#include "win32/FileFind.h"

namespace gameflow {

namespace {

// The two windows: the unit list and the space list, centred, with their text inside.
constexpr float kListHeight = 0.8f;
constexpr float kLineHeight = 0.03f;
constexpr float kMargin = 0.0125f;
constexpr NiColorA kFrameColour{0.1f, 0.2f, 0.3f, 0.8f};
constexpr float kDialogSize = 0.03f;

// Virtual-key codes. All of them lie below '0' (48), so none can be mistaken for a jump key.
constexpr int kEnter = 13, kEscape = 27, kPageUp = 33, kPageDown = 34, kUp = 38, kDown = 40;
bool isJumpKey(int key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

constexpr const char* kMarkOn = "[push][color 1 1 0]";
// Carries the line's newline, so a marked entry takes up one line just as a plain one does.
constexpr const char* kMarkOff = "[pop]\n";
constexpr const char* kDisplayOn = "  [push][color 0 1 1]";
constexpr const char* kDisplayOff = "[pop]";
constexpr const char* kLoading = "\n\nLoading\n\n";
constexpr const char* kPackedUnitSuffix = ".FIN";

// Takes left and right edges, whereas makeText takes a left edge and a width. Null when the
// allocation fails, which the callers allow for.
NiPointer<UIRectangle> makeFrame(float x0, float x1, const char* name) {
    NiPointer<UIRectangle> frame =
        new (std::nothrow) UIRectangle(nullptr, x0, 0.1f, x1, 0.1f + kListHeight, "", kFrameColour, true);
    if (frame) {
        frame->SetName(name);
        frame->Show();
    }
    return frame;
}

NiPointer<UITextWin> makeText(float x, float w, float h, const char* name, const std::string& text) {
    NiPointer<UITextWin> t = new (std::nothrow) UITextWin(nullptr, x, 0.1f + kMargin, w, h);
    if (t) {
        t->SetName(name);
        gameflow::setDialogTextStyle(t, kDialogSize);
        t->SetText(text.c_str());
        t->Show();
    }
    return t;
}

// The moves every list shares: the page keys and the line keys over count entries. A jump
// key is the caller's (it knows the names). True when the view changed.
bool moveInList(int key, int count, int visible, int& firstShown, int& selected) {
    switch (key) {
    case kPageUp:
        if (firstShown > 0) {
            // With 25 visible lines and firstShown at 35, the page goes to 10 and a selection at
            // 40 is pulled back to 34, the new last line.
            firstShown = std::max(firstShown - visible, 0);
            selected = std::min(selected, firstShown + visible - 1);
        } else {
            selected = 0;
        }
        return true;
    case kPageDown:
        if (firstShown + visible < count) {
            // Stops at the last full page: with 60 entries and 25 visible lines, firstShown goes
            // 0, 25, 35, and one more press selects entry 59.
            firstShown = std::min(firstShown + visible, count - visible);
            selected = std::max(selected, firstShown);
        } else {
            selected = count - 1;
        }
        return true;
    case kUp:
        if (selected <= 0) return false;
        --selected;
        if (selected < firstShown) firstShown = selected;
        return true;
    case kDown:
        if (selected >= count - 1) return false;
        ++selected;
        // One line is enough, because the selection was on the page before it moved.
        if (selected >= firstShown + visible) ++firstShown;
        return true;
    default:
        return false;
    }
}

// The first name whose first character code is at least the key's; the last when none is.
template <class NameAt>
int jumpTarget(int key, int count, NameAt nameAt) {
    // With names starting with A, K and P, the key M (77) lands on P (80). Lower-case letters
    // begin at 97, above every jump key, so a name starting with one ends any search that reaches
    // it.
    for (int i = 0; i < count; ++i) {
        const std::string name = nameAt(i);
        if (!name.empty() && static_cast<unsigned char>(name[0]) >= key) return i;
    }
    return count - 1;
}

void showLoading(UITextWin* text, const std::string& name) {
    if (!text) return;
    text->SetJustification(1);
    text->SetText((kLoading + name).c_str());
}

}  // namespace

// ---------------------------------------------------------------- the catalogue

int BuildUnitCatalogue(UnitChooser& chooser) {
    chooser.entries.clear();
    std::string base;
    if (KxInfo::Get(ConfigState, "ActorBaseDir", base)) {
        std::string dir;
        // The numbering must have no gaps: without "ActorDir2", "ActorDir3" is not read. A folder
        // that cannot be searched is skipped and the count goes on.
        for (int n = 0; KxInfo::Get(ConfigState, ("ActorDir" + std::to_string(n)).c_str(), dir); ++n) {
            WIN32_FIND_DATAA found;
            HANDLE search = FindFirstFileA((base + "\\" + dir + "\\*").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) continue;
            do {
                std::string name = found.cFileName;
                // Keeps folders only; the dot test also drops the "." and ".." entries that a
                // search returns.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.empty() || name[0] == '.') continue;
                // Jump keys are compared as upper-case codes, so the start of the name is raised;
                // the rest keeps its spelling.
                for (std::size_t i = 0; i < 3 && i < name.size(); ++i)
                    name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
                chooser.entries.push_back(name);
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
    }
    // The packs are read only when the folders gave nothing, so the two sources never mix.
    if (chooser.entries.empty()) {
        std::set<std::string> types;
        for (int i = 0; KxDirectory* pack = KxIStream::GetPackedDirFile(i); ++i) {
            int it = 0;
            for (const KxDirectory::FileData* f = pack->GetFirstFileData(it); f; f = pack->GetNextFileData(it)) {
                std::string name = f->name;
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                const std::size_t at = name.find(kPackedUnitSuffix);
                // The first ".FIN" must also end the name: "AB.FIN" gives the type "AB", while
                // "AB.FIN.BAK" is passed over.
                if (at == std::string::npos || at + 4 != name.size()) continue;
                const std::string type = name.substr(0, at);
                // A type found in several packs is listed once.
                if (!types.insert(type).second) continue;
                const std::string display = toolBox ? toolBox->getDisplayName(type) : std::string();
                // The display text starts with blanks, which is where catalogueType cuts, so the
                // type can be had back from the decorated entry.
                chooser.entries.push_back(display.empty() ? type : type + kDisplayOn + display + kDisplayOff);
            }
        }
    }
    // The jump keys rely on this order, since they stop at the first name that is high enough.
    std::sort(chooser.entries.begin(), chooser.entries.end());
    return static_cast<int>(chooser.entries.size());
}

// "AB_Long name" gives "AB"; an entry with neither separator comes back whole.
std::string catalogueType(const std::string& entry) { return entry.substr(0, entry.find_first_of("_ ")); }

KxActor* AddUnitInView(KxSpace* space, const char* type) {
    if (!space || !type) return nullptr;
    KxActor* actor = space->AddActor(type, "");
    if (!actor || !actor->IsKindOf(KxUnit::m_RTTI)) return actor;
    actor->SetTranslate(NiPoint3::ZERO);
    // Brings the world bound up to date with the new position before it is read below.
    actor->Update();
    KxDirector* director = KxDirector::instance();
    NiPoint3 eye = director->cameraPosition;
    const NiBound bound = actor->GetWorldBound();
    // An eye closer than twice the radius is moved out along the (1, 1, 1) diagonal. That vector
    // is sqrt(3) long, so dividing by sqrt(3) makes the distance exactly twice the radius.
    if (2.0f * bound.radius > (eye - bound.center).Length())
        eye = bound.center + NiPoint3(1.0f, 1.0f, 1.0f) * (2.0f * bound.radius / std::sqrt(3.0f));
    const NiPoint3 view = (NiPoint3::ZERO - eye).UnitVector();
    NiPoint3 right = view.Cross(NiPoint3::UNIT_Z);
    // Looking straight up or down, the view is parallel to the Z axis and gives no right-hand
    // direction, so only the position is set.
    if (right.Length() <= 1e-5f) {
        placeCamera(&eye, nullptr, true);
        return actor;
    }
    right.Unitize();
    NiMatrix3 rotation;
    // The columns are the view direction, the up direction and the right-hand direction, each
    // perpendicular to the others.
    rotation.SetCol(0, view);
    rotation.SetCol(1, right.Cross(view));
    rotation.SetCol(2, right);
    placeCamera(&eye, &rotation, true);
    return actor;
}

// ---------------------------------------------------------------- the unit list

std::string FormatListWindow(const UnitChooser& chooser, int visibleLines, int firstShown, int selected) {
    if (chooser.entries.empty()) return "No units found";
    std::string out;
    const int end = std::min(firstShown + visibleLines, static_cast<int>(chooser.entries.size()));
    for (int i = std::max(firstShown, 0); i < end; ++i)
        out += i == selected ? kMarkOn + chooser.entries[i] + kMarkOff : chooser.entries[i] + "\n";
    return out;
}

void OpenUnitChooser(UnitChooser& chooser) {
    // (0.8 - 0.025) / 0.03 is 25.8, so 25 whole lines fit. This must be set before the first page
    // is formatted below.
    chooser.visibleLines = static_cast<int>((kListHeight - 2.0f * kMargin) / kLineHeight);
    chooser.firstShown = 0;
    chooser.selected = 0;
    chooser.count = BuildUnitCatalogue(chooser);
    chooser.frame = makeFrame(0.3f, 0.7f, "UnitListFrame");
    chooser.text = makeText(0.3125f, 0.376f, 0.776f, "UnitListText",
                            FormatListWindow(chooser, chooser.visibleLines, chooser.firstShown, chooser.selected));
    // Lets a held arrow or page key keep moving through the list.
    KxKeyboard::IgnoreAutoRepeat(false);
}

// The entries and chosenName survive closing, so the pick can still be read afterwards.
void CloseUnitChooser(UnitChooser& chooser) {
    if (chooser.frame) chooser.frame->Hide();
    if (chooser.text) chooser.text->Hide();
    chooser.frame = nullptr;
    chooser.text = nullptr;
    KxKeyboard::IgnoreAutoRepeat(true);
}

bool UnitChooserKey(UnitChooser& c, int key) {
    if (key == kEnter) {
        // With nothing to pick, Enter closes the window as Escape does.
        if (c.entries.empty() || c.selected < 0 || c.selected >= static_cast<int>(c.entries.size())) return true;
        c.chosenName = catalogueType(c.entries[c.selected]);
        showLoading(c.text, c.chosenName);
        // A successful pick answers false: the window stays up with the loading text, and
        // chosenName tells the caller that a choice was made.
        return false;
    }
    if (key == kEscape) return true;
    bool redraw = moveInList(key, c.count, c.visibleLines, c.firstShown, c.selected);
    if (!redraw && isJumpKey(key) && c.count > 0) {
        c.selected = jumpTarget(key, c.count, [&](int i) { return c.entries[i]; });
        // The page moves only when the target is outside it, and the target then becomes the top
        // line.
        if (c.selected < c.firstShown || c.selected >= c.firstShown + c.visibleLines) c.firstShown = c.selected;
        redraw = true;
    }
    if (redraw && c.text) c.text->SetText(FormatListWindow(c, c.visibleLines, c.firstShown, c.selected).c_str());
    return false;
}

// ---------------------------------------------------------------- the space list

std::string FormatSpaceList(SpaceChooser& c, int firstShown) {
    // Opening sets -1, so the first drawing is what selects the first space.
    if (c.selected < 0) c.selected = 0;
    std::string out;
    for (int i = std::max(firstShown, 0); i < firstShown + c.visibleLines; ++i) {
        const char* name = KxSpace::GetSpaceName(i);
        if (!name) break;
        if (i == c.selected) {
            out += kMarkOn + std::string(name) + kMarkOff;
            // Updated only while the selected line is on the page being drawn; Enter takes its
            // pick from here, so a moved selection needs a redraw first.
            c.highlightedName = name;
        } else {
            out += std::string(name) + "\n";
        }
    }
    return out;
}

void OpenSpaceChooser(SpaceChooser& c) {
    // 0.8 / 0.03 - 1 is 25.7, which gives 25 lines, the same as in the unit list.
    c.visibleLines = static_cast<int>(kListHeight / kLineHeight - 1.0f);
    c.firstShown = 0;
    c.selected = -1;
    c.chosenName.clear();
    c.highlightedName.clear();
    // Runs before the first page is formatted, since that page reads the space names by index.
    c.count = KxSpace::FindAllSpaces();
    c.frame = makeFrame(0.35f, 0.65f, "SpaceListFrame");
    c.text = makeText(0.3625f, 0.275f, 0.775f, "SpaceListText", FormatSpaceList(c, c.firstShown));
    KxKeyboard::IgnoreAutoRepeat(false);
}

void CloseSpaceChooser(SpaceChooser& c) {
    if (c.frame) c.frame->Hide();
    if (c.text) c.text->Hide();
    c.frame = nullptr;
    c.text = nullptr;
    // Unlike the unit list, closing forgets the pick, so the caller must take chosenName before
    // this.
    c.chosenName.clear();
    KxKeyboard::IgnoreAutoRepeat(true);
}

bool SpaceChooserKey(SpaceChooser& c, int key) {
    if (key == kEnter) {
        if (c.selected < 0) return true;
        // With no space listed nothing can be loaded: the list stays until Escape.
        if (c.count <= 0 || c.highlightedName.empty()) return false;
        c.chosenName = c.highlightedName;
        showLoading(c.text, c.chosenName);
        return false;
    }
    if (key == kEscape) return true;
    bool redraw = moveInList(key, c.count, c.visibleLines, c.firstShown, c.selected);
    if (!redraw && isJumpKey(key) && c.count > 0) {
        c.selected = jumpTarget(key, c.count, [](int i) {
            const char* n = KxSpace::GetSpaceName(i);
            return std::string(n ? n : "");
        });
        if (c.selected < c.firstShown || c.selected >= c.firstShown + c.visibleLines) c.firstShown = c.selected;
        redraw = true;
    }
    if (redraw && c.text) c.text->SetText(FormatSpaceList(c, c.firstShown).c_str());
    return false;
}

}  // namespace gameflow
