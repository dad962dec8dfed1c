/*
 * Shows the selected unit at its place in the solution. show finds the unit's record with
 * matchSolutionRecord and tries the unit there; it then either puts up a message or starts a
 * sequence that update drives: fade out, move by placeAtSolution, wait for the camera, fade in.
 * The phase flags, phaseStart and one set of ghost properties carry the state between calls. The
 * order is show, then update until it returns true, then finish; a message has no end of its own,
 * so update keeps returning false while it is up.
 */
#include "interface/UnitHint.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "flow/SpaceLoading.h"
#include "flow/Tools.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "interface/SolutionMatch.h"
#include "interface/UnitMenu.h"
#include "ni/NiPick.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"

using namespace gameflow;

namespace {

// A fade of the ghost, seconds.
constexpr float kFadeTime = 1.0f;
// The camera's move to a station that sees the unit, seconds.
constexpr float kStationMove = 2.0f;
// A station must stand this far above the place to be considered.
constexpr float kStationAbove = 50.0f;
// What an actor in front of the place may be short of it without hiding it.
constexpr float kHidingMargin = 50.0f;
// No station scores worse than this and is still taken.
constexpr float kStationScoreLimit = 100000.0f;
// The fit test's box of the unit is this much smaller on every side.
constexpr float kFitShrink = 0.5f;
// A support lies at most this far below the unit's origin.
constexpr float kSupportReach = 0.1f;
// The second downward ray of placeAtSolution starts this far along x; it is cast only when the
// first one hits nothing at all.
constexpr float kSupportRetryStep = 0.1f;
// An attribute string is read only this far.
constexpr std::size_t kAttributeBuffer = 256;
// Kind, name and value in the form applyAttributeString reads. It is searched for as plain text,
// so the value has to be 1 and the closing ";" has to be there.
const char* const kLockedEntry = "I;Locked;1;";

float now() { return KxDirector::instance()->clock; }

// Hits on debug marks and "nonsolid" scenery count as nothing.
bool skippedName(const NiAVObject* o) {
    return std::strncmp(o->GetName(), "*DEBUG*", 7) == 0 || strncasecmp(o->GetName(), "nonsolid", 8) == 0;
}
// The actor a hit belongs to; null for a hit under a skipped name or outside every actor.
KxActor* hitOwner(NiAVObject* object) {
    // The name is tested before the cast, so an actor that itself has a skipped name owns no hit
    // either.
    for (NiAVObject* n = object; n; n = n->GetParent()) {
        if (skippedName(n)) return nullptr;
        if (KxActor* a = NiDynamicCast<KxActor>(n)) return a;
    }
    return nullptr;
}

// The shared picker, every hit nearest first, for one pick; its settings are put back.
class AllHits {
public:
    // Without a shared picker the object still works, and cast then returns null. The target stays
    // on currentSpace afterwards; UnitDrag::pickDropSurface sets its own before it picks.
    AllHits() : pick_(mousePick) {
        if (!pick_) return;
        saved_ = pick_->pickType;
        pick_->pickType = NiPick::FIND_ALL;
        pick_->SetTarget(currentSpace);
    }
    ~AllHits() {
        if (pick_) pick_->pickType = saved_;
    }
    AllHits(const AllHits&) = delete;
    AllHits& operator=(const AllHits&) = delete;
    const NiPick::Results* cast(const NiPoint3& origin, const NiPoint3& direction) {
        if (!pick_ || !pick_->PickObjects(origin, direction)) return nullptr;
        // The results belong to the picker, so the next cast replaces what this pointer shows.
        return &pick_->GetResults();
    }

private:
    NiPick* pick_;
    NiPick::PickType saved_ = NiPick::FIND_ALL;
};

// An oriented box in the world: its centre, its axes (the world rotation's columns) and its
// half extents along them.
struct WorldBox {
    NiPoint3 centre;
    NiPoint3 axis[3];
    float half[3];

