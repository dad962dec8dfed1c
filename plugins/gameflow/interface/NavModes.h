#pragma once
// The camera's four drags of the control panel's navigation buttons. A drag's begin puts
// the pointer at the view's centre; each poll's update moves the camera by the square of the
// pointer's offset from there (the pointer is not re-centred, so the speed grows with the
// distance); its end gives back the cursor, the button and the pointer. One drag runs at a
// time, begun and ended by the game flow's drag states.
#include <string>

#include "interface/CameraMove.h"
#include "ni/NiPoint3.h"

class KxSpace;

// "Nav_InOut": along the view, optionally turning with the pointer's sideways offset.
class NavInOutMode {
public:
    void begin(KxSpace* space);
    void update();
    void end();

    KxSpace* space = nullptr;
    NiPoint3 startPoint;   // the pointer when the drag began (x, y, 0)
    NiPoint3 centrePoint;  // the pointer once centred
    bool movingIn = false;   // the button shows "In"
    bool movingOut = false;  // the button shows "Out"
    bool yawAllowed = false;  // ConfigState "Nav_InOut_Yaw"
};

// "Nav_Orbit": about the point under the pointer when the drag began.
class NavOrbitMode {
public:
    void begin(KxSpace* space);
    void update();
    void end();
    bool hasCentre() const { return centrePoint.x >= 0.0f; }

    KxSpace* space = nullptr;
    std::string savedCursor;
    NiPoint3 startPoint;
    NiPoint3 centrePoint{-1.0f, -1.0f, 0.0f};  // x below 0: nothing was under the pointer
    NiPoint3 orbitCentre;
    float orbitDistance = 0.0f;
};

// "Nav_Pivot": turns in place; the button shows the pointer's compass direction.
class NavPivotMode {
public:
    void begin(KxSpace* space);
    void update();
    void end();

    KxSpace* space = nullptr;
    NiPoint3 startPoint;
    NiPoint3 centrePoint;
    int compass = 0;  // 0 still, 1 North .. 8 NorthWest, clockwise
};

// "Nav_Slide": across the view plane.
class NavSlideMode {
public:
    void begin(KxSpace* space);
    void update();
    void end();

    KxSpace* space = nullptr;
    NiPoint3 startPoint;
    NiPoint3 centrePoint;
};
