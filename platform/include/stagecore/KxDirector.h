#pragma once
// The director: the clock, the frame time, the scene root, the camera, the view and the
// screen fades. The view calls are recorded in the trace ("director" records); only a saved
// buffer is drawn.
#include "ni/NiColor.h"
#include "ni/NiMatrix3.h"
#include "ni/NiNode.h"
#include "ni/NiPoint3.h"

#include <string>
#include <utility>
#include <vector>

// A camera station of the current space: a stored camera pose with named attributes.
class KxCameraBase {
public:
    NiPoint3 position;
    NiMatrix3 rotation;
    std::vector<std::pair<std::string, std::string>> attributes;
    int GetNumAttributes() const { return static_cast<int>(attributes.size()); }
    // Empty for an index out of range.
    const char* GetAttributeName(int i) const { return i >= 0 && i < GetNumAttributes() ? attributes[i].first.c_str() : ""; }
    // True, with the value, when the station has the attribute; value untouched otherwise.
    bool GetAttribute(const char* name, std::string& value) const {
        for (const auto& [n, v] : attributes)
            if (n == name) return value = v, true;
        return false;
    }
};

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
    // The highest the camera may take (a reset puts it back); the camera's own moves keep under it.
    float ceilingHeight = 10000.0f;
    NiPoint3 cameraPosition;
    NiMatrix3 cameraRotation;
    NiPoint3 cameraVelocity;

    // --- the view, in screen fractions (x from the left, y from the bottom)
    // The point the 3D view is centred on.
    void SetProjCenter(float x, float y);
    float projCenterX = 0.5f, projCenterY = 0.5f;
    // The part of the screen the 3D view is drawn in.
    void SetViewPort(float left, float right, float top, float bottom);
    float viewLeft = 0.0f, viewRight = 1.0f, viewTop = 1.0f, viewBottom = 0.0f;
    // The world ray through screen fractions (x, y) of the camera (it looks along the first
    // column of its rotation, up is the second, right the third). The view axis passes through
    // the projection centre; the viewport's width spans kHorizontalFov and its height the same
    // angle per pixel; direction has unit length. False, and the outputs untouched, outside
    // [0, 1], outside the viewport or for a viewport with no area.
    bool ScreenPointToRay(float x, float y, NiPoint3& origin, NiPoint3& direction) const;
    static constexpr float kHorizontalFov = 1.0471976f;  // 60 degrees, in radians
    // The camera's view frustum as ScreenPointToRay sees it: the right and top extents at unit
    // distance (tangents of the half angles, the top after the viewport's aspect) and the near
    // distance in world units.
    float FrustumRight() const;
    float FrustumTop() const;
    float nearDistance = 5.0f;
    // Levels a camera rotation (view, up, right columns): the roll goes, so that the right
    // axis lies level and the up axis points upward. Answers true, and leaves the rotation
    // untouched, when it cannot: a view within kLevelLimit of straight up or down, or no view.
    bool AutoLevel(NiMatrix3& rotation) const;
    static constexpr float kLevelLimit = 0.0872665f;  // 5 degrees, in radians
    // Swings the camera about the actor's world position: the camera's offset from it, seen
    // from oldRotation, is turned into newRotation's frame; position receives the camera's
    // new place and the camera itself is not moved. Answers true, position untouched, for a
    // null actor.
    bool DoOrbit(const NiAVObject* actor, const NiMatrix3& newRotation, const NiMatrix3& oldRotation,
                 NiPoint3& position) const;
    // The inverse of ScreenPointToRay, for the director camera or a camera at position with
    // rotation: true with the screen fractions of a world point in front of the camera and
    // inside the viewport; otherwise false with its normalised coordinates (-1 to 1 across the
    // viewport, beyond that outside it; both 0 for a point not in front of the camera or a
    // viewport with no area).
    bool WorldPtToScreenPt(const NiPoint3& point, float& x, float& y) const;
    bool WorldPtToScreenPt(const NiPoint3& position, const NiMatrix3& rotation, const NiPoint3& point, float& x,
                           float& y) const;
    void setBackgroundColor(const NiColor& colour);
    NiColor backgroundColor;
    // Set on every update: the headless director renders a frame each time.
    bool frameRendered = true;
    // The game's flag for the camera; the director only keeps it (a reset clears it).
    bool smartCamFollow = false;  // the smart camera follows the running contraption
    // The camera has reached the pose it was last sent to: position, view direction and up
    // axis. The stand-in's aligns and look-ats take their pose at once, so each raises all
    // three and a reset leaves them raised; a test lowers them for a camera still travelling.
    bool dragFlags[3] = {true, true, true};
    // Set by the game once its exit sequence has ended: the game asks its host to end the
    // run. The director only keeps it (a reset clears it).
    bool exitRequested = false;
    // The visual settings recommended for this machine: the stand-in recommends everything
    // on at full detail (texture degradation 0 high, 1 medium, 2 low); a reset puts them back.
    // With textureAnimAllowed false the environment animation is never recommended.
    bool recommendedShadows = true;
    bool textureAnimAllowed = true;
    bool recommendedEnvAnimation = true;
    bool recommendedBackdrop = true;
    bool recommendedLightMaps = true;
    int recommendedTextureDeg = 0;

    // --- fades of the whole screen, on the clock: a fade runs for its seconds from the call
    // (a new fade replaces one that runs); IsFading is true until the clock has passed its
    // end. Its end is recorded too ("director faded screen").
    void FadeOut(float seconds, const NiColor& colour);
    void FadeIn(float seconds, const NiColor& colour);
    bool IsFading() const { return fading_; }

    // Takes a space (or any node) off the scene root, so that updates no longer reach it;
    // null or a node that is not directly under the root is ignored. Recorded.
    void DetachSpace(NiNode* space);

    // Moves the camera to a pose over seconds; recorded, and the camera takes the pose at once.
    void SetupAlign(const NiPoint3& position, const NiMatrix3& rotation, float seconds);
    // The rotation the camera's poses are built on; the identity here.
    NiMatrix3 StartRotation;

    // --- camera stations of the current space (a reset empties them)
    int GetNumCameraBases() const { return static_cast<int>(cameraBases.size()); }
    // Null for an index out of range.
    KxCameraBase* GetCameraBase(int i) { return i >= 0 && i < GetNumCameraBases() ? &cameraBases[i] : nullptr; }
    // Moves the camera to station i over seconds (as SetupAlign); an index out of range is ignored.
    void SelectCameraBase(int i, float seconds) {
        if (KxCameraBase* b = GetCameraBase(i)) SetupAlign(b->position, b->rotation, seconds);
    }
    std::vector<KxCameraBase> cameraBases;
    // Appends a station at the camera's present pose (the space is the one it belongs to;
    // the stand-in keeps one list). Recorded.
    void CaptureCameraBase(NiNode* space);
    // Removes that station from the list; one not in it is ignored. Recorded.
    void RemoveCameraBase(const KxCameraBase* base);

    // Turns the camera to look at a world point with up as its up direction over seconds;
    // recorded, and the camera takes the rotation at once (a point at the camera is ignored).
    void LookAtWorldPoint(const NiPoint3& point, const NiPoint3& up, float seconds);
    NiPoint3 upDir{0.0f, 0.0f, 1.0f};

    // Saves what the camera sees now as a BMP file (stagecore/KxPicture.h; every image type
    // is written as a BMP), the name as the C library opens it. The request is recorded
    // ("director save screen <name> <type>") and kept in savedBuffers. False for a null or
    // empty name, and with a platform message when the file cannot be written.
    bool SaveBuffer(const char* fileName, int imageType);
    std::vector<std::string> savedBuffers;
    // A switch of the framework's own that a developer key inverts; only kept (a reset clears it).
    bool developerSwitch = false;

private:
    KxDirector();
    void EndFinishedFade();
    void ResetView();
    NiPointer<NiNode> sceneRoot_;
    bool fading_ = false;
    float fadeEnd_ = 0.0f;
};
