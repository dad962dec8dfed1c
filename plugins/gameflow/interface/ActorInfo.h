#pragma once
// The info texts of the selected actor: a title and a description from the localised
// texts in the control panel's info window, spoken by the robot guide when asked. The
// same type is not shown twice in a row until the info is hidden.
#include <string>

class KxActor;

namespace gameflow {
// The type code whose info was shown last; empty at start and after hideActorInfo.
extern std::string lastInfoType;
// The styled text of an actor marked with "UI_Select" (portal doors name the space they lead
// to); empty for an actor without the mark, or null.
std::string ActorInfoText(const KxActor* actor);
// The text of the selected actor built for showing (no styles for the robot guide).
std::string actorInfoFor(const KxActor* actor);
// The info text of the selected actor: hides the panel buttons, shows the text when asked
// and its type was not the last one shown, and has the robot guide speak it when asked.
void showActorInfo(bool show, bool speak);
// Stops the voice, takes the info text away, forgets the last type; the panel buttons return.
void hideActorInfo();
}  // namespace gameflow
