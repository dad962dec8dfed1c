#include "interface/CreditsPage.h"

#include <new>
#include <string>

#include "flow/GameFlow.h"
#include "interface/ControlPanel.h"
#include "stagecore/Localize.h"

namespace gameflow {

NiPointer<KxUIGroup> creditsGroup;

namespace {

constexpr int kLinesPerPage = 4;
// Screen fractions: the window the text is measured in, the slack added to the measure, the
// frame's margin, where a page's text starts (even) or ends (odd), and the frame's bounds.
constexpr float kMeasureWidth = 0.6f, kMeasureHeight = 0.9f;
constexpr float kMeasureSlack = 0.01f;
constexpr float kFrameMargin = 0.04f;
constexpr float kEvenLeft = 0.15f, kOddRight = 0.85f;
constexpr float kFrameLeft = 0.1f, kFrameRight = 0.9f, kFrameBottom = 0.1f, kFrameTop = 0.95f;
constexpr float kPageFadeIn = 0.5f;

std::string lineKey(const char* part, int page, int line) {
    return "Page" + std::to_string(page) + part + std::to_string(line);
}

// The page's text, one line per title; empty when the page has no first title.
std::string pageText(int page) {
    std::string text;
    for (int n = 1; n <= kLinesPerPage; ++n) {
        const std::string title = Localize::GetText(lineKey("Title", page, n).c_str());
        if (title.empty()) break;
        if (n > 1) text += "\n";
        const std::string names = Localize::GetText(lineKey("Names", page, n).c_str());
        if (names.empty()) {
            text += KxUIManager::GetTextStyle("CreditsTopLineStyle") + title;
        } else {
            text += KxUIManager::GetTextStyle("CreditsTitleStyle") + title;
            text += KxUIManager::GetTextStyle("CreditsNameStyle") + names;
        }
    }
    return text;
}

}  // namespace

bool BuildCreditsPage(int page) {
    const std::string text = pageText(page);
    if (text.empty()) return false;
    KxUIButton* button = KxUIManager::GetButton("Credits");
    if (!button) return false;
    if (!creditsGroup) {
        creditsGroup = new (std::nothrow) KxUIGroup("CreditsGroup");
        if (!creditsGroup) return false;
        creditsGroup->AddButton(button, 0.0f, 0.0f);
    }

    float w = 0.0f, h = 0.0f;
    {
        // Measured the way the page's text window would lay it out, then let go.
        NiPointer<UITextWin> measure = new (std::nothrow) UITextWin(nullptr, 0.0f, 0.0f, kMeasureWidth, kMeasureHeight);
        if (measure) measure->SetText(text.c_str());
        UITextWin::TextExtent(measure ? measure->GetText() : text.c_str(), w, h);
    }
    w += kMeasureSlack;
    h += kMeasureSlack;

    const float x = page % 2 != 0 ? kOddRight - w : kEvenLeft;
    float y = (panelHeight + 1.0f - h) * 0.5f;
    if (y <= 0.0f) {
        y = 0.001f;
        h = 0.998f;
    }
    float x0 = x - kFrameMargin, y0 = y - kFrameMargin;
    float x1 = x0 + 2.0f * kFrameMargin + w, y1 = y0 + 2.0f * kFrameMargin + h;
    if (x0 < kFrameLeft) x0 = kFrameLeft;
    if (y0 < kFrameBottom) y0 = kFrameBottom;
    if (x1 > kFrameRight) x1 = kFrameRight;
    if (y1 > kFrameTop) y1 = kFrameTop;

    button->Reshape(x0, y0, x1 - x0, y1 - y0);
    button->SetText(text.c_str());
    button->ApplyState();
    creditsGroup->Move(x0, y0);
    if (controlPanel) controlPanel->showGroup(creditsGroup, kPageFadeIn, 0.0f);
    return true;
}

void ReleaseCreditsPage() { creditsGroup = nullptr; }

}  // namespace gameflow
