/*
 * Places a crew member in the world and manages its skills, contacts and camera for the state
 * functions. Callers think in world space: the placement helpers turn a world vector, point or
 * rotation into the parent's frame, write the local transform and call Update, so that the next
 * helper reads current world values. initCrew fills the record with its nodes and defaults.
 */
#include "CrewKit.h"

#include <algorithm>

#include "GroundProbe.h"
#include "ni/NiPick.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"

namespace crew {

void PickDeleter::operator()(NiPick* pick) const { delete pick; }

void startSkill(KxActor* self, Skill& field, const char* name, int flags) {
    // A filled field blocks the start, so a second call neither adds a duplicate activity nor
    // loses the handle to the first.
    if (field || !self) return;
    field = self->AddSkill(name, flags);
}

void stopSkill(KxActor* self, Skill& field) {
    if (self && field) self->RemoveActivity(field);
    field = nullptr;
}

NiPoint3 unitAcross(const NiPoint3& v, const NiPoint3& n) {
    // With v = (1, 0, 1) and n = (0, 0, 1) the dot product is 1, which leaves (1, 0, 0). When v
    // runs along n only rounding noise is left, and the length test keeps Unitize from blowing it
    // up.
    NiPoint3 w = v - n * (v * n);
    if (w.Length() <= 1e-6f) return NiPoint3::ZERO;
    w.Unitize();
    return w;
}

NiMatrix3 rotationFromColumns(const NiPoint3& s, const NiPoint3& f, const NiPoint3& u) {
    NiMatrix3 m(s.x, f.x, u.x, s.y, f.y, u.y, s.z, f.z, u.z);
    m.CalcIsIdentity();
    return m;
}

bool uprightOn(const NiPoint3& back, const NiPoint3& n, NiMatrix3& m) {
    const NiPoint3 f = unitAcross(back, n);
    if (f == NiPoint3::ZERO) return false;
    // f cross n completes a right-handed basis: back (0, 1, 0) on normal (0, 0, 1) gives side (1,
    // 0, 0), the identity.
    m = rotationFromColumns(f.Cross(n), f, n);
    return true;
}

void moveByWorld(KxActor* self, const NiPoint3& v) {
    if (!self) return;
    if (NiNode* parent = self->GetParent()) self->SetTranslate(self->GetTranslate() + intoFrameOf(parent->GetWorldRotate(), v));
    self->Update();
}

void putFeetAt(KxActor* self, const NiAVObject* feet, const NiPoint3& p) {
    if (!self) return;
    // The origin goes to p plus its present offset from the feet: feet 5 below the origin put the
    // origin 5 above p. Without a feet node the offset is zero and the origin itself lands on p.
    if (NiNode* parent = self->GetParent())
        self->SetTranslate(intoFrameOf(parent->GetWorldRotate(),
                                       (p - parent->GetWorldTranslate()) + (self->GetWorldTranslate() - worldOf(feet, self))));
    self->Update();
}

void setWorldRotation(KxActor* self, const NiMatrix3& world) {
    if (!self) return;
    if (NiNode* parent = self->GetParent()) self->SetRotate(NiMatrix3::TransposeTimes(parent->GetWorldRotate(), world));
    self->Update();
}

bool segmentTest(KxActor* self, const NiPoint3& start, const NiPoint3& end, float radius, SegmentHit& hit) {
    if (!self || !self->space) return false;
    float fraction = 1.0f;
    return self->space->CollideSegment(start, end, radius, fraction, hit.normal, hit.point, hit.actor, self);
}

KxSkill* finishedActivity(KxBehavior* b) {
    const auto* e = eventAs<KxActivityEvent>(b);
    return e ? e->GetActivity() : nullptr;
}

void restartAnimations(KxActor* self) {
    if (!self) return;
    for (int i = 0; i < self->GetNumActivities(); ++i)
        if (KxSkill* s = self->GetActivity(i)) s->Restart();
}

bool listed(const ActorList& list, const KxActor* a) { return std::find(list.begin(), list.end(), a) != list.end(); }

bool isWithin(const NiAVObject* node, const NiAVObject* o) {
    for (const NiAVObject* n = node; n; n = n->GetParent())
        if (n == o) return true;
    return false;
}

void cameraFollow(KxActor* self) { KxIcam::AddAction(self, 30, NiPoint3::UNIT_Y, 1, 0.0f); }
void cameraZoomOn(KxActor* self) {
    if (self) KxIcam::AssignZoomActor(self, self->GetTypeName());
}
void cameraLetGo(KxActor* self) { KxIcam::SetActionPriority(self, 0); }

void noteRepeat(R& r, KxActor* self, ActorList& list, KxActor* met) {
    if (!met) return;
    if (!listed(list, met)) {
        list.push_back(met);
        return;
    }
    // Reached from the second meeting on, since the first returns after listing.
    if (KxIcam::ActionList.count != 1) {
        r.cameraFollow = false;
        cameraLetGo(self);
    }
}

void initCrew(R& r, B* b) {
    KxActor* self = b->getActor();
    // Without an actor the record keeps its zeroed defaults, and the empty wantedBranch still
    // leads to rest.
    if (!self) return;
    r.translationNode = self->GetObjectByName("translation");
    r.hipsNode = self->GetObjectByName("-hips");
    r.inMainSpace = false;
    r.groundPick.reset(units::makeDownPick());
    r.ridden = nullptr;
    self->frameworkFlag = 1;
    r.cameraFollow = true;
    r.wantedBranch = "ToRestChoice";
    r.goActive = false;
    r.prickNode = self->GetObjectByName("prick");
    r.levitator = nullptr;
    r.puzzleSolved = false;
    r.crewLost = false;
    r.onFeet = false;
    r.atRestPose = false;
    r.headLod1 = self->GetObjectByName("head_lod1");
    r.headLod2 = self->GetObjectByName("head_lod2");
    setTextureFrame(r.headLod1, kNormalFace);
    setTextureFrame(r.headLod2, kNormalFace);
    r.spaceLoaded = false;
}

}  // namespace crew
