#include "flow/Hover.h"

#include <new>

#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "interface/ControlPanel.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"

namespace gameflow {

const char* lastHoverCursor = "Cursor_Arrow";

namespace {

constexpr int kMouseEnter = 77;
constexpr int kMouseLeave = 78;

// The level and empty space show the arrow; outside the editor a locked unit offers only
// its information.
const char* cursorOver(const KxActor* actor) {
    if (!actor || actor->IsKindOf(KxEnv::m_RTTI)) return "Cursor_Arrow";
    if (!editorMode && isActorLocked(actor)) return "Cursor_Info";
    return "Cursor_Manip";
}

}  // namespace
}  // namespace gameflow

using namespace gameflow;

void HoverTracker::reset(KxSpace* pickSpace) {
    space = pickSpace;
    actorUnderMouse = nullptr;
    lastActor = nullptr;
}

const char* HoverTracker::update() {
    const char* cursor;
    if (KxMouse::yPositionNDC < panelHeight || KxUIManager::m_OverButton) {
        // Over the panel the actor is forgotten without a leave, so coming back onto it
        // is a new enter.
        lastActor = nullptr;
        cursor = "Cursor_Arrow";
    } else if (puzzleRunning) {
        cursor = "Cursor_Go";
    } else {
        actorUnderMouse = pickActorUnderMouse(space, &hitPoint);
        if (actorUnderMouse == lastActor) {
            cursor = lastHoverCursor;
        } else {
            // An actor that left the space meanwhile (during a run) is not told.
            if (lastActor && lastActor->space && !lastActor->IsRemoved()) sendEvent(lastActor, kMouseLeave);
            if (actorUnderMouse) sendEvent(actorUnderMouse, kMouseEnter);
            lastActor = actorUnderMouse;
            cursor = cursorOver(actorUnderMouse);
        }
    }
    lastHoverCursor = cursor;
    return cursor;
}
