// The editor's file dialogs: the unit browser, Save As, the puzzle browser and the message
// box. Each dialog's exit code frees what its entry made, whichever way it is left; while one
// of the three dialogs is open the editor keys ignore keystrokes (modalDialogOpen).
#include <new>
#include <string>

#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "flow/SharedOps.h"
#include "flow/InputMachine.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "interface/Catalogue.h"
#include "interface/EditorKeys.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "statecore/Statecore.h"

namespace gameflow {

namespace {

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyUp = 38;
constexpr int kKeyMinus = 189;
constexpr int kKeyYes = 'Y';
constexpr int kKeyNo = 'N';
constexpr std::size_t kTypedNameMax = 16;
constexpr int kKeyF2 = 113, kKeyF3 = 114, kKeyF4 = 115;

const NiColorA kDialogColour{0.1f, 0.2f, 0.3f, 0.8f};
constexpr float kSaveAsLeft = 0.25f, kSaveAsBottom = 0.476f, kSaveAsRight = 0.75f, kSaveAsTop = 0.524f;
constexpr float kSaveAsTextSize = 0.04f;

constexpr const char* kSaveAsPrompt = "[push][color 1 1 0]Save As: [pop]";
constexpr const char* kSaveSuccessful = "[color 1 1 0]Save successful.";
constexpr const char* kSaveError = "[color 1 1 0]Error saving file, sorry!";
constexpr const char* kSaveAborted = "[color 1 1 0]Save aborted.";
constexpr const char* kAskOverwrite = "[push][color 1 1 0]File exists. Overwrite? [pop]Y [push][color 1 1 0]/[pop] N";

void showSaveAsLine(R& r, const std::string& text) {
    if (r.saveAsText) r.saveAsText->SetText(text.c_str());
}

// A name the player typed (or took from the loaded space) names a file in the level folder
// only: no separators, no drive, no "..".
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

// Saves under the typed name; true on success.
bool saveTypedName(R& r, bool overwrite) {
    if (!isPlainFileName(r.typedName)) return false;
    if (KxSpace::Save(currentSpace, r.typedName.c_str(), overwrite) != 0) return false;
    currentSpaceName = r.typedName;
    return true;
}

void append(std::string& name, char c) {
    if (name.size() < kTypedNameMax) name += c;
}

}  // namespace

// --- the unit browser

void actorBrowserEntry(R& r, B*) {
    modalDialogOpen = true;
    OpenUnitChooser(r.unitChooser);
}

void actorBrowserExit(R& r, B*) {
    CloseUnitChooser(r.unitChooser);
    modalDialogOpen = false;
}

// Keys move through the list (Escape, or Enter on an empty list, close it); once a type was
// chosen the next poll adds a unit of it, selects it and closes the browser.
bool unitBrowserInput(R& r, B* b, int code) {
    if (code == 1) return UnitChooserKey(r.unitChooser, keyOf(b));
    if (r.unitChooser.chosenName.empty()) return false;
    const std::string type = catalogueType(r.unitChooser.chosenName);
    r.unitChooser.chosenName.clear();
    if (KxActor* unit = AddUnitInView(currentSpace, type.c_str())) {
        prepareActor(unit, currentSpace);
        if (selectionManager) {
            if (!heldKeys[HELD_SHIFT]) selectionManager->clear();
            selectionManager->select(unit);
        }
    }
    return true;
}

// --- Save As

void saveAsEntry(R& r, B*) {
    modalDialogOpen = true;
    r.askingOverwrite = false;
    r.saveFinished = false;
    r.typedName.clear();
    r.saveAsFrame = new (std::nothrow) UIRectangle(nullptr, kSaveAsLeft, kSaveAsBottom, kSaveAsRight, kSaveAsTop, nullptr,
                                                   kDialogColour, true);
    if (r.saveAsFrame) r.saveAsFrame->Show();
    r.saveAsText = new (std::nothrow) UITextWin(nullptr, kSaveAsLeft, kSaveAsBottom, kSaveAsRight - kSaveAsLeft,
                                                kSaveAsTop - kSaveAsBottom);
    if (r.saveAsText) {
        setDialogTextStyle(r.saveAsText, kSaveAsTextSize);
        r.saveAsText->SetJustification(1);
        r.saveAsText->SetText(kSaveAsPrompt);
        r.saveAsText->Show();
    }
    // Held keys repeat while the name is typed.
    KxKeyboard::IgnoreAutoRepeat(false);
}

void saveAsExit(R& r, B*) {
    KxKeyboard::IgnoreAutoRepeat(true);
    modalDialogOpen = false;
    if (r.saveAsText) r.saveAsText->Hide();
    if (r.saveAsFrame) r.saveAsFrame->Hide();
    r.saveAsText = nullptr;
    r.saveAsFrame = nullptr;
}

bool saveAsKeyInput(R& r, B* b, int) {
    const int key = keyOf(b);
    if (r.saveFinished) return true;
    if (r.askingOverwrite) {
        if (key == kKeyYes) {
            showSaveAsLine(r, saveTypedName(r, true) ? kSaveSuccessful : kSaveError);
            r.saveFinished = true;
        } else if (key == kKeyNo) {
            showSaveAsLine(r, kSaveAborted);
            r.saveFinished = true;
        }
        return false;
    }
    switch (key) {
    case kKeyBackspace:
        if (!r.typedName.empty()) r.typedName.pop_back();
        break;
    case kKeyEnter:
        if (r.typedName.empty()) return true;
        if (!isPlainFileName(r.typedName)) {
            // No file of that name can exist: nothing to overwrite.
            showSaveAsLine(r, kSaveError);
            r.saveFinished = true;
        } else if (saveTypedName(r, false)) {
            showSaveAsLine(r, kSaveSuccessful);
            r.saveFinished = true;
        } else {
            showSaveAsLine(r, kAskOverwrite);
            r.askingOverwrite = true;
        }
        return false;
    case kKeyEscape:
        return true;
    case kKeyUp:
        r.typedName = currentSpaceName;
        break;
    case kKeyMinus:
        append(r.typedName, '_');
        break;
    default:
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == kKeySpace)
            append(r.typedName, static_cast<char>(key));
        break;
    }
    showSaveAsLine(r, kSaveAsPrompt + r.typedName);
    return false;
}