    // Projects the offset from the centre onto each axis and compares it with the half extent; a
    // point exactly on a face counts as inside.
    bool contains(const NiPoint3& p) const {
        const NiPoint3 d = p - centre;
        for (int i = 0; i < 3; ++i)
            if (std::fabs(d.Dot(axis[i])) > half[i]) return false;
        return true;
    }
    // Bits 0, 1 and 2 of i choose the side along axes 0, 1 and 2: corner 5 (binary 101) lies on
    // the plus side of axes 0 and 2 and on the minus side of axis 1. i runs from 0 to 7.
    NiPoint3 corner(int i) const {
        NiPoint3 c = centre;
        for (int a = 0; a < 3; ++a) c = c + axis[a] * ((i >> a) & 1 ? half[a] : -half[a]);
        return c;
    }
};
// The bounds are in the actor's own space, so the centre is rotated and moved into the world.
// Bounds (0, 0, 0) to (100, 50, 20) with a shrink of 0.5 give half extents 49.5, 24.5 and 9.5; the
// floor of 0 keeps a very thin unit from getting a negative extent. False, with box untouched, for
// an actor without snapshot data.
bool boxOf(const KxActor* actor, float shrink, WorldBox& box) {
    const ActorSnapshotData* snapshot = snapshotOf(actor);
    if (!snapshot) return false;
    const NiPoint3& lo = snapshot->stats.boundMin;
    const NiPoint3& hi = snapshot->stats.boundMax;
    const NiMatrix3& r = actor->GetWorldRotate();
    box.centre = r * ((lo + hi) * 0.5f) + actor->GetWorldTranslate();
    const NiPoint3 extent = hi - lo;
    const float e[3] = {extent.x, extent.y, extent.z};
    for (int i = 0; i < 3; ++i) {
        box.axis[i] = r.GetCol(i);
        box.half[i] = std::max(e[i] * 0.5f - shrink, 0.0f);
    }
    return true;
}

// Follows the chain of carriers to any depth; an actor does not hang on itself.
bool hangsOn(const KxActor* actor, const KxActor* carrier) {
    for (const KxActor* a = actor->attachedTo; a; a = a->attachedTo)
        if (a == carrier) return true;
    return false;
}

// The type of an actor's first locked sub-actor; of a record's first locked sub-record.
std::string lockedPart(const KxActor* actor) {
    int it = 0;
    while (KxActor* sub = actor->GetNextSubActor(it))
        if (sub->HasAttribute("Locked")) return sub->GetTypeName();
    return "";
}
// Relies on sub-records following their parent with a greater depth. For depths 0, 1, 2, 1, 0 and
// index 0 it looks at records 1 and 3, passes over 2 as too deep and stops at 4.
std::string lockedPart(const std::vector<PuzActorRecord>& records, std::size_t index) {
    const int depth = records[index].depth;
    for (std::size_t j = index + 1; j < records.size() && records[j].depth > depth; ++j)
        if (records[j].depth == depth + 1 && records[j].AttributeString().find(kLockedEntry) != std::string::npos)
            return records[j].typeCode;
    return "";
}

// Looks up the text "<type code> name" and falls back to the bare type code when the lookup gives
// nothing.
std::string unitName(const KxActor* unit) {
    std::string name = Localize::GetText((std::string(unit->GetTypeName()) + " name").c_str());
    return name.empty() ? unit->GetTypeName() : name;
}

// One field of an attribute string from at, ended by ";" (or, when allowed, by the text's
// end); false when there is none. at ends after the field's ";".
bool readField(const std::string& text, std::size_t& at, std::string& field, bool endOfTextEnds) {
    const std::size_t end = text.find(';', at);
    if (end == std::string::npos) {
        if (!endOfTextEnds || at >= text.size()) return false;
        field = text.substr(at);
        at = text.size();
        return true;
    }
    field = text.substr(at, end - at);
    at = end + 1;
    return true;
}
// Used before a kind and a name, so extra ";" there do no harm. It must not be used before a
// value, where a ";" means that the value is empty.
void skipSeparators(const std::string& text, std::size_t& at) {
    while (at < text.size() && text[at] == ';') ++at;
}

}  // namespace

