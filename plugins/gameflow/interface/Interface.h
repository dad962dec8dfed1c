#pragma once
// The play interface as the game flow's set-up makes it: the control panel and its button
// sets (their own headers), the unit menu, hint and drag, the navigation modes, the toolbox
// and the render modes. Each tool below is the shell its own work fills in; the set-up and
// the teardown make and free them.
#include <string>

#include "interface/ConnectionTool.h"
#include "interface/ControlPanel.h"
#include "interface/EditorKeys.h"
#include "interface/RenderModes.h"
#include "interface/PanelButtons.h"
#include "interface/UnitHint.h"
#include "interface/UnitMenu.h"

class KxActor;
class KxButtonEvent;
class KxSpace;

// The drag of the selected unit.
#include "interface/UnitDrag.h"

// The camera's four drag modes, and the clamped moves and edge scrolling they share with play.
#include "interface/NavModes.h"

// The editor's toolbox, and its unit and space browsers.
#include "interface/Catalogue.h"
#include "interface/ToolBox.h"

// The info texts of the selected actor.
#include "interface/ActorInfo.h"
