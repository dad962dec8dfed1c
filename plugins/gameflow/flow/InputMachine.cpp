// InputMachine
//   DormantState      (after 23, for good)
//   InputState        <- starts here; every transition but the first is internal
#include "flow/InputMachine.h"
#include "flow/SharedOps.h"

#include <climits>
#include <cstring>
#include <string>

#include "flow/GameFlow.h"
#include "flow/GameFlowEvents.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "interface/Interface.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "stagecore/Localize.h"
#include "training/Training.h"

namespace gameflow {

// clang-format off
const KeyBinding keyBindingDefaults[kKeyEntries] = {
    {"Kbd Escape", 27}, {"Kbd Enter", 13}, {"Kbd Space", 32}, {"Kbd Tab", 9}, {"Kbd Shift", 16},
    {"Kbd Up", 38},     {"Kbd Down", 40},  {"Kbd Left", 37},  {"Kbd Right", 39},
    {"Kbd A", 65}, {"Kbd Q", 81}, {"Kbd R", 82}, {"Kbd S", 83}, {"Kbd W", 87}, {"Kbd X", 88},
    {"Kbd Y", 89}, {"Kbd Z", 90},
};

// Each row gives the event code, the element's name, the state it must be in (null: any) and the
// command to send. The first fitting row wins, so a row with a null state placed before a row of
// the same element with a state would hide it. All rows ask for 54, so a press (50) finds none
// here. Several elements may share a command, as MenuContButton and MenuCancelButton do with
// 50025.
const ButtonCommand buttonCommandTable[kButtonCommands] = {
    {54, "Menu", nullptr, 50008},                     {54, "Nav_InOut", nullptr, 50058},
    {54, "Nav_Pivot", nullptr, 50059},                {54, "Nav_Slide", nullptr, 50060},
    {54, "Nav_Orbit", nullptr, 50061},                {54, "PrevCam", nullptr, 50062},
    {54, "NextCam", nullptr, 50063},                  {54, "RotateCW", nullptr, 50011},
    {54, "RotateCCW", nullptr, 50012},                {54, "Delete", nullptr, 50015},
    {54, "Info", nullptr, 50016},                     {54, "Hint", nullptr, 50017},
    {54, "MenuContButton", nullptr, 50025},           {54, "MenuCancelButton", nullptr, 50025},
    {54, "MenuRestartMissionButton", nullptr, 50026}, {54, "MenuQuitAdvButton", nullptr, 50028},
    {54, "MenuOptionsButton", nullptr, 50027},        {54, "MenuSkipTutButton", nullptr, 50031},
    {54, "MenuExitButton", nullptr, 50024},           {54, "MenuAdventureButton", nullptr, 50038},
    {54, "MenuSingleMissionsButton", nullptr, 50039}, {54, "MenuYesButton", nullptr, 50029},
    {54, "MenuNoButton", nullptr, 50030},             {54, "MenuRewardContinueButton", nullptr, 50032},
    {54, "MenuRewardInstantReplayButton", nullptr, 50033}, {54, "MenuRewardSelectMissionButton", nullptr, 50034},
    {54, "MenuRewardReturnHQButton", nullptr, 50035}, {54, "MenuAbortTryAgainButton", nullptr, 50036},
    {54, "MenuAbortReturnHQButton", nullptr, 50037},  {54, "AdvErase", nullptr, 50040},
    {54, "AdvBack", nullptr, 50041},                  {54, "AdvCard0", nullptr, 50042},
    {54, "AdvCard1", nullptr, 50043},                 {54, "AdvCard2", nullptr, 50044},
    {54, "AdvCard3", nullptr, 50045},                 {54, "AdvCard4", nullptr, 50046},
    {54, "AdvCard5", nullptr, 50047},                 {54, "SM_Back", nullptr, 50048},
    {54, "BriefingBack", nullptr, 50051},             {54, "BriefingQuit", nullptr, 50052},
    {54, "BriefingNext", nullptr, 50053},             {54, "GoStop", nullptr, 50000},
    {54, "ICam", nullptr, 50001},                     {54, "R4411", nullptr, 50002},
    {54, "R4412", nullptr, 50003},                    {54, "R4413", nullptr, 50004},
    {54, "R4414", nullptr, 50005},                    {54, "R4415", nullptr, 50006},
    {54, "R4416", nullptr, 50007},                    {54, "SmartCam", "On", 50065},
    {54, "SmartCam", "Off", 50064},                   {54, "LockButton", "Locked", 50021},
    {54, "LockButton", "UnLocked", 50020},            {54, "ModeButton", "PEMode", 50022},
    {54, "ModeButton", "GameMode", 50023},            {54, "OptionsModePrevious", nullptr, 50066},
    {54, "OptionsModeNext", nullptr, 50067},          {54, "OptionsBrightDecrease", nullptr, 50068},
    {54, "OptionsBrightIncrease", nullptr, 50069},    {54, "OptionsGammaDecrease", nullptr, 50070},
    {54, "OptionsGammaIncrease", nullptr, 50071},     {54, "OptionsMouseDecrease", nullptr, 50072},
    {54, "OptionsMouseIncrease", nullptr, 50073},     {54, "OptionsMusicDecrease", nullptr, 50074},
    {54, "OptionsMusicIncrease", nullptr, 50075},     {54, "OptionsVoiceDecrease", nullptr, 50076},
    {54, "OptionsVoiceIncrease", nullptr, 50077},     {54, "OptionsSoundDecrease", nullptr, 50078},
    {54, "OptionsSoundIncrease", nullptr, 50079},     {54, "OptionsOK", nullptr, 50080},
    {54, "OptionsCancel", nullptr, 50081},            {54, "OptionsDefaults", nullptr, 50082},
    {54, "OptionsAdvanced", nullptr, 50083},          {54, "AdvOptionsShadowsButton", nullptr, 50095},
    {54, "AdvOptionsEnvAnimationButton", nullptr, 50096}, {54, "AdvOptionsEnvBackdropButton", nullptr, 50097},
    {54, "AdvOptionsLightMapsButton", nullptr, 50098}, {54, "AdvOptionsTextureHighButton", nullptr, 50099},
    {54, "AdvOptionsTextureMediumButton", nullptr, 50100}, {54, "AdvOptionsTextureLowButton", nullptr, 50101},
    {54, "AdvOptionsCancel", nullptr, 50102},         {54, "AdvOptionsRecommend", nullptr, 50103},
    {54, "AdvOptionsOK", nullptr, 50104},             {54, "BeltSink", nullptr, 50084},
    {54, "BeltSinkSource", nullptr, 50084},           {54, "BeltSource", nullptr, 50084},
    {54, "ElectricSink", nullptr, 50084},             {54, "ElectricSource", nullptr, 50084},
    {54, "RopeSink", nullptr, 50084},                 {54, "RopeSource", nullptr, 50084},
    {54, "RopeEnd", nullptr, 50084},                  {54, "Att_W7027", "pos", 50085},
    {54, "Att_W7027", "neg", 50086},                  {54, "Att_W7127", "pos", 50087},
    {54, "Att_W7127", "neg", 50088},                  {54, "Att_W7132", "pos", 50089},
    {54, "Att_W7132", "neg", 50090},                  {54, "Att_W7200", "pos", 50091},
    {54, "Att_W7200", "neg", 50092},
};

// The keys that set a held flag, in the order they are tested: a key bound twice counts for
// the first test that names it. A fixed code is the key itself, else the binding's code.
struct HeldKeyTest {
    bool fixed;
    // A key code when fixed is true, otherwise an index into keyBindingTable; mixing the two up
    // would still compile.
    int keyOrEntry;
    HeldKey flag;
};
// If the texts bind both A and Q to 81, heldFlagOf(81) answers HELD_A, because that test comes
// first, and HELD_Q is not set by the key.
const HeldKeyTest kHeldKeyTests[] = {
    {false, KEY_UP, HELD_UP},   {false, KEY_DOWN, HELD_DOWN}, {false, KEY_LEFT, HELD_LEFT},
    {false, KEY_RIGHT, HELD_RIGHT}, {true, 33, HELD_PAGE_UP}, {true, 34, HELD_PAGE_DOWN},
    {false, KEY_A, HELD_A},     {false, KEY_Z, HELD_Z},       {false, KEY_Q, HELD_Q},
    {false, KEY_W, HELD_W},     {false, KEY_S, HELD_S},       {false, KEY_X, HELD_X},
    {true, 18, HELD_ALT},       {true, 17, HELD_CONTROL},     {false, KEY_SHIFT, HELD_SHIFT},
};
// clang-format on

int keyBindingTable[kKeyEntries];
// Indexed by HeldKey. kHeldKeys is both the size and the answer for no flag, so it has to be ruled
// out before indexing.
bool heldKeys[kHeldKeys];
bool leftButtonHeld = false;
bool rightButtonHeld = false;

long frameCounter = 0;
// A name in here is the request: the next poll saves the picture under it and empties it again.
std::string pendingScreenshotName;
// Looked at only when a screenshot is pending; set without a name, it waits for the next picture.
bool showPanelAfterScreenshot = false;

namespace {

constexpr int kKeyF = 70;

// Takes over the event: callers must not touch it afterwards. A failed allocation arrives as null
// and is dropped, and without an actor the event is deleted here, since nobody else would hold it.
void sendCommand(KxActor* actor, KxEvent* e) {
    if (!e) return;
    if (actor) KxEventManager::SendEvent(actor, e);
    else delete e;
}

// Case counts, and a text shorter than the prefix fails at its terminator: "SM" does not start
// with "SM_C".
bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The chapter after "SM_C": digits only, above 0 and within an int; -1 otherwise.
int chapterNumber(const char* digits) {
    if (!*digits) return -1;
    // Built digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. Leading zeros do no harm, so "07"
    // is 7.
    long n = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        if (n > INT_MAX) return -1;
    }
    // "0" and "00" pass the digit test but end at 0, so they answer -1 like any other bad number.
    return n > 0 ? static_cast<int>(n) : -1;
}

// The held flag a key stands for; kHeldKeys when none.
HeldKey heldFlagOf(int key) {
    for (const HeldKeyTest& t : kHeldKeyTests)
        if ((t.fixed ? t.keyOrEntry : keyBindingTable[t.keyOrEntry]) == key) return t.flag;
    return kHeldKeys;
}

// --- node code

void onUiEvent(InputRecord&, KxBehavior* b) {
    // The cast may yield null for an event that is not a button's; translateButtonEvent returns at
    // once on null.
    translateButtonEvent(b->getActor(), KxEventCast<KxButtonEvent>(b->getEvent()));
}

bool keyUpGuard(InputRecord&, KxBehavior*, int) { return true; }

void onKeyUp(InputRecord&, KxBehavior* b) {
    const int key = keyOf(b);
    const HeldKey flag = heldFlagOf(key);
    // A key with a held flag ends here and sends no command. If R were bound to the same code as
    // S, its release would clear HELD_S and 50014 would not go out.
    if (flag != kHeldKeys) {
        heldKeys[flag] = false;
        return;
    }
    // F is fixed, the other key follows the binding. Sending on the release gives one command per
    // stroke, however often the key-down repeats while it is held.
    if (key == kKeyF || key == boundKey(KEY_R)) sendCommand(b->getActor(), new (std::nothrow) KxEvent(50014));
}

void leftDown(InputRecord&, KxBehavior*) { leftButtonHeld = true; }
void leftUp(InputRecord&, KxBehavior*) { leftButtonHeld = false; }
void rightDown(InputRecord&, KxBehavior*) { rightButtonHeld = true; }
void rightUp(InputRecord&, KxBehavior*) { rightButtonHeld = false; }

// Every poll: the frame's screenshot, the control panel, the training's blink, a staged
// solution load, and the removal of every actor the space has marked deleted.
void inputTick(InputRecord&, KxBehavior* b) {
    ++frameCounter;
    if (debugWindow) debugWindow->frame(frameCounter);
    // The picture is saved before the buttons are shown again, so they are not brought back in
    // time to appear in it. Clearing the name keeps the next poll from saving once more.
    if (!pendingScreenshotName.empty()) {
        saveScreenshot(pendingScreenshotName);
        pendingScreenshotName.clear();
        if (showPanelAfterScreenshot) {
            showPanelAfterScreenshot = false;
            showPanelButtons();
        }
    }
    if (controlPanel) controlPanel->update();
    if (isTrainingActive()) blinkUpdate();
    // One step per poll, and only while the state is 1, so the load is spread over the polls.
    if (stagedLoadState == 1) loadSolutionStep(b->getActor());
    // The work above does not depend on a space, so this test has to stay below it. The loop asks
    // for the next deleted actor after each removal; removeActor must therefore take the actor out
    // of what GetDeletedActor returns, or the loop would not end.
    if (!currentSpace) return;
    while (KxActor* gone = currentSpace->GetDeletedActor()) removeActor(gone, currentSpace, false);
}

// On 1: the editor keys see every key first.
bool keyDownGuard(InputRecord&, KxBehavior* b, int code) {
    // Done in the guard because it runs before the action: the editor has handled the key by the
    // time onKeyDown sets a held flag.
    if (code == 1) handleEditorKey(b->getActor(), keyOf(b));
    // True whatever the editor did with the key, so the held flag is set for editor keys too.
    return true;
}

void onKeyDown(InputRecord&, KxBehavior* b) {
    const HeldKey flag = heldFlagOf(keyOf(b));
    // Repeated key-downs only set the flag again; the key-up clears it.
    if (flag != kHeldKeys) heldKeys[flag] = true;
}

void initInput(InputRecord&, KxBehavior*) { initKeyBindings(); }

using Row = frame::Rows<InputRecord>;
using frame::External;
using frame::Internal;

// clang-format off
const frame::Layout<InputRecord> kInputLayout{
    "InputMachine",
    "InputState",
    {
        Row::state("DormantState", frame::Top),
        Row::state("InputState",   frame::Top),
    },
    {
        // source        triggers   guard         action       target          kind
        {"InputState",   {23},      nullptr,      nullptr,     "DormantState", External},
        {"InputState",   {54, 50},  nullptr,      onUiEvent,   "InputState",   Internal},
        {"InputState",   {3},       keyUpGuard,   onKeyUp,     "InputState",   Internal},
        {"InputState",   {7},       nullptr,      leftDown,    "InputState",   Internal},
        {"InputState",   {8},       nullptr,      leftUp,      "InputState",   Internal},
        {"InputState",   {12},      nullptr,      rightDown,   "InputState",   Internal},
        {"InputState",   {13},      nullptr,      rightUp,     "InputState",   Internal},
        {"InputState",   {0},       nullptr,      inputTick,   "InputState",   Internal},
        {"InputState",   {1},       keyDownGuard, onKeyDown,   "InputState",   Internal},
    },
    initInput,
};
// clang-format on

}  // namespace