namespace gameflow {

// Reads entries of kind, name and value: "F;Speed;2.5;I;Locked;1" sets a float and then an
// integer, the last value being allowed to end with the text. Of the kind only the first letter
// counts, and an unknown one is passed over. An entry broken off before its value ends the
// reading, but what was set before it stays.
void applyAttributeString(const std::string& full, KxActor* actor) {
    if (full.empty() || !actor) return;
    const std::string text = full.substr(0, kAttributeBuffer - 1);
    std::size_t at = 0;
    while (at < text.size()) {
        std::string kind, name, value;
        skipSeparators(text, at);
        if (!readField(text, at, kind, false)) return;
        skipSeparators(text, at);
        if (!readField(text, at, name, false)) return;
        if (at < text.size() && text[at] == ';') {
            ++at;  // an empty value sets nothing
            continue;
        }
        if (!readField(text, at, value, true)) return;
        if (std::find_if(std::begin(connectionRoleNames), std::end(connectionRoleNames),
                         [&](const char* role) { return name == role; }) != std::end(connectionRoleNames))
            continue;
        switch (kind.empty() ? '\0' : kind[0]) {
        case 'F': {
            char* end = nullptr;
            const float f = std::strtof(value.c_str(), &end);
            // strtof also accepts "inf" and "nan" and returns infinity on overflow, so only a
            // finite result is set. Text after the number is ignored: "2.5x" sets 2.5.
            if (end != value.c_str() && std::isfinite(f)) actor->SetAttribute(name.c_str(), f, true);
            break;
        }
        case 'I': {
            long i = 0;
            const char* first = value.c_str();
            // from_chars takes no leading "+", unlike strtol, so it is stepped over. A number too
            // large for long gives an error and leaves the attribute as it was.
            if (*first == '+') ++first;
            const auto [end, ec] = std::from_chars(first, value.c_str() + value.size(), i);
            if (ec == std::errc() && end != first) actor->SetAttribute(name.c_str(), i, true);
            break;
        }
        case 'S': actor->SetAttribute(name.c_str(), value.c_str(), true); break;
        default: break;
        }
    }
}

// Lower is better: the score is the distance from the camera to the place, or FLT_MAX when the
// place does not project to the screen or an actor hides it.
float viewScore(KxActor* unit, const NiPoint3& target, const NiPoint3& position, const NiMatrix3& rotation) {
    const NiPoint3 toTarget = target - position;
    const float length = toTarget.Length();
    float x = 0.0f, y = 0.0f;
    if (!KxDirector::instance()->WorldPtToScreenPt(position, rotation, target, x, y)) return FLT_MAX;
    // Has to come before the pick, which divides by the length.
    if (length <= 0.0f) return length;
    AllHits picker;
    if (const NiPick::Results* hits = picker.cast(position, toTarget / length)) {
        for (unsigned i = 0; i < hits->GetSize(); ++i) {
            const NiPick::Record* h = hits->GetAt(i);
            KxActor* owner = h->object ? hitOwner(h->object) : nullptr;
            // For a place 800 away an actor hit at 700 hides it, but one at 760 does not, as the
            // limit is 750. The unit itself does not count, nor does a hit that belongs to no
            // actor.
            if (owner && owner != unit && h->distance <= length - kHidingMargin) return FLT_MAX;
        }
    }
    return length;
}

}  // namespace gameflow

// ---------------------------------------------------------------- the hint

UnitHint::UnitHint()
    : ghostAlpha(new (std::nothrow) NiAlphaProperty()),
      ghostTextureMode(new (std::nothrow) NiTextureModeProperty()),
      ghostMaterial(new (std::nothrow) NiMaterialProperty()) {
    // The allocations may return null instead of throwing, so this and the methods that use the
    // ghost properties check each pointer.
    if (ghostAlpha) {
        ghostAlpha->blending = true;
        ghostAlpha->srcFactor = 6;
        ghostAlpha->dstFactor = 7;
    }
    if (ghostMaterial) {
        ghostMaterial->ambient = NiColor(0.5f, 0.5f, 0.5f);
        ghostMaterial->diffuse = NiColor(1.0f, 1.0f, 1.0f);
        ghostMaterial->emissive = NiColor(0.5f, 0.5f, 0.5f);
        ghostMaterial->alpha = 0.0f;
        ghostMaterial->MarkChanged();
    }
    if (ghostTextureMode) {
        ghostTextureMode->modes[0] = 3;
        ghostTextureMode->modes[1] = 1;
        ghostTextureMode->modes[2] = 3;
    }
}

