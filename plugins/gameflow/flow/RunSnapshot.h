#pragma once
// The run snapshot and the default lights. Go records every unit's pose with what it hangs
// on; the first poll after Stop puts each back, hangs it where it hung and has it hear its
// attributes again. Three default lights light a space whose level brings none.
#include "ni/NiLight.h"
#include "ni/NiRefObject.h"

class KxSpace;

namespace gameflow {

// "DefaultInf1", "DefaultInf2" (directional, opposite ways) and "DefaultAmbient": children
// of the space, lighting the director's scene root; from the set-up to the teardown.
extern NiPointer<NiLight> defaultLights[3];

// Every unit with a record keeps its local pose and its carrier and node.
void SaveUnitPoses(KxSpace* space);
// Every unit with a record takes its saved pose back and, when it hung on a carrier that is
// still in the space, hangs on the same node again; every unit, and then the environment,
// announces its attributes (25).
void RestoreUnitPoses(KxSpace* space);
void CreateDefaultLights(KxSpace* space);
void SwitchDefaultLights(bool on);
// The teardown: the lights leave the space and go.
void releaseDefaultLights();

}  // namespace gameflow
