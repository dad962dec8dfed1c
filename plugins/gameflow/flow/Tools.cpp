#include "flow/Tools.h"

#include <new>

#include "flow/GameFlow.h"
#include "interface/ControlPanel.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"

namespace {
constexpr float kMessageMargin = 0.04f;
constexpr float kMessageHeight = 0.9f;
}  // namespace

MessageWindow::MessageWindow() : group_(new KxUIGroup("MessageWindow")), frame_(KxUIManager::GetButton("MsgBox")) {
    if (frame_) group_->AddButton(frame_, 0.0f, 0.0f);
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::dropText() {
    if (text_) text_->Hide();
    text_ = nullptr;
}

void MessageWindow::show(float widthFraction, const char* text) {
    if (shown) {
        if (gameflow::controlPanel) gameflow::controlPanel->closeMenu();
        dropText();
        shown = false;
    }
    text_ = new (std::nothrow) UITextWin(nullptr, 0.0f, 0.0f, widthFraction, kMessageHeight);
    if (!text_) return;
    text_->SetName("MessageText");
    float w = 0.0f, h = 0.0f;
    UITextWin::TextExtent(text, w, h);
    w += 0.01f;
    h += 0.01f;
    const float left = (1.0f - w) * 0.5f;
    float top = (gameflow::panelHeight + 1.0f - h) * 0.5f;
    if (top <= 0.0f) {
        top = 0.001f;
        h = 0.998f;
    }
    text_->Reshape(left, top, w, h);
    text_->SetText(text);

    float left2 = left - kMessageMargin, top2 = top - kMessageMargin;
    float right = left + w + 2.0f * kMessageMargin, bottom = top + h + 2.0f * kMessageMargin;
    if (left2 <= 0.0f) left2 = 0.001f;
    if (top2 <= 0.0f) top2 = 0.001f;
    if (right >= 1.0f) right = 0.999f;
    if (bottom >= 1.0f) bottom = 0.999f;
    if (frame_) frame_->Reshape(left2, top2, right - left2, bottom - top2);
    group_->Move(left2, top2);
    if (gameflow::controlPanel) gameflow::controlPanel->showGroup(group_, 0.0f, 0.0f);
    text_->Show();
    shown = true;
}

void MessageWindow::close() {
    if (gameflow::controlPanel) gameflow::controlPanel->closeMenu();
    dropText();
    shown = false;
}

SelectionManager::SelectionManager(KxSpace* space) : space_(space) {}
SelectionManager::~SelectionManager() { gameflow::selectedActor = nullptr; }

void SelectionManager::clear() { gameflow::selectedActor = nullptr; }
void SelectionManager::deselect(KxActor* actor) {
    if (actor && gameflow::selectedActor == actor) gameflow::selectedActor = nullptr;
}
bool SelectionManager::holds(const KxActor* actor) const { return actor && gameflow::selectedActor == actor; }