void UnitHint::applyGhostLook(KxActor* actor) {
    if (!actor) return;
    NiProperty* const look[] = {ghostAlpha, ghostMaterial, ghostTextureMode};
    for (NiProperty* p : look) {
        if (!p) continue;
        // The old property of the same type goes first, so that the actor does not hold two of one
        // type.
        actor->RemoveProperty(p->Type());
        actor->AttachProperty(p);
    }
}

// Removes by type, whoever attached the property, which is why finish calls it only after show has
// applied the look.
void UnitHint::removeGhostLook(KxActor* actor) {
    if (!actor) return;
    actor->RemoveProperty(NiAlphaProperty::ms_iType);
    actor->RemoveProperty(NiMaterialProperty::ms_iType);
    actor->RemoveProperty(NiTextureModeProperty::ms_iType);
}

void UnitHint::setGhostAlpha(float alpha) {
    if (!ghostMaterial) return;
    ghostMaterial->alpha = alpha;
    ghostMaterial->MarkChanged();
}

void UnitHint::show() {
    hintFadingIn = hintFadingOut = waitingForCamera = showedMessage = false;
    movedUnit = false;
    phaseStart = 0.0f;
    chosenStation = -1;
    KxActor* unit = selectedActor;
    const PuzActorRecord* record = unit ? matchSolutionRecord(unit) : nullptr;
    if (!record) return;
    // The record's values are copied because the unit is moved only after the fade, in a later
    // update.
    targetPosition = record->position;
    targetRotation = KxAxisAngleRotation(record->axis, record->angle);
    solutionAttributes = record->AttributeString();

    // The trial: the unit at its place for the fit test, then back where it was.
    const NiPoint3 savedTranslation = unit->GetTranslate();
    const NiMatrix3 savedRotation = unit->GetRotate();
    KxActor* carrier = unit->attachedTo;
    NiNode* carrierNode = unit->GetParent();
    // The solution place is given in the space, not relative to a carrier, so the unit has to come
    // off before it is set. Update then brings the world transform up to date, which the fit test
    // reads.
    if (carrier) carrier->DetachActor(unit);
    unit->SetTranslate(targetPosition);
    unit->SetRotate(targetRotation);
    unit->Update();
    KxActor* blocker = nullptr;
    const bool problem = fitProblem(unit, blocker);
    unit->SetTranslate(savedTranslation);
    unit->SetRotate(savedRotation);
    unit->Update();
    // The saved values were read under the carrier and are already set again, so this attachment
    // passes false where placeAtSolution passes true.
    if (carrier) {
        carrier->AttachActor(unit, carrierNode, false);
        unit->Update();
    }

    if (problem) {
        hidePanelButtons();
        const std::string body = KxUIManager::GetTextStyle("InfoBody");
        std::string text;
        // A problem without a blocker gets the support message, since there is no unit to name.
        if (blocker)
            text = body + Localize::GetText("Hint collision prefix") + " " + KxUIManager::GetTextStyle("InfoTitle") +
                   unitName(blocker) + " " + body + Localize::GetText("Hint collision suffix");
        else
            text = body + Localize::GetText("Hint support message");
        if (controlPanel) controlPanel->showInfoText(text);
        showedMessage = true;
        return;
    }

    applyGhostLook(unit);
    movedUnit = true;
    hintFadingOut = true;
    phaseStart = now();
    KxDirector* d = KxDirector::instance();
    // When the present camera already sees the place, chosenStation stays -1 and update moves no
    // camera.
    if (viewScore(unit, targetPosition, d->cameraPosition, d->cameraRotation) < FLT_MAX) return;
    float best = kStationScoreLimit;
    for (int i = 0; i < d->GetNumCameraBases(); ++i) {
        const KxCameraBase* station = d->GetCameraBase(i);
        if (station->GetNumAttributes() >= 1) continue;
        currentCameraBase = i;
        // A place at height 100 needs a station at height 150 or more.
        if (station->position.z - kStationAbove < targetPosition.z) continue;
        const float score = viewScore(unit, targetPosition, station->position, station->rotation * d->StartRotation);
        // A hidden place scores FLT_MAX and so cannot beat the starting limit; of two equal
        // stations the earlier one stays.
        if (score < best) {
            best = score;
            chosenStation = i;
        }
    }
}

