#pragma once
// The door panel's record (its machine is in DoorPanel.cpp); tests read it through the
// machine's record map.
#include <optional>
#include <string>

#include "ni/NiRefObject.h"
#include "stagecore/KxSkill.h"
#include "statecore/Statecore.h"

namespace door_panel {

struct DoorPanelRecord {
    NiPointer<KxSkill> neutralActivity;
    KxState* stateHistory = nullptr;
    // The panel's "Activate" once announced; an announced empty text is a value.
    std::optional<std::string> activationTag;
    bool tagSeen = false;  // a text "Tagname" of the panel was announced
    NiPointer<KxSkill> keyOnActivity;
    NiPointer<KxSkill> flashActivity;
    int activationCount = 0;  // 38 counted since FlashState was entered
};

}  // namespace door_panel
