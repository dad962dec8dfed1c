#include "CrewKit.h"

#include "GroundProbe.h"
#include "ni/NiPick.h"
#include "stagecore/KxIcam.h"
#include "units/UnitProtocol.h"

namespace crew {

void PickDeleter::operator()(NiPick* pick) const { delete pick; }

void startSkill(KxActor* self, Skill& field, const char* name, int flags) {
    if (field || !self) return;
    field = self->AddSkill(name, flags);
}

void stopSkill(KxActor* self, Skill& field) {
    if (self && field) self->RemoveActivity(field);
    field = nullptr;
}

NiPoint3 unitAcross(const NiPoint3& v, const NiPoint3& n) {
    NiPoint3 w = v - n * (v * n);
    if (w.Length() <= 1e-6f) return NiPoint3::ZERO;
    w.Unitize();
    return w;
}

NiMatrix3 rotationFromColumns(const NiPoint3& s, const NiPoint3& f, const NiPoint3& u) {
    return NiMatrix3(s.x, f.x, u.x, s.y, f.y, u.y, s.z, f.z, u.z);
}

void cameraFollow(KxActor* self) { KxIcam::AddAction(self, 30, NiPoint3::UNIT_Y, 1, 0.0f); }
void cameraZoomOn(KxActor* self) {
    if (self) KxIcam::AssignZoomActor(self, self->GetTypeName());
}
void cameraLetGo(KxActor* self) { KxIcam::SetActionPriority(self, 0); }

void initCrew(R& r, B* b) {
    KxActor* self = b->getActor();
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
