#pragma once
// Space loading: the game's one space ("MainSpace", currentSpace) is emptied and filled from
// a level behind the loading screen, one actor record per poll; every actor that enters is
// prepared; the solved layout of a mission plays back in two steps; the portal door names
// the space that follows; and the small chores of taking actors out.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ni/NiMatrix3.h"
#include "ni/NiObject.h"
#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"

namespace gameflow {

// What the game flow keeps on every actor of its space: prepareActor hangs it on as the
// actor's extra data, and it goes when the actor leaves the space.
class ActorSnapshotData : public NiExtraData {
    NI_DECLARE_RTTI;
    // Taken once when made: the box the selection tests use, the counts the debug window shows.
    SceneGraphStats stats;
    // The unit stands where the solution puts it.
    bool atSolutionPose = false;
    // The pose of the last SaveUnitPoses: local translation and rotation, and the carrier it
    // hung on. The carrier is kept by its serial, so that one removed meanwhile is found no
    // more; the node is only compared with the carrier's own nodes, never followed.
    NiPoint3 savedTranslation;
    NiMatrix3 savedRotation;
    std::uint64_t carrierActor = 0;
    NiNode* carrierNode = nullptr;
    // An actor above it on its chain of carriers is selected too.
    bool nestedSelected = false;
    NiPointer<NiNode> selectionBox;
    // The activities the editor's skill test added.
    std::vector<NiPointer<KxSkill>> addedActivities;
};
// The actor's record; null for null or an actor without one.
ActorSnapshotData* snapshotOf(const KxActor* actor);

// The space a portal door leads to.
struct PortalRecord {
    std::string targetSpace;
    NiPoint3 doorPosition;  // the centre of the door's world bound
    NiMatrix3 doorRotation;
    // Set when a door was found; cleared by whoever picks the next space.
    bool portalExitPending = false;
    // The camera flies in the start rotation itself rather than turned by the door's.
    bool startRotation = false;
};

// The staged load's step: nothing to load, layout read, then 0..n actor records loaded, n+1
// finished.
inline constexpr int kNothingToLoad = -2;
inline constexpr int kLayoutRead = -1;

extern PuzInfo spacePuzInfo;
extern PuzInfo solvedPuzInfo;
extern int spaceLoadStep;
// Actors a staged load took out of the space, held (with the actor manager) until the new
// layout is in; the latest first.
extern std::deque<NiPointer<KxActor>> reusableActors;
extern PortalRecord portalRecord;

// Reads the level of that name for the next load; false (with the file's message) when it
// cannot be read, and then every LoadSpace answers true without touching the space.
bool ReadSpacePuzInfo(const std::string& spaceName);
// One step of the staged load; true when it has nothing more to do.
bool LoadSpace();
// Finishes a load: options, ambient sound, the space shown and running, 94 to every actor.
bool LoadSpaceMisc();
void ShowLoadingScreen(const std::string& spaceName, const std::string& textKey);
void CloseLoadingScreen();
// Empties the space; with keepForReuse every actor but the connections goes to the actor
// manager (and reusableActors) instead of ending with its last reference.
void UnloadSpaceActors(bool keepForReuse);
// Makes an actor that enters the space ready for play.
void prepareActor(KxActor* actor, KxSpace* space);
// Takes one actor out of the space now; with returnToManager the actor manager keeps it.
void removeActor(const NiPointer<KxActor>& actor, KxSpace* space, bool returnToManager);
// Deselects the actor and marks it deleted; the next poll takes it out.
void DeleteActor(KxActor* actor, KxSpace* space);
// Solution playback, one step per call: the old actors out, then the solved layout in.
void loadSolutionStep(KxActor* behaviourActor);
// The first unit tagged "door" whose "UI_Select" begins with "Portal" fills portalRecord;
// false (the record untouched) without one.
bool FindPortalDoor(KxSpace* space);
// The unit after (or before) the selected one among the environment and the units, wrapping.
KxActor* NextUnit(bool forward, KxSpace* space);
// A connection (belt, electric cord, rope) by its type code.
bool isConnectionActor(const KxActor* actor);
// The teardown: the held actors, the layouts and the portal go.
void releaseSpaceLoading();

}  // namespace gameflow
