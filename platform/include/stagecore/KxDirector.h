#pragma once
// The director: the clock, the frame time, the scene root and the camera.
#include "ni/NiMatrix3.h"
#include "ni/NiNode.h"
#include "ni/NiPoint3.h"

class KxDirector {
public:
    // The one director; never null.
    static KxDirector* instance();

    NiNode* GetSceneRoot() { return sceneRoot_; }
    // Advances the clock by dt (the update loop); the camera's queued actions run down.
    void Tick(float dt);
    // Back to time zero with an empty scene root (between host runs and tests).
    void Reset();

    float clock = 0.0f;            // seconds since the start
    float frameTime = 1.0f / 30.0f;
    float floorHeight = -1000.0f;  // below it nothing stands
    NiPoint3 cameraPosition;
    NiMatrix3 cameraRotation;
    NiPoint3 cameraVelocity;

private:
    KxDirector();
    NiPointer<NiNode> sceneRoot_;
};
