#pragma once
// The electric cord's connection logic: a powering end (electric source) and a powered end
// (electric sink).
#include "gadgetcore/KxConnLogic.h"

class KxElectricCordLogic : public KxConnLogic {
public:
    static constexpr const char* SOURCE_NAME = "ElectricSource";
    static constexpr const char* SINK_NAME = "ElectricSink";
    static constexpr float MAX_SPAN = 500.0f;

    // No ends.
    KxElectricCordLogic();
    ~KxElectricCordLogic() override;

    // Takes the cord geometry off connection. Counted.
    void CleanGeom(KxActor* connection);
};