// The held flags, the bindings and the frame counter are globals, not part of InputRecord, so a
// second machine would share them, and its start would reset the bindings and held flags for both.
InputMachine::InputMachine() : Machine(kInputLayout) {}

// The held flags are cleared along with the bindings: a key held across a change of binding would
// be looked up under its new code on release, and its old flag could stay set.
void initKeyBindings() {
    leftButtonHeld = rightButtonHeld = false;
    for (bool& held : heldKeys) held = false;
    for (int i = 0; i < kKeyEntries; ++i) {
        const std::string text = Localize::GetText(keyBindingDefaults[i].localisationKey);
        // Only the first character counts, and its case matters: "Q" gives 81 but "q" gives 113.
        // An empty text keeps the default, for example 38 for Kbd Up. The signed cast makes bytes
        // above 127 negative, so 233 becomes -23.
        keyBindingTable[i] = text.empty() ? keyBindingDefaults[i].defaultCode : static_cast<int>(static_cast<signed char>(text[0]));
    }
}

// Sends at most one command per event: the table is tried first, and only a name without a fitting
// row goes on to the prefixes.
void translateButtonEvent(KxActor* actor, KxButtonEvent* event) {
    if (!event) return;
    const char* name = event->GetName();
    const char* state = event->GetStateName();
    for (const ButtonCommand& row : buttonCommandTable) {
        if (row.eventCode != event->GetCode() || std::strcmp(row.element, name) != 0) continue;
        // SmartCam in state "On" stops at its first row and sends 50065, in state "Off" it passes
        // on to the second and sends 50064. In another state it fits neither and nothing is sent.
        if (row.state && std::strcmp(row.state, state) != 0) continue;
        sendCommand(actor, new (std::nothrow) KxEvent(row.command));
        return;
    }
    // A click raises a press (50) before its click (54): the menu's chapters and missions answer
    // the click alone, so one click is one command.
    const bool click = event->GetCode() == 54;
    if (click && startsWith(name, "SM_C")) {
        // Skips the four characters of "SM_C", so "SM_C3" sends 50049 with 3. A name with a bad
        // number is dropped and does not go on to the other prefixes.
        const int chapter = chapterNumber(name + 4);
        if (chapter > 0) sendCommand(actor, new (std::nothrow) IntEvent(50049, chapter));
    } else if (click && startsWith(name, "SM_M")) {
        // Skips only three characters, so the M stays in the text: "SM_M12" sends "M12". The rest
        // of the name is not checked here.
        sendCommand(actor, new (std::nothrow) StringEvent(50050, name + 3));
    } else if (startsWith(name, "TB")) {
        // Not limited to the click, so the tool box gets presses as well. The selection is cleared
        // before the tool box acts, even when there is no tool box.
        if (selectionManager) selectionManager->clear();
        if (toolBox) toolBox->handleClick(event);
    }
}

}  // namespace gameflow
