#pragma once
// The rope's connection logic: a first and a last end unit (rope source, sink or end roles)
// and, between them, the through points it passes over (units listing the node under
// THROUGH_NAME). Through points count among the actors in course order, so actor 0 is the
// first end, actor GetNumActors() - 1 the last, and every unit told of the rope is one of
// its actors. A complete rope takes no further unit.
#include <vector>

#include "gadgetcore/KxConnLogic.h"

class KxRopeLogic : public KxConnLogic {
public:
    static constexpr const char* SOURCE_NAME = "RopeSource";
    static constexpr const char* SINK_NAME = "RopeSink";
    static constexpr const char* END_NAME = "RopeEnd";
    // The through role has no literal key of its own elsewhere.
    static constexpr const char* THROUGH_NAME = "RopeThrough";
    static constexpr float MAX_SPAN = 1000.0f;
    // A cutter's edge runs from its node BLADE_NAME to its node BLADE_TIP_NAME; a rope's course
    // that comes to cross it within CUT_REACH is told 67 (KxTestCuts, stagecore/KxCollision.h).
    static constexpr const char* BLADE_NAME = "Blade";
    static constexpr const char* BLADE_TIP_NAME = "BladeTip";
    static constexpr float CUT_REACH = 10.0f;
    // Units of one rope, ends included; a longer list is refused from there on.
    static constexpr int MAX_UNITS = 32;

    // No units.
    KxRopeLogic();
    ~KxRopeLogic() override;

    struct ThroughPoint {
        KxActor* actor;
        NiAVObject* node;
    };
    // The through points in course order (the units between the first and the last end).
    std::vector<ThroughPoint> GetThroughPoints() const;
    int GetNumThroughPoints() const;

    // Turns the pulleys at the through points to the rope's course. Counted.
    void OrientPulleys();
    // The slack or the taut look on the rope node (the rope actor). Counted; the look is
    // recorded on the logic and on the geometry node.
    void SwapTexturesSlack(NiAVObject* node);
    void SwapTexturesTaut(NiAVObject* node);
    // Takes the rope geometry off connection. Counted.
    void ClearGeom(KxActor* connection);
    // "taut", "slack" or "plain" before the first swap.
    const std::string& GetLook() const;
};
