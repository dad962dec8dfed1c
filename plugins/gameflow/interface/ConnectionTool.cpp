/*
 * Joins units with a belt, an electric cord or a rope, from the panel button to the finished
 * connection actor. The button fixes the kind, and the first accepted click creates a preview
 * whose logic object collects the ends. Hovering tries the unit under the pointer, stretches the
 * last preview segment to it and records whether it fits. The next click relies on that record, so
 * a hover has to come between two clicks. When the logic reports completion, the ends are written
 * into a new actor's attributes and the tool ends; otherwise another segment is started.
 */
#include "interface/ConnectionTool.h"
#include "flow/SharedOps.h"

#include <cmath>
#include <cstring>
#include <new>

#include "EventCodes.h"
#include "flow/GameFlow.h"
#include "flow/SpaceLoading.h"
#include "flow/Voice.h"
#include "gadgetcore/KxBeltLogic.h"
#include "gadgetcore/KxElectricCordLogic.h"
#include "gadgetcore/KxRopeLogic.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "ni/NiA3dSound.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"
#include "training/Training.h"
#include "units/UnitProtocol.h"

namespace gameflow {

// Set only while a connection is being built: null means that the next click is for the first end.
NiPointer<ConnectionPreview> previewNode;
// Stays in step with the preview's logic, because starting the tool drops any preview before it
// changes the kind.
int connectionKind = ConnectionPreview::kBelt;
std::string savedCursorName;
const NiColor validColour{0.0f, 1.0f, 0.0f};
const NiColor invalidColour{1.0f, 0.0f, 0.0f};

}  // namespace gameflow

using namespace gameflow;

