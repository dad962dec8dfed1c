#include "flow/RunSnapshot.h"

#include <new>

#include "flow/SpaceLoading.h"
#include "ni/NiNode.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"

namespace gameflow {

NiPointer<NiLight> defaultLights[3];

namespace {

const NiColor kAmbient{0.1f, 0.1f, 0.1f};
const NiColor kDiffuse{1.0f, 1.0f, 1.0f};
const NiColor kSpecular{0.5f, 0.5f, 0.5f};
const NiPoint3 kLightDirection{-0.9f, 1.0f, -1.5f};
constexpr float kShortestDirection = 0.000001f;

// The carrier of a saved pose while it is still in the space; null otherwise.
KxActor* savedCarrier(const ActorSnapshotData& d, const KxSpace* space) {
    if (d.carrierActor == 0) return nullptr;
    KxActor* a = KxActorManager::FindBySerial(d.carrierActor);
    return a && a->space == space && !a->IsRemoved() ? a : nullptr;
}

// The node among the carrier's own whose address is the saved one; the saved pointer is
// compared, never followed.
NiNode* nodeOf(NiNode* root, const NiNode* wanted) {
    if (!root || !wanted) return nullptr;
    if (root == wanted) return root;
    for (unsigned i = 0; i < root->GetArrayCount(); ++i) {
        NiAVObject* child = root->GetAt(i);
        if (!child || !child->IsKindOf(NiNode::m_RTTI) || child->IsKindOf(KxActor::m_RTTI)) continue;
        if (NiNode* n = nodeOf(static_cast<NiNode*>(child), wanted)) return n;
    }
    return nullptr;
}

NiPointer<NiLight> makeLight(const char* name, int type, const NiPoint3& direction, NiNode* lit) {
    NiPointer<NiLight> l = new (std::nothrow) NiLight(name);
    if (!l) return l;
    l->SetLightType(type);
    l->SetAmbientColor(kAmbient);
    l->SetDiffuseColor(kDiffuse);
    l->SetSpecularColor(kSpecular);
    l->SetDirection(direction);
    l->AttachIlluminatedNode(lit);
    return l;
}

}  // namespace

// Our AttachActor puts a unit directly under the carrier's node, so the node it hangs at is
// its own parent.
void SaveUnitPoses(KxSpace* space) {
    if (!space) return;
    int it = 0;
    while (KxActor* unit = space->GetNextActor(&KxUnit::m_RTTI, it)) {
        ActorSnapshotData* d = snapshotOf(unit);
        if (!d) continue;
        d->savedTranslation = unit->GetTranslate();
        d->savedRotation = unit->GetRotate();
        KxActor* carrier = unit->attachedTo;
        d->carrierActor = carrier ? carrier->GetSerial() : 0;
        d->carrierNode = carrier ? unit->GetParent() : nullptr;
    }
}

void RestoreUnitPoses(KxSpace* space) {
    if (!space) return;
    int it = 0;
    while (KxActor* unit = space->GetNextActor(&KxUnit::m_RTTI, it)) {
        if (ActorSnapshotData* d = snapshotOf(unit)) {
            KxActor* carrier = savedCarrier(*d, space);
            NiNode* node = carrier ? nodeOf(carrier, d->carrierNode) : nullptr;
            // The saved pose is taken at the node the unit hung at when it was saved (or in
            // the space): one that came to hang elsewhere during the run comes off first, so
            // that it stands where the player left it.
            if (unit->attachedTo && (!node || unit->GetParent() != node) && (carrier || d->carrierActor == 0))
                unit->attachedTo->DetachActor(unit);
            unit->SetTranslate(d->savedTranslation);
            unit->SetRotate(d->savedRotation);
            unit->Update();
            if (node) carrier->AttachActor(unit, node, false);
        }
        unit->SendAttributeEvents();
    }
    if (space->envActor) space->envActor->SendAttributeEvents();
}

void CreateDefaultLights(KxSpace* space) {
    releaseDefaultLights();
    if (!space) return;
    NiNode* root = KxDirector::instance()->GetSceneRoot();
    NiPoint3 direction = kLightDirection;
    const float length = direction.Length();
    direction = length > kShortestDirection ? direction / length : NiPoint3::ZERO;
    defaultLights[0] = makeLight("DefaultInf1", NiLight::DIRECTIONAL, direction, root);
    defaultLights[1] = makeLight("DefaultInf2", NiLight::DIRECTIONAL, -direction, root);
    defaultLights[2] = makeLight("DefaultAmbient", NiLight::AMBIENT, NiPoint3::ZERO, root);
    for (const NiPointer<NiLight>& l : defaultLights)
        if (l) space->AttachChild(l, false);
}

void SwitchDefaultLights(bool on) {
    for (const NiPointer<NiLight>& l : defaultLights)
        if (l) l->SetSwitch(on);
}

void releaseDefaultLights() {
    for (NiPointer<NiLight>& l : defaultLights) {
        if (l && l->GetParent()) l->GetParent()->DetachChild(l);
        l = nullptr;
    }
}

}  // namespace gameflow
