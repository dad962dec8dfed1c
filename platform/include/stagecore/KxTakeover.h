#pragma once
// The pieces that take over an actor running into them, and the framework's hit events they
// raise: a lever (40), a slide (66) and a carrier (86). A model makes its actor a piece with
// one line (data/models/<type code>, see KxModel.h):
//
//   lever NODE            the runner is taken to NODE and pulls the lever there
//   slide NODE            the runner is set at NODE and slides down it, along its -Y
//   carry NODE SECONDS    the runner is held for SECONDS, then put at NODE facing its +Y
//
// The update's contact test (KxStepDynamics) asks this for every actor that an actor moving by
// its skills touches: a crew member's touch of a piece (its type code begins "R44") raises the
// piece's event to it in place of the pair's 53 (neither of the two hears of that touch
// otherwise). Bodies falling onto a piece, and other movers, touch it as they touch anything.
#include "ni/NiPoint3.h"
#include "rootcore/EventEnum.h"

class KxActor;
class NiAVObject;

struct KxTakeoverHit {
    EventEnum code = 0;
    // The event's point: 40 the offset from the runner to the grip; 66 the slide's way down
    // (the node's world -Y), or zero when the runner does not come along it; 86 the carry
    // time as the first component.
    NiPoint3 point;
    // The event's scene object (a node of the piece): the grip, the slide's node (none for a
    // zero slide), the drop node.
    NiAVObject* node = nullptr;
};

// What runner's touch of piece raises; false for a plain contact: no piece, an actor without
// a piece line, a piece whose node is gone, a runner that is no crew member or that already
// hangs on that piece.
bool KxTakeoverOf(const KxActor* runner, KxActor* piece, KxTakeoverHit& out);

// The type codes of the runners that pieces take over (crew members, "R44...").
constexpr const char* kTakeoverRunnerPrefix = "R44";
// A runner meets a slide along it when its heading and the slide's way down, both on the
// horizontal, lie within this cosine of each other.
constexpr float kSlideAlongCos = 0.5f;
