#include "interface/UnitMenu.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "flow/SpaceLoading.h"
#include "interface/ControlPanel.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxVisualParams.h"
#include "stagecore/Localize.h"

using namespace gameflow;

namespace {

// Gaps between the buttons and around the row, screen fractions.
constexpr float kButtonGap = 0.01f;
constexpr float kTextMargin = 0.02f;
constexpr float kTopMargin = 0.02f;
// The bottom margin under the row: a connection's menu in the game has no text to sit under.
constexpr float kBottomMargin = 0.04f;
constexpr float kConnectionBottomMargin = 0.005f;
constexpr float kRowLift = 0.0075f;
// Distances from the unit and the screen's edges; the vertical ones scale with the aspect.
constexpr float kMouseLift = 0.025f;
constexpr float kEdge = 0.025f;
constexpr float kSideEdge = 0.025f;

const char* style(const char* name) { return KxUIManager::GetTextStyle(name); }

float screenAspect() {
    const int w = KxVisualParams::sm_width, h = KxVisualParams::sm_height;
    return w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 4.0f / 3.0f;
}

std::string menuText(const KxActor* unit, bool connection, bool& named) {
    named = true;
    const std::string type = unit->GetTypeName();
    if (editorMode) return std::string(style("InfoTitle")) + type + " " + style("InfoBody") + unit->GetInstanceName();
    if (Localize::GetText((type + " name").c_str()).empty()) {
        named = false;
        return "";
    }
    if (connection) return "";
    return std::string(style("HintPrefix")) + Localize::GetText("Hint prefix") + style("HintCount") +
           std::to_string(hintsLeft);
}

// A connection point of the open menu: its role, the free entries its attribute lists, and
// its button.
struct ConnectionPoint {
    int role;
    int freeEntries;
    KxUIButton* button;
};

// Where the unit's bounding box puts the menu: above the box, or below it when that runs off
// the top, or the middle of the upper view when that covers the panel band.
void anchorAtUnit(const KxActor* unit, const ActorSnapshotData& snapshot, float menuHeight, float aspect,
                  float anchor[2]) {
    const NiPoint3& lo = snapshot.stats.boundMin;
    const NiPoint3& hi = snapshot.stats.boundMax;
    float minX = 1.0f, maxX = 0.0f, minY = 1.0f, maxY = 0.0f;
    const KxDirector* d = KxDirector::instance();
    for (int corner = 0; corner < 8; ++corner) {
        const NiPoint3 local(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
        float x = 0.0f, y = 0.0f;
        if (!d->WorldPtToScreenPt(unit->LocalToWorld(local), x, y)) {
            x = std::clamp((x + 1.0f) / 2.0f, 0.0f, 1.0f);
            y = std::clamp((y + 1.0f) * (1.0f - panelHeight) / 2.0f + panelHeight, 0.0f, 1.0f);
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    anchor[0] = (minX + maxX) / 2.0f;
    anchor[1] = maxY + kMouseLift * aspect;
    if (anchor[1] + menuHeight > 1.0f - kEdge * aspect) {
        anchor[1] = minY - menuHeight - kEdge * aspect;
        if (anchor[1] < kEdge * aspect + panelHeight) anchor[1] = (d->projCenterY + 1.0f) / 2.0f;
    }
}

}  // namespace

UnitMenu::UnitMenu() {
    measureWindow = new (std::nothrow) UITextWin(nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
}

UnitMenu::~UnitMenu() { close(); }

void UnitMenu::close() {
    if (!menuGroup) return;
    // Only the menu's own group is closed: another one may have taken the presenter since.
    if (controlPanel && controlPanel->group() == menuGroup)
        controlPanel->closeMenu();
    else
        menuGroup->Remove();
    menuGroup = nullptr;
}

bool UnitMenu::open(KxActor* unit, bool keepPosition) {
    close();
    if (!unit || unit->IsKindOf(KxEnv::m_RTTI) || (!editorMode && isActorLocked(unit))) return false;
    const bool connection = isConnectionActor(unit);
    bool named = true;
    const std::string text = menuText(unit, connection, named);
    if (!named) return false;
    const std::string type = unit->GetTypeName();

    // The one setting: the button shows the attribute's value, or takes no clicks without one.
    KxUIButton* setting = nullptr;
    bool settingUsable = false;
    int uiIterator = 0;
    if (const char* attribute = unit->GetNextUIAttribute(uiIterator)) {
        setting = KxUIManager::GetButton(("Att_" + type).c_str());
        const KxAttrValue* value = unit->GetAttributeValue(attribute);
        settingUsable = value && value->type == KxAttrValue::Text;
        if (setting && settingUsable) setting->SetState(value->s.c_str());
    }

    std::vector<ConnectionPoint> points;
    for (int role = 0; role < static_cast<int>(std::size(connectionRoleNames)); ++role) {
        const char* name = connectionRoleNames[role];
        if (!unit->HasAttribute(name)) continue;
        if (KxUIButton* b = KxUIManager::GetButton(name))
            points.push_back({role, units::countRoleEntries(unit, name), b});
    }
    KxUIButton* hint = hintsEnabled && !connection ? KxUIManager::GetButton("Hint") : nullptr;
    KxUIButton* info = KxUIManager::GetButton("Info");
    if (!info) return false;

    // The row, in order; a button the layout lacks is left out.
    std::vector<KxUIButton*> row;
    auto add = [&row](KxUIButton* b) {
        if (b) row.push_back(b);
    };
    if (connection) {
        add(KxUIManager::GetButton("Delete"));
    } else {
        add(KxUIManager::GetButton("RotateCCW"));
        add(KxUIManager::GetButton("RotateCW"));
    }
    for (const ConnectionPoint& p : points) add(p.button);
    add(info);
    add(setting);
    add(hint);

    const int n = static_cast<int>(row.size());
    const float w = info->GetWidth(), h = info->GetHeight();
    const float margin = connection && !editorMode ? kConnectionBottomMargin : kBottomMargin;
    float width = n * w + (n + 1) * kButtonGap;
    const float height = margin + h + kTopMargin;
    const float rowY = margin + kRowLift;
    float x = kButtonGap;
    float textWidth = 0.0f, textHeight = 0.0f;
    UITextWin::TextExtent(text.c_str(), textWidth, textHeight);
    if (width < textWidth + kTextMargin) {
        x = (textWidth + kTextMargin - width) / 2.0f + kButtonGap;
        width = textWidth + kTextMargin;
    }

    menuGroup = new (std::nothrow) KxUIGroup("UnitMenu");
    if (!menuGroup) return false;
    if (KxUIButton* panel = KxUIManager::GetButton("UnitMenu")) {
        panel->Reshape(panel->GetX(), panel->GetY(), width, height);
        panel->SetText("");
        panel->ApplyState();
        panel->SetText(text.c_str());
        panel->ApplyState();
        menuGroup->AddButton(panel, 0.0f, 0.0f);
    }
    for (KxUIButton* b : row) {
        menuGroup->AddButton(b, x, rowY);
        x += w + kButtonGap;
    }

    const float aspect = screenAspect();
    if (!keepPosition) {
        menuPosition[0] = KxMouse::xPositionNDC;
        menuPosition[1] = KxMouse::yPositionNDC + kMouseLift;
        if (const ActorSnapshotData* snapshot = snapshotOf(unit); snapshot && !connection)
            anchorAtUnit(unit, *snapshot, height, aspect, menuPosition);
    }
    float left = menuPosition[0] - width / 2.0f, bottom = menuPosition[1];
    if (left < kSideEdge) left = kSideEdge;
    if (bottom < kEdge * aspect + panelHeight) bottom = kEdge * aspect + panelHeight;
    if (left + width > 1.0f - kSideEdge) left = 1.0f - kSideEdge - width;
    if (bottom + height > 1.0f - kEdge * aspect) bottom = 1.0f - kEdge * aspect - height;
    menuGroup->Move(left, bottom);
    if (controlPanel)
        controlPanel->showGroup(menuGroup, 0.0f, 0.0f);
    else
        menuGroup->Enable();

    // Showing the group enables its buttons; those that take no click are disabled after it.
    if (setting && !settingUsable) setting->Disable();
    for (const ConnectionPoint& p : points)
        if (p.freeEntries == 0) p.button->Disable();
    if (hint) {
        const ActorSnapshotData* snapshot = snapshotOf(unit);
        if (hintsLeft == 0 || (snapshot && snapshot->atSolutionPose)) hint->Disable();
    }
    return true;
}
