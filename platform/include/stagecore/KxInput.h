#pragma once
// Stagecore's mouse and keyboard. Input reaches actors through routes: each route names an
// actor and a priority, and an input event goes to the route of highest priority that
// matches it (the one set last among equals). A route whose actor has been removed takes
// nothing. Events are queued like any other (KxEventManager); the host drains after each.
//
// Mouse buttons are masks: 1 left, 2 middle, 4 right. Events: 7 and 8 (left down, up),
// 12 and 13 (right down, up), 6 and 11 (left, right double click), 9 (move). Keys are
// virtual-key codes; events 1 (down) and 3 (up) are KxKeyEvent with the code.
#include <cstddef>

class KxActor;

class KxMouse {
public:
    // The pointer as screen fractions: x from 0 (left) to 1, y from 0 (bottom) to 1.
    static float xPositionNDC;
    static float yPositionNDC;
    // The player's mouse speed, 0.1 to 1.
    static float sensitivity;

    // Moves the pointer; raises no event.
    static void SetPosition(float x, float y);
    // Where moves go (event 9).
    static void SetMoveRoute(KxActor* actor, int priority);
    // Where presses and releases of the buttons in mask go.
    static void SetButtonRoute(int mask, KxActor* actor, int priority);
    // Where double clicks of the buttons in mask go.
    static void SetDblClkRoute(int mask, KxActor* actor, int priority);
    // Forgets every mouse route of the actor.
    static void RemoveRoutes(KxActor* actor);

    // --- framework side ---
    // The pointer moves: the position, the button under it, event 9 to the move route; moving
    // off the button a left press came down on begins a drag (55 to the interface's receiver).
    static void Move(float x, float y);
    // A button goes down (7 or 12) or up (8 or 13); a press also makes the button under the
    // pointer the clicked one, and a left press on a button raises 50 for it. Masks other
    // than 1 and 4 raise nothing.
    static void ButtonDown(int mask);
    static void ButtonUp(int mask);
    static void DoubleClick(int mask);
    // Forgets every route and puts the pointer in the middle.
    static void Reset();
    // Routes held, of every kind, for leak checks.
    static std::size_t RouteCount();
};

class KxKeyboard {
public:
    // Key 0 routes every key; a route for one key competes with it by priority.
    static void SetKeyRoute(int key, KxActor* actor, int priority);
    // Removes the actor's route for that key (0: its route for every key).
    static void RemoveKeyRoute(int key, KxActor* actor);
    // True: a held key raises one 1 only; false: held keys repeat (the stand-in has no
    // repeat of its own; the flag is recorded).
    static void IgnoreAutoRepeat(bool ignore);
    static bool AutoRepeatIgnored();

    // --- framework side ---
    // Event 1 or 3 with the key code to the key's route.
    static void Press(int key);
    static void Release(int key);
    static void Reset();
    // Routes held, for leak checks.
    static std::size_t RouteCount();
    // The actor the key would go to now; null when none.
    static KxActor* RouteFor(int key);
};