namespace {

// The prism of a segment: three long edges along the shape's own Y axis, open at both ends.
// Vertices 3 to 5 are the far end; their Y is the segment's length.
constexpr float kPrismLength = 100.0f;
const NiPoint3 kPrismVertices[6] = {{1.06f, 0.0f, 1.06f},          {-1.06f, 0.0f, 1.06f},
                                    {0.0f, 0.0f, -1.5f},           {1.06f, kPrismLength, 1.06f},
                                    {-1.06f, kPrismLength, 1.06f}, {0.0f, kPrismLength, -1.5f}};
const NiTriShape::Triangle kPrismTriangles[6] = {{0, 2, 3}, {2, 5, 3}, {2, 1, 5}, {1, 4, 5}, {1, 0, 4}, {0, 3, 4}};
// Shorter than this a segment has no direction.
constexpr float kShortestSegment = 0.000001f;
// The platform's look-along rotation lays its first axis along the direction; the prism
// runs along its second, so it is turned onto the first before that.
const NiMatrix3 kPrismOntoFirstAxis(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);

// What each kind is called in the tool's texts, and the connection actor it makes.
struct KindTexts {
    // Compared with the start of the button's name; whatever follows is ignored.
    const char* buttonPrefix;
    int kind;
    const char* cursor;
    const char* firstHint;
    const char* secondHint;
    // Shown when a click was accepted but the connection needs more ends.
    const char* nextHint;
    const char* typeCode;
};
const KindTexts kKinds[] = {
    {"Belt", ConnectionPreview::kBelt, "Cursor_Belt", "Choose first belt unit", "Choose second belt unit",
     "Choose next belt unit", units::kBeltType},
    {"Electric", ConnectionPreview::kCord, "Cursor_Cord", "Choose first electrical unit",
     "Choose second electrical unit", "Choose next electrical unit", units::kCordType},
    {"Rope", ConnectionPreview::kRope, "Cursor_Rope", "Choose first rope unit", "Choose next rope unit",
     "Choose next rope unit", units::kRopeType},
};
// Null for an unknown kind; the callers then go without a hint or make no actor.
const KindTexts* kindTexts(int kind) {
    for (const KindTexts& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// The key is looked up as localised text. A null key leaves the present text standing.
void showHint(const char* key) {
    if (key && controlPanel) controlPanel->showInfoText(Localize::GetText(key));
}

// The node the line snaps to: end index's node, or the other end's when that is null.
NiAVObject* anchorNode(const KxConnLogic& logic, int index, int fallback) {
    NiAVObject* node = logic.GetConnNode(index);
    return node ? node : logic.GetConnNode(fallback);
}
// Ends count from 0, so with three actors the last one is 2.
int lastEnd(const KxConnLogic& logic) { return logic.GetNumActors() - 1; }

std::string endValue(const KxConnLogic& logic, int index) {
    return units::connectionEndValue(logic.GetActor(index), logic.GetConnNode(index));
}

// Ends the tool: the line goes, the cursor, the info window and the panel buttons come back.
void endTool() {
    if (previewNode) {
        // The parent holds its own reference to the line, so clearing previewNode alone would
        // leave it in the scene.
        if (NiNode* parent = previewNode->GetParent()) parent->DetachChild(previewNode);
        previewNode = nullptr;
    }
    KxUIManager::EnableCursor(savedCursorName.c_str());
    if (controlPanel) controlPanel->hideInfoText();
    showPanelButtons();
}

}  // namespace

// ---------------------------------------------------------------- the preview

ConnectionPreview::ConnectionPreview(int kind) {
    if (NiVertexColorProperty* colours = new (std::nothrow) NiVertexColorProperty()) {
        colours->sourceMode = 2;
        colours->lightingMode = 2;
        AttachProperty(colours);
    }
    if (NiMaterialProperty* m = new (std::nothrow) NiMaterialProperty()) {
        // Starts in the invalid colour to match hoverValid being false; hovering recolours only
        // when that flag changes, so the two must agree from the beginning.
        m->ambient = invalidColour;
        m->MarkChanged();
        AttachProperty(m);
        material = m;
    }
    hoverValid = false;
    Update();
    // An unknown kind or a failed allocation leaves logic null, which the first click treats as a
    // refusal.
    switch (kind) {
    case kBelt: logic.reset(new (std::nothrow) KxBeltLogic()); break;
    case kRope: logic.reset(new (std::nothrow) KxRopeLogic()); break;
    case kCord: logic.reset(new (std::nothrow) KxElectricCordLogic()); break;
    default: break;
    }
}

ConnectionPreview::~ConnectionPreview() = default;

void ConnectionPreview::addPreviewSegment(const NiPoint3& start) {
    // Every segment gets its own copy of the vertices, because stretching rewrites them in place.
    std::vector<NiPoint3> vertices(std::begin(kPrismVertices), std::end(kPrismVertices));
    std::vector<NiTriShape::Triangle> triangles(std::begin(kPrismTriangles), std::end(kPrismTriangles));
    NiTriShape* shape = new (std::nothrow) NiTriShape(std::move(vertices), std::move(triangles));
    if (!shape) return;
    AttachChild(shape);
    // The start is kept with the shape, since each later stretch measures from it again.
    segments.push_back({start, shape});
}

void ConnectionPreview::stretchLastSegment(const NiPoint3& end) {
    // Recorded even when there is no segment, as the next segment starts from this point.
    currentEnd = end;
    if (segments.empty()) return;
    SetAppCulled(false);
    const PreviewSegment& last = segments.back();
    NiPoint3 direction = end - last.start;
    float length = direction.Length();
    // Avoids dividing by a length of nearly zero when the pointer is on the start.
    if (length <= kShortestSegment) {
        direction = NiPoint3::ZERO;
        length = 0.0f;
    } else {
        direction = direction / length;
    }
    std::vector<NiPoint3>& v = last.shape->GetVertices();
    // Only the far end moves. From (0, 0, 0) to (0, 30, 40) the length is 50 and the direction (0,
    // 0.6, 0.8), so vertices 3 to 5 get Y = 50.
    for (int far = 3; far < 6; ++far) v[far].y = length;
    last.shape->SetTranslate(last.start);
    // The right-hand matrix acts first: it lays the prism on the first axis, and the other then
    // turns that axis onto the direction. Swapping the factors would point the segment elsewhere.
    last.shape->SetRotate(NiMatrix3::GetRotationToVector(direction, NiPoint3::UNIT_Z) * kPrismOntoFirstAxis);
    // The vertices were changed in place, so the shape has to be told before the new length is
    // drawn.
    last.shape->MarkAsChanged();
    last.shape->Update();
}

namespace gameflow {

// ---------------------------------------------------------------- starting

void startConnectionTool(const char* buttonName) {
    // A connection still being built belongs to the kind it began with.
    releaseConnectionTool();
    // Read before the tool's own cursor is put on, so that endTool can bring it back.
    savedCursorName = KxUIManager::GetCursorName();
    if (!buttonName) return;
    const KindTexts* chosen = nullptr;
    for (const KindTexts& k : kKinds)
        if (std::strncmp(buttonName, k.buttonPrefix, std::strlen(k.buttonPrefix)) == 0) {
            chosen = &k;
            break;
        }
    // An unknown button leaves the kind, the cursor and the panel as they are.
    if (!chosen) return;
    connectionKind = chosen->kind;
    KxUIManager::EnableCursor(chosen->cursor);
    hidePanelButtons();
    showHint(chosen->firstHint);
}

// ---------------------------------------------------------------- clicks

bool connectionToolClick(KxActor* behaviourActor, KxSpace* space, KxActor* clicked, const NiPoint3& point) {
    // Two flags steer the end of this method. An accepted click that needs more ends sets both, a
    // completed connection sets only validClick, and a refused click sets neither. The result is
    // goOn: true while the tool keeps running.
    const KindTexts* texts = kindTexts(connectionKind);
    bool validClick = false;
    const char* hint = nullptr;
    bool goOn = false;

    if (!previewNode) {
        // Held locally until the first end is accepted; after a refusal the preview is freed on
        // leaving and previewNode stays null.
        NiPointer<ConnectionPreview> preview = new (std::nothrow) ConnectionPreview(connectionKind);
        if (preview) preview->SetName("nonsolid_con");
        if (preview && preview->logic && preview->logic->Attach(clicked, point, space)) {
            previewNode = preview;
            if (NiAVObject* anchor = anchorNode(*preview->logic, 0, 1))
                preview->addPreviewSegment(anchor->GetWorldTranslate());
            if (space) space->AttachChild(preview);
            hint = texts ? texts->secondHint : nullptr;
            validClick = goOn = true;
        }
    } else if (clicked) {
        KxConnLogic* logic = previewNode->logic.get();
        // The clicked actor is only tested for null here. The end itself is the one the logic took
        // during the last hover, so hoverValid decides.
        if (!previewNode->hoverValid || !logic || !logic->ActorsValid()) {
            if (logic) logic->Clear();
        } else {
            validClick = true;
            if (logic->Complete()) {
                // Must run before endTool below, which drops the preview and with it the logic
                // that knows the ends.
                createConnectionActor(space);
            } else {
                // The new segment begins where the last one stopped, so the line has no gap; the
                // finished segment is not stretched again.
                previewNode->addPreviewSegment(previewNode->currentEnd);
                if (NiAVObject* anchor = anchorNode(*logic, lastEnd(*logic), 0))
                    previewNode->stretchLastSegment(anchor->GetWorldTranslate());
                logic->PushActor();
                hint = texts ? texts->nextHint : nullptr;
                goOn = true;
            }
        }
    }

    if (goOn)
        showHint(hint);
    else
        endTool();

    playUiSound(validClick ? "ConnSound" : "ConnInvalidSound");
    // A training hears of three outcomes. TRN_CONN_FIRST_END is also sent for each further end of
    // a connection that is not yet complete, not just for the first.
    if (isTrainingActive())
        sendEvent(behaviourActor, !validClick ? kx::TRN_CONN_INVALID : goOn ? kx::TRN_CONN_FIRST_END : kx::TRN_CONN_MADE);
    return goOn;
}

// ---------------------------------------------------------------- hovering

void connectionHoverHint(KxSpace* space, KxActor* actor, const NiPoint3* point) {
    // Does nothing before the first click, as there is no line to stretch until then.
    if (!actor || !point || !previewNode || !previewNode->logic) return;
    ConnectionPreview& preview = *previewNode;
    KxConnLogic& logic = *preview.logic;
    const char* hint = nullptr;
    // This is a real attach, not just a test: the unit accepted here is the one the next click
    // confirms.
    if (logic.Attach(actor, *point, space)) {
        NiAVObject* anchor = anchorNode(logic, lastEnd(logic), 0);
        // The material is touched only when validity changes, not on every hover.
        if (!preview.hoverValid) {
            preview.hoverValid = true;
            if (preview.material) {
                preview.material->ambient = validColour;
                preview.material->MarkChanged();
            }
        }
        // A valid line snaps to the unit's connection node; without a node it goes to the pointed
        // position.
        preview.stretchLastSegment(anchor ? anchor->GetWorldTranslate() : *point);
        hint = "Valid connection here";
    } else {
        if (preview.hoverValid) {
            preview.hoverValid = false;
            if (preview.material) {
                preview.material->ambient = invalidColour;
                preview.material->MarkChanged();
            }
        }
        preview.stretchLastSegment(*point);
        // The logic's own status serves as the text key, so the user reads why the unit was
        // refused.
        hint = logic.GetStatusTag();
    }
    showHint(hint);
}

// ---------------------------------------------------------------- the connection actor

void createConnectionActor(KxSpace* space) {
    const KindTexts* texts = kindTexts(connectionKind);
    if (!space || !texts || !previewNode || !previewNode->logic) return;
    KxConnLogic& logic = *previewNode->logic;
    KxActor* connection = space->AddActor(texts->typeCode, "");
    if (!connection) return;
    prepareActor(connection, space);
    switch (connectionKind) {
    case ConnectionPreview::kBelt: {
        // The value is copied out before the end's attribute is restored, so the restore cannot
        // alter what is written to the belt. Both ends keep this order: read, restore, set.
        const std::string first = endValue(logic, 0);
        logic.RestoreActorAttribute(0);
        connection->SetAttribute(units::kEnd1Key, first.c_str(), true);
        const std::string second = endValue(logic, 1);
        logic.RestoreActorAttribute(1);
        connection->SetAttribute(units::kEnd2Key, second.c_str(), true);
        break;
    }
    case ConnectionPreview::kCord:
        connection->SetAttribute(units::kEnd1Key, endValue(logic, 0).c_str(), true);
        connection->SetAttribute(units::kEnd2Key, endValue(logic, 1).c_str(), true);
        break;
    case ConnectionPreview::kRope: {
        // The rope is one comma-separated list in running order: ends A and D with through points
        // B and C give "A,B,C,D". The last end is added without a comma.
        std::string list = endValue(logic, 0) + ",";
        // The cast holds because connectionKind is kRope here and the preview built its logic from
        // that same kind.
        for (const KxRopeLogic::ThroughPoint& p : static_cast<KxRopeLogic&>(logic).GetThroughPoints())
            list += units::connectionEndValue(p.actor, p.node) + ",";
        list += endValue(logic, lastEnd(logic));
        connection->SetAttribute(units::kRopeUnitsKey, list.c_str(), true);
        break;
    }
    default: break;
    }
}

// Drops an unfinished connection without touching the cursor, the info text or the panel buttons,
// which endTool brings back. The logic lets go of its actors before the line is removed.
void releaseConnectionTool() {
    if (!previewNode) return;
    if (previewNode->logic) previewNode->logic->Clear();
    if (NiNode* parent = previewNode->GetParent()) parent->DetachChild(previewNode);
    previewNode = nullptr;
}

}  // namespace gameflow
