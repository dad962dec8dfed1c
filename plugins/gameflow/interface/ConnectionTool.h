#pragma once
// The connection tool: the player joins units with a belt, an electric cord or a rope. A
// connection-point button of the unit menu arms it; each left click then offers a unit to the
// kind's connection logic, while a preview line follows the mouse from the last chosen unit
// (green over a unit the logic accepts, red elsewhere) and the info window says what to do
// next. A complete connection becomes a new connection actor whose end attributes make the
// connection plug-in attach itself. Only a click ends the tool.
#include <memory>
#include <string>
#include <vector>

#include "ni/NiColor.h"
#include "ni/NiNode.h"
#include "ni/NiPoint3.h"
#include "ni/NiProperty.h"
#include "ni/NiRefObject.h"
#include "ni/NiTriShape.h"

class KxActor;
class KxConnLogic;
class KxSpace;

// The line from unit to unit while a connection is being built: one prism segment per span,
// the last one following the mouse. Its logic judges every click and hover.
class ConnectionPreview : public NiNode {
public:
    // Connection kinds, as connectionKind holds them.
    static constexpr int kBelt = 0;
    static constexpr int kRope = 1;
    static constexpr int kCord = 2;

    // Red, without segments; the logic of the kind (none for another kind).
    explicit ConnectionPreview(int kind);
    ~ConnectionPreview() override;

    // A new segment of length 0 beginning at start (world).
    void addPreviewSegment(const NiPoint3& start);
    // Lays the last segment from its start to end (world) and remembers end; shows the line.
    void stretchLastSegment(const NiPoint3& end);

    struct PreviewSegment {
        NiPoint3 start;
        NiTriShape* shape;  // a child of the preview node, which holds it
    };

    bool hoverValid = false;
    std::unique_ptr<KxConnLogic> logic;
    NiPoint3 currentEnd;
    std::vector<PreviewSegment> segments;
    NiMaterialProperty* material = nullptr;  // held by the node's property list
};

namespace gameflow {

// The preview while a connection is being built; null while the tool is idle or armed.
extern NiPointer<ConnectionPreview> previewNode;
// 0 belt, 1 rope, 2 electric cord: set when the tool starts.
extern int connectionKind;
// The cursor in force when the tool started; put back when it ends.
extern std::string savedCursorName;
extern const NiColor validColour;
extern const NiColor invalidColour;

// Arms the tool for the kind the connection-point button's name begins with ("Belt",
// "Electric", "Rope"); any other name only saves the cursor.
void startConnectionTool(const char* buttonName);
// One left click on clicked (null: nothing, or a unit play refuses) at point; the training
// hears of it through behaviourActor. True while the tool waits for another click, false once
// it has ended.
bool connectionToolClick(KxActor* behaviourActor, KxSpace* space, KxActor* clicked, const NiPoint3& point);
// The mouse over actor at *point: the line snaps to the connection node the logic would take,
// or follows the mouse in red with the logic's reason. Nothing without an actor, a point or
// a connection being built.
void connectionHoverHint(KxSpace* space, KxActor* actor, const NiPoint3* point);
// Adds the connection actor of the kind for the complete logic and writes its end attributes.
void createConnectionActor(KxSpace* space);
// Drops a connection being built (off the space, its logic cleared); for the teardown.
void releaseConnectionTool();

}  // namespace gameflow
