/*
 * Moves the director's camera between the stations of a space, each addressed by its index in the
 * director's list. selectCamera turns an index or code into one station, records it in
 * currentCameraBase and starts the move; for the turning codes it relies on NearestCameraBase,
 * which only writes that shared index. The find functions change nothing and return an index.
 * smartCamToggle keeps state of its own: turning it on stores the view that a later off returns
 * to.
 */
#include "flow/CameraStations.h"

#include <cstring>

#include "flow/GameFlow.h"
#include "flow/Tools.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxIcam.h"

namespace gameflow {

std::string iCamActorType;

namespace {

// True from an on that moved the camera until the next off or forget; the saved position and
// rotation count only while it is true.
bool smartCamActive = false;
NiPoint3 savedCameraPosition;
NiMatrix3 savedCameraRotation;

constexpr float kShortest = 1e-6f;

bool qualifies(KxDirector* d, int i, bool skipMarked) {
    KxCameraBase* b = d->GetCameraBase(i);
    return b && (!skipMarked || b->GetNumAttributes() == 0);
}

// The heading of v as a unit vector; a vertical v has none and gives zero instead of a division by
// nearly nothing.
NiPoint3 flat(const NiPoint3& v) {
    NiPoint3 f{v.x, v.y, 0.0f};
    const float l = f.Length();
    return l > kShortest ? f / l : NiPoint3::ZERO;
}

}  // namespace

void selectCamera(int code, float seconds, bool skipMarked) {
    KxDirector* d = KxDirector::instance();
    const int n = d->GetNumCameraBases();
    if (n == 0) return;
    const int current = currentCameraBase;
    int chosen = -1;
    if (code >= 0) {
        // An index past the end is clamped, so 9 of 5 stations gives 4. skipMarked is ignored
        // here, which lets smartCamToggle pick a station by its attribute.
        chosen = code >= n ? n - 1 : code;
    } else if (code < kCameraNext) {
        chosen = 0;
    } else if (code == kCameraNext) {
        // Wraps round without trying the current station: from 2 of 5 the order is 3, 4, 0, 1.
        for (int i = current + 1; i < n && chosen < 0; ++i)
            if (qualifies(d, i, skipMarked)) chosen = i;
        for (int i = 0; i < current && chosen < 0; ++i)
            if (qualifies(d, i, skipMarked)) chosen = i;
    } else if (code == kCameraPrevious) {
        for (int i = current - 1; i >= 0 && chosen < 0; --i)
            if (qualifies(d, i, skipMarked)) chosen = i;
        for (int i = n - 1; i > current && chosen < 0; --i)
            if (qualifies(d, i, skipMarked)) chosen = i;
    } else if (code == kCameraFirst) {
        // Station 0 stands in when skipMarked rules out every station.
        chosen = 0;
        for (int i = 0; i < n; ++i)
            if (qualifies(d, i, skipMarked)) {
                chosen = i;
                break;
            }
    } else {
        // The call has already moved currentCameraBase; when nothing qualified, the current
        // station is selected again.
        NearestCameraBase(code == kCameraClockwise, skipMarked);
        chosen = currentCameraBase;
    }
    // Nothing else qualified: the camera stays.
    if (chosen < 0) return;
    currentCameraBase = chosen;
    d->SelectCameraBase(chosen, seconds);
}

void NearestCameraBase(bool clockwise, bool skipMarked) {
    KxDirector* d = KxDirector::instance();
    const NiPoint3 look = d->cameraRotation.GetCol(0);
    const NiPoint3 h = flat(look);
    const NiPoint3 c = d->cameraPosition;
    float best = -1000.0f;
    int chosen = -1;
    for (int i = 0; i < d->GetNumCameraBases(); ++i) {
        if (!qualifies(d, i, skipMarked)) continue;
        KxCameraBase* b = d->GetCameraBase(i);
        const NiPoint3 f = b->rotation.GetCol(1);
        // The station the camera stands at is no step.
        if ((c - b->position).Length() < 0.1f && look.Dot(f) > 0.99f) continue;
        const NiPoint3 g = flat(f);
        // The cosine of the turn, from 1 straight ahead to -1 behind; z, the cross product, gives
        // its side, positive being counterclockwise from above.
        float s = h.Dot(g);
        const float z = h.x * g.y - h.y * g.x;
        const bool wanted = clockwise ? z < 0.0f : z >= 0.0f;
        // Puts the unwanted side behind the wanted one without excluding it: 170 degrees the right
        // way scores -0.98, 10 degrees the wrong way 0.98 - 2 = -1.02.
        if (!wanted) s -= 2.0f;
        if (s > best) {
            best = s;
            chosen = i;
        }
    }
    if (chosen >= 0) currentCameraBase = chosen;
}

int findNearestCameraBase(bool skipMarked) {
    KxDirector* d = KxDirector::instance();
    float best = 100000.0f;
    int chosen = 0;
    for (int i = 0; i < d->GetNumCameraBases(); ++i) {
        if (!qualifies(d, i, skipMarked)) continue;
        const float dist = (d->cameraPosition - d->GetCameraBase(i)->position).Length();
        if (dist < best) {
            best = dist;
            chosen = i;
        }
    }
    return chosen;
}

// Only the attribute's presence counts; its value is read and dropped.
int findCameraBaseByAttribute(const std::string& attribute) {
    KxDirector* d = KxDirector::instance();
    std::string value;
    for (int i = 0; i < d->GetNumCameraBases(); ++i)
        if (d->GetCameraBase(i)->GetAttribute(attribute.c_str(), value)) return i;
    return -1;
}

void attachICamToActor(KxActor* actor) {
    if (!actor) return;
    KxIcam::AssignTranslateMan(actor, NiPoint3{0.0f, 160.0f, 40.0f}, NiPoint3{0.0f, -1.0f, -0.1f}, 0.0f);
    iCamActorType = actor->GetTypeName();
}

void smartCamToggle(bool on, bool forget) {
    KxDirector* d = KxDirector::instance();
    if (forget) {
        smartCamActive = false;
        return;
    }
    // Off without an earlier successful on leaves the camera alone, so callers may send it
    // unconditionally, as actorInfoExit does.
    if (!on) {
        if (smartCamActive) d->SetupAlign(savedCameraPosition, savedCameraRotation, 0.25f);
        smartCamActive = false;
        return;
    }
    KxActor* unit = selectedActor;
    if (!unit || !unit->IsKindOf(KxUnit::m_RTTI)) return;
    if (std::strcmp(unit->GetTypeName(), "R4401") == 0) {
        // The robot guide has a station of his own.
        const int station = findCameraBaseByAttribute("TINKER_CAM");
        if (station < 0) return;
        savedCameraPosition = d->cameraPosition;
        savedCameraRotation = d->cameraRotation;
        selectCamera(station, 0.5f, true);
        smartCamActive = true;
        return;
    }
    // Close enough to fill the view with the unit, never through it.
    const NiBound bound = unit->GetWorldBound();
    NiPoint3 e = bound.center - d->cameraPosition;
    float length = e.Length();
    if (length > kShortest) {
        e = e / length;
    } else {
        e = NiPoint3::ZERO;
        length = 0.0f;
    }
    const float r = bound.radius;
    // Three radii from the centre if that brings the camera at least 10 nearer; otherwise it backs
    // off 10 when close or moves in 10. With radius 20, length 200 gives 60 and length 65 gives
    // 75; with radius 60, length 180 gives 170.
    const float distance = 3.0f * r <= length - 10.0f ? 3.0f * r : (length < r + 100.0f ? length + 10.0f : length - 10.0f);
    savedCameraPosition = d->cameraPosition;
    savedCameraRotation = d->cameraRotation;
    d->SetupAlign(bound.center - e * distance, NiMatrix3::GetRotationToVector(e, NiPoint3::UNIT_Z) * d->StartRotation,
                  0.25f);
    smartCamActive = true;
}

void showCameraInfo() {
    std::string text = "[font Eurostile Bold][size 0.033][color 1.0 1.0 0.7][spacing 0 0.008 -0.005]";
    const KxCameraBase* base = KxDirector::instance()->GetCameraBase(currentCameraBase);
    if (!base) {
        text += "No cameras\n";
    } else {
        text += "Camera " + std::to_string(currentCameraBase) + ":  ";
        // The first attribute shares the line with the camera's number, the others follow on their
        // own lines.
        for (const auto& [name, value] : base->attributes) text += "  " + name + ";" + value + "\n";
        text += "\n";
    }
    if (messageWindow) messageWindow->show(0.8f, text.c_str());
}

}  // namespace gameflow
