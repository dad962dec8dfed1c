#pragma once
// The game flow's own tools that the set-up makes: the message window, the selection set
// and the editor's debug window. Each holds what it shows and frees it.
#include <vector>

#include "interface/DebugWindow.h"
#include "ni/NiProperty.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"

namespace gameflow {
class ActorSnapshotData;
}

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
    // Appends the actor (moved to the end when already selected), sends it 27 and makes it
    // the selected actor; null is ignored.
    void select(KxActor* actor);
    // Deselects everything, each actor hearing 28.
    void clear();
    // Deselects the actor (28) when it is selected; the last one left becomes the selected actor.
    void deselect(KxActor* actor);
    bool holds(const KxActor* actor) const;
    // The actor at position (0 starts) and the position advanced, -1 after the last; null at -1.
    KxActor* nextSelected(int& position) const;
    // A top-level selected actor, or one in the sub-actor tree of one.
    bool containsActor(const KxActor* actor) const;
    int count() const { return static_cast<int>(selected_.size()); }
    // The selected units overlap no other actor and every unit whose support the selection
    // affects still stands: otherwise false with the first actor in the way, or with null
    // when a support was lost.
    bool isPlacementFree(KxActor** blocker) const;
    // Each support point of the actor rests on another actor (an actor without points
    // stands). The flags, when asked for, tell whether a supporter is selected or not.
    bool isSupported(KxActor* actor, bool* inside, bool* outside) const;
    // The units whose support the selection affects, as of the latest change of selection.
    const std::vector<NiPointer<KxActor>>& dependents() const { return dependents_; }
    // The look of the top-level selected units: 0 normal, 1 blocked (half-transparent red),
    // 2 attachable (half-transparent green); any other value only takes the highlight off.
    void setHighlightState(int state);
    // The actor's selection box ("*DEBUG* Focus" under it); null until it was first boxed.
    static NiNode* selectionBoxOf(const KxActor* actor);
    KxSpace* space() const { return space_; }

private:
    void updateMarks();
    void rebuildDependents();
    void showBox(KxActor* actor, bool show);
    NiPointer<NiNode> makeSelectionBox(const gameflow::ActorSnapshotData& d) const;
    NiPointer<KxSpace> space_;
    std::vector<NiPointer<KxActor>> selected_;
    std::vector<NiPointer<KxActor>> dependents_;
    NiPointer<NiVertexColorProperty> normalVertexColor_, highlightVertexColor_;
    NiPointer<NiWireframeProperty> boxWireframe_;
    NiPointer<NiMaterialProperty> focusMaterial_, otherMaterial_, blockedMaterial_, attachMaterial_;
    NiPointer<NiAlphaProperty> highlightAlpha_;
    NiPointer<NiTextureModeProperty> highlightTextureMode_;
};

