#pragma once
// The game flow's own tools that the set-up makes: the message window, the selection set,
// the hover tracker and the editor's debug window. Each holds what it shows and frees it.
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"

// A window of text over the screen: its own group holding the layout's "MsgBox" button as
// its frame, centred over the view above the panel and presented by the control panel.
class MessageWindow {
public:
    MessageWindow();
    ~MessageWindow();
    // Replaces what is shown; widthFraction is the widest the text may be (callers pass 0.8).
    void show(float widthFraction, const char* text);
    void close();
    KxUIGroup* group() const { return group_; }
    KxUIButton* frame() const { return frame_; }
    UITextWin* text() const { return text_; }
    // The text window goes; the frame stays with the control panel's group.
    void dropText();
    bool shown = false;

private:
    NiPointer<KxUIGroup> group_;
    NiPointer<KxUIButton> frame_;
    NiPointer<UITextWin> text_;
};

// The one selection set over the current space.
class SelectionManager {
public:
    explicit SelectionManager(KxSpace* space);
    ~SelectionManager();
    // Deselects everything.
    void clear();
    // Deselects the actor when it is selected.
    void deselect(KxActor* actor);
    bool holds(const KxActor* actor) const;
    KxSpace* space() const { return space_; }

private:
    NiPointer<KxSpace> space_;
};

// The actor under the pointer in play; it remembers one actor at a time.
class HoverTracker {
public:
    NiPointer<KxActor> lastActor;
};

// The editor's debug window; it counts frames handed to it.
class DebugWindow {
public:
    void frame(long counter) { lastFrame = counter; }
    long lastFrame = 0;
};