bool UnitHint::update() {
    if (showedMessage) return false;
    const float t = now() - phaseStart;
    if (hintFadingOut) {
        if (t < kFadeTime) {
            // The time serves directly as the alpha, 0.75 after a quarter of a second. This fits
            // only a kFadeTime of 1; another length needs t divided by it.
            setGhostAlpha(1.0f - t);
            return false;
        }
        setGhostAlpha(0.0f);
        // The move happens at alpha 0, so the jump from the old place to the new one is not seen.
        if (selectedActor) placeAtSolution(selectedActor);
        if (chosenStation != -1) selectCamera(chosenStation, kStationMove, true);
        hintFadingOut = false;
        waitingForCamera = true;
        return false;
    }
    if (waitingForCamera) {
        const bool* arrived = KxDirector::instance()->dragFlags;
        if (arrived[0] && arrived[1] && arrived[2]) {
            waitingForCamera = false;
            hintFadingIn = true;
            // Restarts the clock, so that the fade-in begins at 0 however long the camera took.
            phaseStart = now();
        }
        return false;
    }
    if (hintFadingIn) {
        if (t < kFadeTime)
            setGhostAlpha(t);
        else
            hintFadingIn = false;
        return false;
    }
    // Reached after the fade-in, and at once when show found no record, as no phase flag is set
    // then.
    return true;
}

// True only when show gave the unit the ghost look; after a message or without a matching record
// it is false.
bool UnitHint::finish() {
    if (showedMessage) {
        if (controlPanel) controlPanel->hideInfoText();
        showPanelButtons();
        if (selectionManager) selectionManager->clear();
        return false;
    }
    // Only a unit that was ghosted loses the look: another keeps its own properties.
    if (!movedUnit) return false;
    removeGhostLook(selectedActor);
    movedUnit = false;
    return true;
}

// ---------------------------------------------------------------- the fit test