// --- the message box

void editorMessageEntry(R& r, B*) {
    r.leftHeldAtOpen = leftButtonHeld;
    r.rightHeldAtOpen = rightButtonHeld;
}

// The release of the click that opened the box does not close it.
bool messageInput(R& r, B* b, int code) {
    switch (code) {
    case 1:
        return keyOf(b) == kKeyEscape;
    case 8:
        if (!r.leftHeldAtOpen) return true;
        r.leftHeldAtOpen = false;
        return false;
    case 13:
        if (!r.rightHeldAtOpen) return true;
        r.rightHeldAtOpen = false;
        return false;
    default:
        return false;
    }
}

void closeMessageWindow(R&, B*) {
    if (messageWindow) messageWindow->close();
}

// --- the puzzle browser

void puzzleBrowserEntry(R& r, B*) {
    modalDialogOpen = true;
    OpenSpaceChooser(r.spaceChooser);
}

void puzzleBrowserExit(R& r, B*) {
    CloseSpaceChooser(r.spaceChooser);
    modalDialogOpen = false;
}

bool spaceChooserKey(R& r, B* b, int) { return SpaceChooserKey(r.spaceChooser, keyOf(b)); }

// A chosen space becomes the next one to load, as no portal's.
bool puzzleChosen(R& r, B*, int) {
    if (r.spaceChooser.chosenName.empty()) return false;
    portalRecord.targetSpace = r.spaceChooser.chosenName;
    portalRecord.portalExitPending = false;
    return true;
}

// --- the choice

const char* chooseEditorFile(R&, B*) {
    switch (editorFileKey) {
    case kKeyF2:
        return "GoActor";
    case kKeyF3:
        return "GoPuz";
    case kKeyF4:
        return "GoSave";
    default:
        editorFileKey = 0;
        return "GoStart";
    }
}

}  // namespace gameflow
