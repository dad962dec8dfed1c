#pragma once
// The belt's connection logic: two ends, a driving end (belt source) and a driven end (belt
// sink); a belt changer's node may be either. Attaching takes the node's entry out of the
// unit's role attribute, so that one node carries one belt; Clear and RestoreActorAttribute
// give it back.
#include "gadgetcore/KxConnLogic.h"

class KxBeltLogic : public KxConnLogic {
public:
    static constexpr const char* SOURCE_NAME = "BeltSource";
    static constexpr const char* SINK_NAME = "BeltSink";
    static constexpr const char* SINK_SOURCE_NAME = "BeltSinkSource";
    static constexpr float MAX_SPAN = 300.0f;

    // No ends; going, it gives back the role entries it still holds.
    KxBeltLogic();
    ~KxBeltLogic() override;

    // Advances the belt's moving nodes one step: forward for direction 0 (driven from end 0),
    // backward otherwise. Counted.
    void MoveNodes(int direction);
    // Takes the belt geometry off connection. Counted.
    void ClearGeom(KxActor* connection);
};
