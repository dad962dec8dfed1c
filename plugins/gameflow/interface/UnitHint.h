#pragma once
// The unit hint: shows the player where the selected unit belongs. The solved layout holds
// one record per unit; the hint matches every unit of the selected one's type to the records
// of that type at the least total squared distance, tests whether the unit would fit at its
// record's place now, and then either explains in the info window what is in the way, or
// fades the unit out, puts it at its solution pose (with the solution's attributes), moves
// the camera to a station that sees it when the current view cannot, and fades it in again.
// The same class gives the ghost look (half-transparent grey) the training marks actors with.
#include <string>

#include "ni/NiMatrix3.h"
#include "ni/NiPoint3.h"
#include "ni/NiProperty.h"
#include "ni/NiRefObject.h"

class KxActor;
struct PuzActorRecord;

class UnitHint {
public:
    // Records and units of one type the match handles at most.
    static constexpr int kMaxCandidates = 64;

    UnitHint();

    // Starts a hint for the selected actor.
    void show();
    // One poll step; true when nothing is left to do.
    bool update();
    // True when the hint ended in a message (a key or button then ends it).
    bool isDone() const { return showedMessage; }
    // Ends the hint; true when a unit was moved to its place (a hint counted).
    bool finish();

    // The ghost look on an actor's node, and off again.
    void applyGhostLook(KxActor* actor);
    void removeGhostLook(KxActor* actor);
    void setGhostAlpha(float alpha);

    // The solved layout's record that belongs to unit; null when none can be told.
    const PuzActorRecord* matchSolutionRecord(KxActor* unit);

    int candidateCount = 0;
    const PuzActorRecord* candidateRecords[kMaxCandidates] = {};
    KxActor* candidateUnits[kMaxCandidates] = {};
    float distanceTable[kMaxCandidates][kMaxCandidates] = {};
    int secondMatch[kMaxCandidates] = {};
    int firstMatch[kMaxCandidates] = {};
    bool showedMessage = false;
    bool hintFadingIn = false;
    bool hintFadingOut = false;
    bool waitingForCamera = false;
    float phaseStart = 0.0f;
    int chosenStation = -1;
    NiPoint3 targetPosition;
    NiMatrix3 targetRotation;
    std::string solutionAttributes;
    NiPointer<NiAlphaProperty> ghostAlpha;
    NiPointer<NiTextureModeProperty> ghostTextureMode;
    NiPointer<NiMaterialProperty> ghostMaterial;
    // The unit was ghosted and moved: only such a hint costs one of the space's hints.
    bool movedUnit = false;

private:
    bool fitProblem(KxActor* unit, KxActor*& blocker) const;
    void placeAtSolution(KxActor* unit);
};

namespace gameflow {
// Applies a puzzle attribute string ("T;name;value;" entries, T one of I, F, S) to actor,
// each attribute with notification; the connection roles are never set.
void applyAttributeString(const std::string& text, KxActor* actor);
// How well a camera at position with rotation sees target on unit: the distance, or the
// largest float when the target is off its screen or another actor stands in front of it.
float viewScore(KxActor* unit, const NiPoint3& target, const NiPoint3& position, const NiMatrix3& rotation);
}  // namespace gameflow
