/*
 * Empties the current space and refills it from a level in small steps, so that a loading screen
 * can stand between polls. ReadSpacePuzInfo must succeed first: it fills spacePuzInfo and arms
 * spaceLoadStep, which LoadSpace moves along call by call until it answers true, and LoadSpaceMisc
 * then opens the space for play. The solution playback shares the same unloading, the
 * reusableActors list and prepareActor, but keeps its own progress in stagedLoadState. The
 * remaining functions take actors out, find the portal door, step through the units and drop the
 * shared state.
 */
#include "flow/SpaceLoading.h"
#include "flow/SharedOps.h"

#include <cstring>
#include <new>

#include "crt/KxRand.h"
#include "flow/GameFlow.h"
#include "flow/Progress.h"
#include "flow/RunSnapshot.h"
#include "flow/Tools.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "rootcore/KxMessage.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxUtil.h"
#include "stagecore/Localize.h"

namespace gameflow {

NI_IMPLEMENT_RTTI(ActorSnapshotData, NiExtraData)

PuzInfo spacePuzInfo;
// Empty actors here mean that there is no solution to play; loadSolutionStep tests exactly that.
PuzInfo solvedPuzInfo;
int spaceLoadStep = 0;
std::deque<NiPointer<KxActor>> reusableActors;
PortalRecord portalRecord;

namespace {

constexpr EventEnum kSpaceLoaded = 94;
constexpr EventEnum kGoStop = 50000;
constexpr const char* kCrewPrefix = "R441";
constexpr const char* kPortalPrefix = "Portal";
// "Portal", one separator, then the target space.
constexpr std::size_t kPortalTargetAt = 7;
constexpr float kMessageWidth = 0.8f;

// The platform tells what was wrong with a level file, with its line; the game goes on.
void reportLevelError() { KxPlatformFailure("%s", KxSpace::LastError().c_str()); }

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The actors of the space as they stand now, so that a step may change the space.
std::vector<NiPointer<KxActor>> actorsOf(KxSpace* space, const NiRTTI* rtti = nullptr) {
    // The list holds references, so an actor that leaves the space during the caller's loop stays
    // valid until the loop is done.
    std::vector<NiPointer<KxActor>> out;
    int it = 0;
    while (KxActor* a = space->GetNextActor(rtti, it)) out.emplace_back(a);
    return out;
}

void releaseReusable() {
    // The manager lets go of each actor first; clearing the list then drops the reference held
    // here.
    for (const NiPointer<KxActor>& a : reusableActors) KxActorManager::DelActor(a);
    reusableActors.clear();
}

// A missing solved layout is no fault (the space then has no playback and no hints); a
// broken one is reported, and either way nothing of it is kept.
void readSolvedLayout() {
    const std::string name = currentSpaceName + "_SOLVED";
    // Read into a local, so a layout that fails halfway never replaces the shared one.
    PuzInfo solved;
    if (KxSpace::ReadPuzInfo(name.c_str(), solved) == 0) {
        solvedPuzInfo = std::move(solved);
        return;
    }
    KxSpace::ClearPuzInfo(solvedPuzInfo);
    const std::string path = KxSpace::LevelDirectory() + "/" + name + ".lvl";
    // A modification time of 0 stands for no file, which stays silent; a file that exists but did
    // not read is reported.
    if (GetModTime(path.c_str()) != 0) reportLevelError();
}

// The last step: the held actors end, the crew list is made again and every actor is shown,
// prepared and told its attributes.
void finishLoad(KxSpace* space) {
    releaseReusable();
    crewTypeList.clear();
    setCrewButtons(false);
    for (const NiPointer<KxActor>& a : actorsOf(space)) {
        // Nothing filters duplicates: two actors of one crew type give two entries.
        if (startsWith(a->GetTypeName(), kCrewPrefix)) crewTypeList.emplace_back(a->GetTypeName());
        a->SetAppCulled(false);
        prepareActor(a, space);
        a->SendAttributeEvents();
    }
}

}  // namespace

// The lookup goes by this class's own RTTI, which is what makes the static_cast valid; a null
// result passes through the cast unchanged.
ActorSnapshotData* snapshotOf(const KxActor* actor) {
    return actor ? static_cast<ActorSnapshotData*>(actor->GetExtraData(ActorSnapshotData::m_RTTI)) : nullptr;
}

// The whole code must match, unlike the prefix tests elsewhere. UnloadSpaceActors relies on this
// to let connections end instead of keeping them for reuse.
bool isConnectionActor(const KxActor* actor) {
    if (!actor) return false;
    const char* t = actor->GetTypeName();
    return std::strcmp(t, "CN6901") == 0 || std::strcmp(t, "CN6902") == 0 || std::strcmp(t, "CN6903") == 0;
}

// ---------------------------------------------------------------- the staged load

bool ReadSpacePuzInfo(const std::string& spaceName) {
    // Disarmed before the read, so a failure leaves LoadSpace with nothing to do and the present
    // actors stay in place.
    spaceLoadStep = kNothingToLoad;
    if (KxSpace::ReadPuzInfo(spaceName.c_str(), spacePuzInfo) != 0) {
        reportLevelError();
        KxSpace::ClearPuzInfo(spacePuzInfo);
        return false;
    }
    // The previous space's solution must not survive into this one; LoadSpace reads the new one
    // after the last actor record.
    KxSpace::ClearPuzInfo(solvedPuzInfo);
    currentSpaceName = ToUpper(spaceName.c_str());
    spaceLoadStep = kLayoutRead;
    return true;
}

// With three records the calls run: unload (step -1 to 0), records 0, 1 and 2 (step to 3), solved
// layout (step to 4), then the finish, which answers true. That is six calls, the records plus
// three. The step stays at 4, so polling has to stop at the first true or the finish runs again.
bool LoadSpace() {
    KxSpace* space = currentSpace;
    if (spaceLoadStep == kNothingToLoad || !space) return true;
    const int records = static_cast<int>(spacePuzInfo.actors.size());
    if (spaceLoadStep == kLayoutRead) {
        UnloadSpaceActors(true);
        space->holdFlag = true;
        space->elapsedTime = 0.0f;
        space->running = false;
        space->SetAppCulled(true);
        spaceLoadStep = 0;
        return false;
    }
    if (spaceLoadStep < records) {
        // Loaded actors stay culled until finishLoad shows them. A record that fails is reported
        // and skipped; the step still advances, so one bad record cannot stall the load.
        if (KxActor* a = space->LoadPuzActor(spacePuzInfo, spaceLoadStep)) a->SetAppCulled(true);
        else reportLevelError();
        ++spaceLoadStep;
        return false;
    }
    if (spaceLoadStep == records) {
        int episode = 0, number = 0;
        // Only names that parse as a mission code get a solved layout; for others solvedPuzInfo
        // stays as ReadSpacePuzInfo cleared it.
        if (ParseMissionCode(currentSpaceName, episode, number)) readSolvedLayout();
        ++spaceLoadStep;
        return false;
    }
    finishLoad(space);
    return true;
}

// The answer is true on both paths, so it does not tell whether the options went in. When
// LoadPuzMisc returns nonzero, holdFlag stays set and 94 is not sent.
bool LoadSpaceMisc() {
    KxSpace* space = currentSpace;
    if (!space || space->LoadPuzMisc(spacePuzInfo) != 0) return true;
    startAmbientSound();
    space->SetAppCulled(false);
    space->holdFlag = false;
    space->elapsedTime = 0.0f;
    broadcastEvent(kSpaceLoaded);
    currentCameraBase = 0;
    return true;
}

// The text is chosen in order: the given key, then the space's adventure text when a slot is in
// use, then its name. For "demo07" the name is looked up as "DEMO07 name", and if that is empty
// "DEMO07" itself is shown.
void ShowLoadingScreen(const std::string& spaceName, const std::string& textKey) {
    KxDirector::instance()->setBackgroundColor(NiColor(0.0f, 0.0f, 0.0f));
    if (currentSpace) currentSpace->SetAppCulled(true);
    const std::string prefix = KxUIManager::GetTextStyle("LoadPrefix");
    std::string text;
    if (!textKey.empty()) {
        text = prefix + Localize::GetText(textKey.c_str());
    } else {
        const std::string name = ToUpper(spaceName.c_str());
        const std::string adventure = getCurrentSlot() >= 0 ? Localize::GetText((name + " adventure load").c_str()) : "";
        if (!adventure.empty()) {
            text = prefix + adventure;
        } else {
            std::string nameText = Localize::GetText((name + " name").c_str());
            if (nameText.empty()) nameText = name;
            text = prefix + Localize::GetText("Loading Prefix") + KxUIManager::GetTextStyle("LoadName") + nameText;
        }
    }
    if (messageWindow) messageWindow->show(kMessageWidth, text.c_str());
}

void CloseLoadingScreen() {
    if (controlPanel) controlPanel->closeMenu();
    if (messageWindow) {
        messageWindow->dropText();
        messageWindow->shown = false;
    }
    // Undoes the culling from ShowLoadingScreen, whether or not a load took place in between.
    if (currentSpace) currentSpace->SetAppCulled(false);
}

// ---------------------------------------------------------------- actors in and out

void UnloadSpaceActors(bool keepForReuse) {
    KxIcam::CleanUp();
    stopAmbientSound();
    if (selectionManager) selectionManager->clear();
    KxSpace* space = currentSpace;
    if (!space) return;
    for (;;) {
        // The search restarts from the beginning each round, because the removal changes the list
        // that the cursor walks.
        int it = 0;
        // A counted pointer, since the space may hold the last other reference and the actor is
        // still needed during its removal.
        NiPointer<KxActor> a = space->GetNextActor(&KxActor::m_RTTI, it);
        if (!a) break;
        const int before = space->GetNumActors();
        const bool keep = keepForReuse && !isConnectionActor(a);
        if (keep) reusableActors.push_front(a);
        removeActor(a, space, keep);
        if (space->GetNumActors() >= before) break;  // never the same actor twice
    }
}

// The selection and the lights are undone while the actor is still in the space. When the
// environment actor's lights are detached the default lights come back on, the reverse of the
// switch in prepareActor.
void removeActor(const NiPointer<KxActor>& actor, KxSpace* space, bool returnToManager) {
    if (!actor || !space) return;
    if (selectionManager) {
        if (selectionManager->holds(actor)) selectionManager->deselect(actor);
    } else if (selectedActor == actor) {
        selectedActor = nullptr;
    }
    if (useEnvLights && actor == space->envActor && actor->DetachLights(space)) SwitchDefaultLights(true);
    Sound_DetachAll(actor);
    actor->RemoveAllExtraData();
    space->DelActor(actor);
    if (returnToManager) KxActorManager::InsertActor(actor);
}

// The platform's behaviours are always switched on and its actors need no lock-down pass,
// so a prepared actor differs from a loaded one by its record, its name and the lights.
void prepareActor(KxActor* actor, KxSpace* space) {
    if (!actor) return;
    // The record is made once, so preparing an actor again keeps its stats and saved pose. If
    // memory runs out the actor simply has none, which is why users of snapshotOf test for null.
    if (!snapshotOf(actor)) {
        if (auto* d = new (std::nothrow) ActorSnapshotData()) {
            GetSceneGraphStats(actor, d->stats, false);
            actor->SetExtraData(d);
        }
    }
    if (!*actor->GetName()) actor->SetName(("Actor" + std::to_string(kxcrt::rand())).c_str());
    if (space && actor == space->envActor) {
        // The default lights go off only once the environment's own lights are attached; otherwise
        // the space would be left without either.
        if (useEnvLights && actor->AttachLights(space)) {
            actor->SetLightSwitches(true);
            SwitchDefaultLights(false);
        }
        // The player's backdrop setting holds for every space that loads.
        if (space->backdrop && !backdropEnabled) space->backdrop->SetAppCulled(true);
    }
}

// Unlike removeActor this leaves the actor in the space, with its sounds, lights and record
// untouched, and only marks it.
void DeleteActor(KxActor* actor, KxSpace* space) {
    if (!actor || !space) return;
    if (selectionManager) selectionManager->deselect(actor);
    else if (selectedActor == actor) selectedActor = nullptr;
    space->SetDeleted(actor);
}

// ---------------------------------------------------------------- solution playback

void loadSolutionStep(KxActor* behaviourActor) {
    KxSpace* space = currentSpace;
    if (!space || puzzleRunning || solvedPuzInfo.actors.empty()) return;
    // stagedLoadState goes from 0 to 1 when the old actors are out and from 1 to 2 when the
    // solution stands; at 2 further calls do nothing.
    if (stagedLoadState == 0) {
        stagedLoadState = 1;
        UnloadSpaceActors(true);
        return;
    }
    if (stagedLoadState != 1) return;
    for (int i = 0; i < static_cast<int>(solvedPuzInfo.actors.size()); ++i)
        if (!space->LoadPuzActor(solvedPuzInfo, i)) reportLevelError();
    // Released only after every solved record has been tried, so the old actors stay with the
    // manager while the new ones load.
    releaseReusable();
    for (const NiPointer<KxActor>& a : actorsOf(space)) {
        prepareActor(a, space);
        a->SendAttributeEvents();
        // Set after prepareActor, which makes the record that carries the flag.
        if (ActorSnapshotData* d = snapshotOf(a)) d->atSolutionPose = true;
    }
    startAmbientSound();
    stagedLoadState = 2;
    broadcastEvent(kSpaceLoaded);
    if (autoPlayMode && behaviourActor) sendEvent(behaviourActor, kGoStop);
}

// ---------------------------------------------------------------- the portal and the next unit

bool FindPortalDoor(KxSpace* space) {
    if (!space) return false;
    int it = 0;
    while (KxActor* a = space->GetNextActor(&KxUnit::m_RTTI, it)) {
        std::string tag, select;
        if (!a->GetAttribute("Tagname", tag) || tag != "door") continue;
        // Only the prefix is compared, in exact case, and the separator may be any character:
        // "Portal MM" is nine long, so the target taken from position 7 is "MM".
        if (!a->GetAttribute("UI_Select", select) || !startsWith(select.c_str(), kPortalPrefix)) continue;
        // "Portal" alone, or with its separator only, leads nowhere: an empty target.
        portalRecord.targetSpace = select.size() > kPortalTargetAt ? select.substr(kPortalTargetAt) : "";
        portalRecord.doorPosition = a->GetWorldBound().center;
        portalRecord.doorRotation = a->GetWorldRotate();
        portalRecord.portalExitPending = true;
        return true;
    }
    return false;
}

// The environment comes first and is skipped in the unit walk, so it is not listed twice. With
// three candidates, forward from index 2 gives 0 and backward from 0 gives 2; with no candidate
// selected, forward starts at 0 and backward at 2.
KxActor* NextUnit(bool forward, KxSpace* space) {
    if (!space) return nullptr;
    std::vector<KxActor*> candidates;
    if (space->envActor) candidates.push_back(space->envActor);
    int it = 0;
    while (KxActor* a = space->GetNextActor(&KxUnit::m_RTTI, it))
        if (a != space->envActor) candidates.push_back(a);
    if (candidates.empty()) return nullptr;
    const int count = static_cast<int>(candidates.size());
    int at = -1;
    for (int i = 0; i < count && at < 0; ++i)
        if (candidates[i] == selectedActor) at = i;
    if (forward) return candidates[(at < 0 || at == count - 1) ? 0 : at + 1];
    return candidates[at <= 0 ? count - 1 : at - 1];
}

// Drops the held references now instead of leaving them to the destruction of static objects at
// program exit.
void releaseSpaceLoading() {
    reusableActors.clear();
    KxSpace::ClearPuzInfo(spacePuzInfo);
    KxSpace::ClearPuzInfo(solvedPuzInfo);
    spaceLoadStep = 0;
    stagedLoadState = 0;
    portalRecord = PortalRecord();
}

}  // namespace gameflow
