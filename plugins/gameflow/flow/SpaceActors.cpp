// The chores around the actors of the current space.
#include "flow/GameFlow.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"

namespace gameflow {

void removeActor(const NiPointer<KxActor>& actor, KxSpace* space, bool returnToManager) {
    if (!actor || !space) return;
    if (selectedActor == actor) selectedActor = nullptr;
    // Sounds and extra data are dropped while the actor is still in the space, so one handed to
    // the actor manager afterwards carries neither into its next use.
    Sound_DetachAll(actor);
    actor->RemoveAllExtraData();
    space->DelActor(actor);
    if (returnToManager) KxActorManager::InsertActor(actor);
}

void loadSolutionStep(KxActor*) {}

}  // namespace gameflow