bool UnitHint::fitProblem(KxActor* unit, KxActor*& blocker) const {
    // Two tests: the selection's own overlap test, then whether the unit lies wholly inside
    // another actor's box. True with a null blocker means that the first test failed without
    // naming an actor.
    blocker = nullptr;
    if (selectionManager && !selectionManager->isPlacementFree(&blocker)) return true;
    blocker = nullptr;
    WorldBox own;
    if (!currentSpace || !boxOf(unit, kFitShrink, own)) return false;
    int it = 0;
    while (KxActor* other = currentSpace->GetNextActor(&KxUnit::m_RTTI, it)) {
        // Actors that hang on the unit move with it and cannot be in its way. Of the rest, only
        // those whose type code begins with "W" are looked at.
        if (other == unit || other->IsKindOf(KxEnv::m_RTTI) || other->GetTypeName()[0] != 'W' || hangsOn(other, unit))
            continue;
        WorldBox box;
        if (!boxOf(other, 0.0f, box)) continue;
        bool inside = true;
        // A box is convex, so with all eight corners inside, the whole unit is inside. The shrink
        // lets a unit of exactly the same size and pose count: a half extent of 49.5 fits within
        // 50.
        for (int c = 0; c < 8 && inside; ++c) inside = box.contains(own.corner(c));
        if (inside) {
            blocker = other;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the placement

void UnitHint::placeAtSolution(KxActor* unit) {
    if (unit->attachedTo) unit->attachedTo->DetachActor(unit);
    unit->SetTranslate(targetPosition);
    unit->SetRotate(targetRotation);
    unit->Update();

    // What the unit rests on at its place takes it.
    {
        AllHits picker;
        const NiPoint3 down(0.0f, 0.0f, -1.0f);
        const NiPick::Results* hits = picker.cast(unit->GetWorldTranslate(), down);
        if (!hits || hits->IsEmpty())
            hits = picker.cast(unit->GetWorldTranslate() + NiPoint3(kSupportRetryStep, 0.0f, 0.0f), down);
        KxActor* carrier = nullptr;
        NiNode* node = nullptr;
        for (unsigned i = 0; hits && i < hits->GetSize() && !carrier; ++i) {
            const NiPick::Record* h = hits->GetAt(i);
            // Hits further down than the reach are something the unit stands above, not on. When
            // no hit qualifies, the unit stays unattached.
            if (!h->object || h->distance > kSupportReach) continue;
            KxActor* owner = hitOwner(h->object);
            if (!owner || owner == unit || !owner->IsKindOf(KxUnit::m_RTTI)) continue;
            carrier = owner;
            node = NiDynamicCast<NiNode>(h->object);
            if (!node) node = h->object->GetParent();
        }
        if (carrier) carrier->AttachActor(unit, node, true);
    }

    // The attributes are set before the events go out, so whoever handles them finds the
    // solution's values. 63 is the number UnitDrag sends when a unit is put down.
    applyAttributeString(solutionAttributes, unit);
    sendEventToSubActors(unit, 47);
    sendEventToSubActors(unit, 63);
    sendEventToSubActors(unit, 48);
    // UnitDrag::end clears this mark when a drag leaves the unit with another translation.
    if (ActorSnapshotData* snapshot = snapshotOf(unit)) snapshot->atSolutionPose = true;
}

// ---------------------------------------------------------------- the match

const PuzActorRecord* UnitHint::matchSolutionRecord(KxActor* unit) {
    // Set to 0 first, so a search that gives up leaves no candidates behind. The record returned
    // points into solvedPuzInfo.actors and holds only while that list is unchanged.
    candidateCount = 0;
    if (!unit || !currentSpace) return nullptr;
    const std::string type = unit->GetTypeName();
    const std::string locked = lockedPart(unit);
    const std::vector<PuzActorRecord>& records = solvedPuzInfo.actors;

    int recordCount = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Units of one type with different locked parts are not interchangeable, so both have to
        // agree, here and for the units below.
        if (records[i].typeCode != type || lockedPart(records, i) != locked) continue;
        // The table is full and one more has turned up: the search gives up instead of matching an
        // incomplete set.
        if (recordCount == kMaxCandidates) return nullptr;
        candidateRecords[recordCount++] = &records[i];
    }
    int unitCount = 0, self = -1;
    int it = 0;
    while (KxActor* other = currentSpace->GetNextActor(&KxUnit::m_RTTI, it)) {
        if (type != other->GetTypeName() || lockedPart(other) != locked) continue;
        if (unitCount == kMaxCandidates) return nullptr;
        if (other == unit) self = unitCount;
        candidateUnits[unitCount++] = other;
    }
    // Records and units are paired one to one, so their numbers have to agree, and the unit itself
    // has to be among those found in the space.
    if (recordCount != unitCount || self < 0) return nullptr;
    candidateCount = recordCount;
    for (int r = 0; r < candidateCount; ++r)
        for (int k = 0; k < candidateCount; ++k)
            distanceTable[r][k] = (candidateRecords[r]->position - candidateUnits[k]->GetWorldTranslate()).SqrLength();

    // Rows are records and columns are units. The row width passed is kMaxCandidates, not the
    // count, because the table keeps its full width however few entries are filled.
    const SolutionMatch match = matchSolution(candidateCount, &distanceTable[0][0], kMaxCandidates);
    std::fill(std::begin(firstMatch), std::end(firstMatch), -1);
    std::fill(std::begin(secondMatch), std::end(secondMatch), -1);
    std::copy(match.firstMatch.begin(), match.firstMatch.end(), firstMatch);
    std::copy(match.secondMatch.begin(), match.secondMatch.end(), secondMatch);
    // The entries are unit indices: with self 1 and firstMatch 0, 2, 1 the unit belongs to record
    // 2. The second matching is asked only when no record of the first one names the unit.
    for (int r = 0; r < candidateCount; ++r)
        if (firstMatch[r] == self) return candidateRecords[r];
    for (int r = 0; r < candidateCount; ++r)
        if (secondMatch[r] == self) return candidateRecords[r];
    return nullptr;
}
