#pragma once
// The input machine: clicks on interface elements become the game's commands, keys set and
// clear the held-key flags, and every poll runs the plug-in's per-frame duties.
#include "frame/Frame.h"

class KxActor;
class KxButtonEvent;

namespace gameflow {

// The bindable keys, in the order of the key binding table.
enum KeyEntry {
    KEY_ESCAPE, KEY_ENTER, KEY_SPACE, KEY_TAB, KEY_SHIFT, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT,
    KEY_A, KEY_Q, KEY_R, KEY_S, KEY_W, KEY_X, KEY_Y, KEY_Z,
    kKeyEntries
};

// One binding: its localisation key ("Kbd Escape") and its default virtual-key code.
struct KeyBinding {
    const char* localisationKey;
    int defaultCode;
};
extern const KeyBinding keyBindingDefaults[kKeyEntries];
// The codes in force (defaults, or the first character of their localised text).
extern int keyBindingTable[kKeyEntries];
inline int boundKey(KeyEntry e) { return keyBindingTable[e]; }

// The keys whose held state the camera, the editor and the exit question read.
enum HeldKey {
    HELD_A, HELD_ALT, HELD_CONTROL, HELD_DOWN, HELD_LEFT, HELD_PAGE_DOWN, HELD_PAGE_UP, HELD_Q,
    HELD_RIGHT, HELD_S, HELD_SHIFT, HELD_UP, HELD_W, HELD_X, HELD_Z,
    kHeldKeys
};
extern bool heldKeys[kHeldKeys];
extern bool leftButtonHeld;
extern bool rightButtonHeld;

// One row of the button table: a click (54) on the element, in the state when one is named,
// gives the command.
struct ButtonCommand {
    int eventCode;
    const char* element;
    const char* state;  // null: any state
    int command;
};
inline constexpr int kButtonCommands = 99;
extern const ButtonCommand buttonCommandTable[kButtonCommands];

// Turns an interface event (54 or 50) into the command it stands for, sent to actor.
void translateButtonEvent(KxActor* actor, KxButtonEvent* event);
// The bindings from the current language (initActor of the machine).
void initKeyBindings();

struct InputRecord {
    long unused = 0;
};

class InputMachine final : public frame::Machine<InputRecord> {
public:
    InputMachine();
};

}  // namespace gameflow
