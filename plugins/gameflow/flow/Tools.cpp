#include "flow/Tools.h"

#include "flow/GameFlow.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"

MessageWindow::MessageWindow() : group_(new KxUIGroup("MessageWindow")) {
    if (KxUIButton* box = KxUIManager::GetButton("MsgBox")) group_->AddButton(box, 0.0f, 0.0f);
}

MessageWindow::~MessageWindow() = default;

SelectionManager::SelectionManager(KxSpace* space) : space_(space) {}
SelectionManager::~SelectionManager() { gameflow::selectedActor = nullptr; }

void SelectionManager::clear() { gameflow::selectedActor = nullptr; }
