/*
 * Shows a text message in a frame through the control panel, and keeps the ordered set of selected
 * actors with what follows from it: boxes, highlight, nesting marks and the units whose support
 * the selection touches. select and deselect change the set first, then the global selected actor,
 * then run updateMarks and last rebuildDependents, because each step reads what an earlier one
 * wrote. Support is found with rays cast straight down through the shared mouse pick. The box and
 * the nested mark live in the actor's snapshot data, so an actor without a snapshot gets neither.
 */
#include "flow/Tools.h"
#include "flow/SharedOps.h"

#include <cstring>
#include <vector>
#include <new>
#include <strings.h>

#include "flow/GameFlow.h"
#include "flow/SpaceLoading.h"
#include "interface/ControlPanel.h"
#include "ni/NiPick.h"
#include "ni/NiTriShape.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"

namespace {
constexpr float kMessageMargin = 0.04f;
constexpr float kMessageHeight = 0.9f;
}  // namespace

// A null frame is tolerated: it is left out of the group here and show skips its reshaping, so the
// text appears alone.
MessageWindow::MessageWindow() : group_(new KxUIGroup("MessageWindow")), frame_(KxUIManager::GetButton("MsgBox")) {
    if (frame_) group_->AddButton(frame_, 0.0f, 0.0f);
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::dropText() {
    if (text_) text_->Hide();
    text_ = nullptr;
}

void MessageWindow::show(float widthFraction, const char* text) {
    // The old menu and text go before new ones are made. shown drops to false here, so it stays
    // false if the allocation below fails.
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
    // Centres the text between the panel's top edge and the top of the screen. With panelHeight
    // 0.2 and h 0.4, top is 0.4 and the text ends at 0.8, leaving 0.2 on both sides. Text too tall
    // for that gives top <= 0 and takes nearly the full height instead.
    float top = (gameflow::panelHeight + 1.0f - h) * 0.5f;
    if (top <= 0.0f) {
        top = 0.001f;
        h = 0.998f;
    }
    text_->Reshape(left, top, w, h);
    text_->SetText(text);

    float left2 = left - kMessageMargin, top2 = top - kMessageMargin;
    float right = left + w + 2.0f * kMessageMargin, bottom = top + h + 2.0f * kMessageMargin;
    // The margins can push the frame off the screen, so its edges are held within 0.001 and 0.999.
    if (left2 <= 0.0f) left2 = 0.001f;
    if (top2 <= 0.0f) top2 = 0.001f;
    if (right >= 1.0f) right = 0.999f;
    if (bottom >= 1.0f) bottom = 0.999f;
    if (frame_) frame_->Reshape(left2, top2, right - left2, bottom - top2);
    // The frame was added at offset 0, 0 of the group, so the group's origin has to follow the
    // frame's corner.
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

namespace {
// Depth-first search in which the root counts as part of its own tree. The root must not be null.
bool inSubTree(const KxActor* root, const KxActor* actor) {
    if (root == actor) return true;
    int it = 0;
    while (KxActor* sub = root->GetNextSubActor(it))
        if (inSubTree(sub, actor)) return true;
    return false;
}
}  // namespace

namespace {
NiMaterialProperty* material(const NiColor& a, const NiColor& b, const NiColor& c, float alpha) {
    auto* m = new NiMaterialProperty();
    m->ambient = a;
    m->diffuse = b;
    m->emissive = c;
    m->alpha = alpha;
    return m;
}
constexpr const char* kBoxName = "*DEBUG* Focus";
constexpr const char* kBoxShapeName = "*DEBUG* Focus box";
}  // namespace

// The properties are made once and shared by all boxes and highlighted units, so changing one of
// them later changes every actor that carries it.
SelectionManager::SelectionManager(KxSpace* space) : space_(space) {
    normalVertexColor_ = new NiVertexColorProperty();
    normalVertexColor_->sourceMode = 4;
    highlightVertexColor_ = new NiVertexColorProperty();
    highlightVertexColor_->sourceMode = 2;
    boxWireframe_ = new NiWireframeProperty();
    boxWireframe_->on = true;
    focusMaterial_ = material({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1.0f);
    otherMaterial_ = material({0.6f, 1, 0.6f}, {0.6f, 1, 0.6f}, {0.6f, 1, 0.6f}, 1.0f);
    blockedMaterial_ = material({1, 0, 0}, {1, 0.2f, 0.2f}, {1, 0, 0}, 0.5f);
    attachMaterial_ = material({0, 1, 0}, {0.2f, 1, 0.2f}, {0, 1, 0}, 0.5f);
    highlightAlpha_ = new NiAlphaProperty();
    highlightAlpha_->blending = true;
    highlightAlpha_->srcFactor = 6;
    highlightAlpha_->dstFactor = 7;
    highlightAlpha_->testRef = 127;
    highlightTextureMode_ = new NiTextureModeProperty();
    highlightTextureMode_->modes[0] = 3;
    highlightTextureMode_->modes[1] = 1;
    highlightTextureMode_->modes[2] = 3;
}

NiNode* SelectionManager::selectionBoxOf(const KxActor* actor) {
    const gameflow::ActorSnapshotData* d = gameflow::snapshotOf(actor);
    return d ? d->selectionBox.get() : nullptr;
}

// The wireframe box around the actor's own bounding box: 8 corners, 12 triangles (two per
// face), wider by 5 at the sides, from 1 above its bottom to 5 above its top.
NiPointer<NiNode> SelectionManager::makeSelectionBox(const gameflow::ActorSnapshotData& d) const {
    // The bottom is raised by 1 while the other sides grow outward. An actor from z 0 to 20 gets a
    // box from z 1 to 25.
    const NiPoint3 lo = d.stats.boundMin + NiPoint3(-5.0f, -5.0f, 1.0f);
    const NiPoint3 hi = d.stats.boundMax + NiPoint3(5.0f, 5.0f, 5.0f);
    std::vector<NiPoint3> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    // Corner i has x from bit 0, y from bit 1, z from bit 2.
    const std::vector<NiTriShape::Triangle> faces = {
        {0, 2, 1}, {1, 2, 3},  // bottom
        {4, 5, 6}, {5, 7, 6},  // top
        {0, 1, 4}, {1, 5, 4},  // front (low y)
        {2, 6, 3}, {3, 6, 7},  // back
        {0, 4, 2}, {2, 4, 6},  // left (low x)
        {1, 3, 5}, {3, 7, 5},  // right
    };
    NiPointer<NiNode> box = new (std::nothrow) NiNode(kBoxName);
    NiPointer<NiTriShape> shape = new (std::nothrow) NiTriShape(std::move(corners), faces);
    // If either allocation failed, the smart pointers free the other one and the caller gets null.
    // The material is not set here, because showBox picks it by whether the actor is the focus.
    if (!box || !shape) return nullptr;
    shape->SetName(kBoxShapeName);
    shape->AttachProperty(boxWireframe_);
    shape->AttachProperty(highlightVertexColor_);
    box->AttachChild(shape);
    return box;
}

// The box hangs under the actor once made and is only hidden and shown after that.
void SelectionManager::showBox(KxActor* actor, bool show) {
    gameflow::ActorSnapshotData* d = gameflow::snapshotOf(actor);
    if (!d || actor->IsKindOf(KxEnv::m_RTTI) || gameflow::isConnectionActor(actor)) return;
    if (!d->selectionBox) {
        // A node of that name already under the actor is adopted instead of adding a second box.
        // It has a parent then, so it is not attached again.
        NiAVObject* found = actor->GetObjectByName(kBoxName);
        NiPointer<NiNode> box = found && found->IsKindOf(NiNode::m_RTTI) ? NiPointer<NiNode>(static_cast<NiNode*>(found)) : makeSelectionBox(*d);
        if (!box) return;
        if (!box->GetParent()) actor->AttachChild(box, false);
        d->selectionBox = box;
    }
    d->selectionBox->SetAppCulled(!show);
    // Chosen again at each showing, since the same actor can be the focus one time and merely
    // selected the next.
    if (show) d->selectionBox->AttachProperty(actor == gameflow::selectedActor ? focusMaterial_.get() : otherMaterial_.get());
}

void SelectionManager::setHighlightState(int state) {
    for (const NiPointer<KxActor>& a : selected_) {
        const gameflow::ActorSnapshotData* d = gameflow::snapshotOf(a);
        // Nested actors and those that are not units keep their look.
        if (!d || d->nestedSelected || !a->IsKindOf(KxUnit::m_RTTI)) continue;
        // All four property types come off first, so repeated calls or a change from state 1 to 2
        // do not pile up properties.
        for (int type : {NiProperty::ALPHA, NiProperty::TEXTURE_MODE, NiProperty::MATERIAL, NiProperty::VERTEX_COLOR})
            a->RemoveProperty(type);
        if (state == 0) {
            a->AttachProperty(normalVertexColor_);
        } else if (state == 1 || state == 2) {
            a->AttachProperty(highlightAlpha_);
            a->AttachProperty(highlightTextureMode_);
            a->AttachProperty(state == 1 ? blockedMaterial_.get() : attachMaterial_.get());
            a->AttachProperty(highlightVertexColor_);
        }
    }
}
// Only the global pointer is reset. Hiding the boxes and sending 28 is the work of clear, which is
// not called here.
SelectionManager::~SelectionManager() { gameflow::selectedActor = nullptr; }

void SelectionManager::select(KxActor* actor) {
    if (!actor) return;
    // Holds a reference while the set's own entry is erased and added again. Selecting A in the
    // set A, B, C gives B, C, A.
    NiPointer<KxActor> keep = actor;
    std::erase(selected_, keep);
    selected_.push_back(keep);
    gameflow::sendEvent(actor, 27);
    gameflow::selectedActor = actor;
    if (gameflow::debugWindow) gameflow::debugWindow->showActor(actor, count());
    updateMarks();
    rebuildDependents();
}

void SelectionManager::clear() {
    for (const NiPointer<KxActor>& a : selected_) {
        showBox(a, false);
        gameflow::sendEvent(a, 28);
    }
    selected_.clear();
    gameflow::selectedActor = nullptr;
    if (gameflow::debugWindow) gameflow::debugWindow->showActor(nullptr, 1);
    rebuildDependents();
}

void SelectionManager::deselect(KxActor* actor) {
    if (!holds(actor)) return;
    NiPointer<KxActor> keep = actor;
    std::erase(selected_, keep);
    // updateMarks visits only actors still in the set, so the box and the nested mark of the one
    // leaving are reset here.
    showBox(actor, false);
    gameflow::sendEvent(actor, 28);
    if (gameflow::ActorSnapshotData* d = gameflow::snapshotOf(actor)) d->nestedSelected = false;
    gameflow::selectedActor = selected_.empty() ? nullptr : selected_.back().get();
    if (gameflow::debugWindow) gameflow::debugWindow->showActor(gameflow::selectedActor, selected_.empty() ? 1 : count());
    updateMarks();
    rebuildDependents();
}

bool SelectionManager::holds(const KxActor* actor) const {
    for (const NiPointer<KxActor>& a : selected_)
        if (a == actor) return actor != nullptr;
    return false;
}

// With three actors the position runs 0, 1, 2, -1. A position made stale by a shrunken set also
// ends the walk with null and -1.
KxActor* SelectionManager::nextSelected(int& position) const {
    if (position < 0 || position >= count()) {
        position = -1;
        return nullptr;
    }
    KxActor* a = selected_[position];
    position = position + 1 < count() ? position + 1 : -1;
    return a;
}

bool SelectionManager::containsActor(const KxActor* actor) const {
    if (!actor) return false;
    for (const NiPointer<KxActor>& a : selected_) {
        const gameflow::ActorSnapshotData* d = gameflow::snapshotOf(a);
        if (d && d->nestedSelected) continue;
        if (inSubTree(a, actor)) return true;
    }
    return false;
}

// Moving the selection can take the ground from under a unit that stands on it, or from
// under a selected unit that stands on something left behind.
void SelectionManager::rebuildDependents() {
    dependents_.clear();
    if (selected_.empty() || !space_) return;
    // A lone KxEnv in the selection yields no dependents.
    if (selected_.size() == 1 && selected_.front()->IsKindOf(KxEnv::m_RTTI)) return;
    int it = 0;
    while (KxActor* unit = space_->GetNextActor(&KxUnit::m_RTTI, it)) {
        bool inside = false, outside = false;
        // A unit that already lacks support cannot lose it, so it is left out. One without support
        // points passes, but both flags stay false and it is not added either.
        if (!isSupported(unit, &inside, &outside)) continue;
        // A selected unit depends on what stays behind, an unselected one on what moves. If a
        // selected plate lies on an unselected floor and carries an unselected cup, both plate and
        // cup are listed.
        if (containsActor(unit) ? outside : inside) dependents_.emplace_back(unit);
    }
}

namespace {
// The first actor below the point, within half a unit, other than the actor itself.
KxActor* supporterBelow(NiPick* pick, const NiPoint3& from, const KxActor* self) {
    if (!pick->PickObjects(from, NiPoint3(0.0f, 0.0f, -1.0f))) return nullptr;
    const NiPick::Results& results = pick->GetResults();
    for (unsigned i = 0; i < results.GetSize(); ++i) {
        const NiPick::Record* r = results.GetAt(i);
        for (NiAVObject* n = r->object; n; n = n->GetParent()) {
            // Selection boxes carry the "*DEBUG*" prefix, so a hit on one gives no support. The
            // "nonsolid" prefix works the same way in any letter case.
            if (std::strncmp(n->GetName(), "*DEBUG*", 7) == 0 || strncasecmp(n->GetName(), "nonsolid", 8) == 0) break;
            KxActor* a = NiDynamicCast<KxActor>(n);
            if (!a) continue;
            // The nearest actor above the hit object in the scene tree decides for this hit. If it
            // is the actor itself or too far below, the search goes on with the next hit.
            if (a != self && r->distance < 0.5f) return a;
            break;
        }
    }
    return nullptr;
}
}  // namespace

// The flags are only ever set to true, so the caller must start them at false, and they count only
// when both pointers are given. After a false result they cover just the points tested before the
// failure.
bool SelectionManager::isSupported(KxActor* actor, bool* inside, bool* outside) const {
    if (!actor || actor->supportPoints.empty()) return true;
    NiPick* pick = gameflow::mousePick;
    if (!pick || !space_) return false;
    // The pick is shared, so its target is set to this space before any ray is cast.
    pick->SetTarget(space_);
    const NiMatrix3& turn = actor->GetWorldRotate();
    const bool turned = !(turn == NiMatrix3::IDENTITY);
    for (const NiPoint3& local : actor->supportPoints) {
        const NiPoint3 point = (turned ? turn * local : local) + actor->GetWorldTranslate();
        KxActor* supporter = supporterBelow(pick, point, actor);
        // A point with nothing under it gets a second ray, moved 0.1 along world x, before the
        // whole actor counts as unsupported.
        if (!supporter) supporter = supporterBelow(pick, point + NiPoint3(0.1f, 0.0f, 0.0f), actor);
        if (!supporter) return false;
        if (inside && outside) (containsActor(supporter) ? *inside : *outside) = true;
    }
    return true;
}

// An actor whose carrier (or one further up) is selected moves with it, not on its own.
void SelectionManager::updateMarks() {
    for (const NiPointer<KxActor>& a : selected_) {
        gameflow::ActorSnapshotData* d = gameflow::snapshotOf(a);
        if (!d) continue;
        // Boxes appear only from two selected actors on. Going from two to one hides the box of
        // the one that remains.
        showBox(a, selected_.size() >= 2);
        bool nested = false;
        // Walks the whole carrier chain. If C sits on B and B on A, with A and C selected, C is
        // nested although B is not selected.
        for (const KxActor* up = a->attachedTo; up && !nested; up = up->attachedTo) nested = holds(up);
        d->nestedSelected = nested;
    }
}
