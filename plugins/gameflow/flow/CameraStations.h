#pragma once
// The camera stations of the current space: stepping through them, the one the camera
// stands nearest, the one with an attribute, and the interactive camera on an actor.
// Every call is a no-op on a space without stations.
#include <string>

class KxActor;

namespace gameflow {

// The cycling and turning codes of selectCamera; an index 0 or more picks that station.
inline constexpr int kCameraNext = -5;
inline constexpr int kCameraCounterClockwise = -4;
inline constexpr int kCameraPrevious = -3;
inline constexpr int kCameraClockwise = -2;
inline constexpr int kCameraFirst = -1;

// The type code of the actor the interactive camera was last given to.
extern std::string iCamActorType;

// Picks a station by index or code and moves the camera there over seconds (0 jumps);
// with skipMarked the codes pass over stations that carry attributes.
void selectCamera(int indexOrCode, float seconds, bool skipMarked);
// currentCameraBase := the station facing closest to the camera on the wanted turning side;
// unchanged when none qualifies.
void NearestCameraBase(bool clockwise, bool skipMarked);
// The station nearest the camera's position; 0 when there are none.
int findNearestCameraBase(bool skipMarked);
// The first station with the attribute; -1 when none has it.
int findCameraBaseByAttribute(const std::string& attribute);
// The interactive camera rides behind the actor; null is ignored.
void attachICamToActor(KxActor* actor);
// On swings the camera onto the selected unit (the robot guide onto his own station) and
// keeps the camera it took the view from; off gives the view back to that camera; forget
// only drops it.
void smartCamToggle(bool on, bool forget);
// The current station's number and attributes in the message window.
void showCameraInfo();

}  // namespace gameflow
