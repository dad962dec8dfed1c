#pragma once
// The drag of the selected unit: lifted off its carrier, it follows the mouse with the whole
// selection over the upward-facing surfaces of the level, snapped to the placement grid and
// tested against overlaps, coloured by validity, and at the end put down, handed back to
// the toolbox or returned to where it stood. The play state keeps one in its record and
// calls begin on entry to its drag state, update on every drag event and end on exit.
#include "ni/NiNode.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"

class KxActor;
class KxSpace;

class UnitDrag {
public:
    // Every flag false, no space.
    UnitDrag();
    // Saves the selection's places, takes the selected unit off its carrier and switches UI
    // input off until end.
    void begin(KxSpace* space, const NiPoint3& grabOffset);
    // One step after the mouse: true when the unit now stands more than 1.0 from where it
    // stood before. overlapCheck false accepts the first grid point whatever it overlaps.
    bool update(bool overlapCheck);
    // Puts the unit down (or back, or into the toolbox); UI input on again. The result is
    // whether the last step found a valid place.
    bool end();
    // The surface under the ray: true for a valid place at target; hasTarget tells whether a
    // target point exists at all (the unit may be shown there even when it is not valid).
    // dropActor and dropNode are what the ray hit (null over the height-0 plane).
    bool pickDropSurface(const NiPoint3& origin, const NiPoint3& direction, NiPoint3& target, bool& hasTarget);

    // The actor under the mouse the unit would be put on, and its node that was hit.
    NiPointer<KxActor> dropActor;
    NiPointer<NiNode> dropNode;
    // Where the unit hung when the drag began.
    NiPointer<NiNode> carrierNode;
    NiPointer<KxActor> carrierActor;
    bool fromToolbox = false;  // it came straight from the toolbox (far below the level)
    bool overToolbox = false;  // the mouse is over the shown toolbox
    bool placedValid = false;  // the last step found a valid place
    bool seatedValid = false;  // ... because the unit may be seated on dropActor
    NiPointer<KxSpace> dragSpace;
    NiPointer<KxActor> unit;   // the unit dragged: the one selected at begin
    NiPoint3 grabOffset;       // from the picked point to the unit, fixed at the click
};

namespace gameflow {
// The four grid points around a point, at its height: (near x, near y), (near x, other y),
// (other x, near y), (other x, other y), with the steps of gridStep.
void gridCandidates(const NiPoint3& point, NiPoint3 out[4]);
}  // namespace gameflow
