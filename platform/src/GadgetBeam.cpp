// The beam logic: casts, the drawn beam node and its texture animation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "gadgetcore/KxBeamLogic.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"

NI_IMPLEMENT_RTTI(KxBeamGeom, NiNode)

namespace {

struct ScriptedHit {
    std::uint64_t firer = 0;  // 0: every firer
    bool miss = false;
    NiPointer<KxActor> struck;
    NiPointer<NiAVObject> object;
    NiPoint3 point;
};

std::vector<ScriptedHit>& scripts() {
    static std::vector<ScriptedHit> list;
    return list;
}

// How far p lies from the surface of o's own volume; a large number for none.
float surfaceDistance(const NiAVObject* o, const NiPoint3& p) {
    const NiCollisionVolume& v = o->GetCollisionVolume();
    const NiPoint3 d = p - o->GetCollisionWorldCenter();
    if (v.type == NiCollisionVolume::SPHERE) return std::fabs(d.Length() - o->GetCollisionWorldRadius());
    if (v.type != NiCollisionVolume::BOX) return std::numeric_limits<float>::max();
    const NiPoint3 half = o->GetCollisionWorldHalfExtents();
    const NiMatrix3& r = o->GetWorldRotate();
    float inside = std::numeric_limits<float>::max(), outside = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float u = std::fabs(d * r.GetCol(i)) - half[i];
        inside = std::min(inside, -u);
        if (u > 0.0f) outside += u * u;
    }
    return outside > 0.0f ? std::sqrt(outside) : inside;
}

// The solid object of owner that the beam struck at point: of its own solid volumes (not
// those of actors it carries), the one whose surface lies nearest the point.
NiAVObject* struckObject(KxActor* owner, const NiPoint3& point) {
    if (!owner) return nullptr;
    NiAVObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    std::vector<NiAVObject*> stack{owner};
    while (!stack.empty()) {
        NiAVObject* o = stack.back();
        stack.pop_back();
        if (o != owner && o->IsKindOf(KxActor::m_RTTI)) continue;
        if (o->GetAppCulled() || !o->GetBVsEnabled() || std::strncmp(o->GetName(), "nonsolid", 8) == 0) continue;
        const float d = surfaceDistance(o, point);
        if (d < bestDistance) {
            best = o;
            bestDistance = d;
        }
        if (auto* n = NiDynamicCast<NiNode>(o))
            for (unsigned i = n->GetArrayCount(); i-- > 0;)
                if (NiAVObject* c = n->GetAt(i)) stack.push_back(c);
    }
    return best;
}

const ScriptedHit* scriptFor(const KxActor* firer) {
    const ScriptedHit* any = nullptr;
    for (const ScriptedHit& s : scripts()) {
        if (firer && s.firer == firer->GetSerial()) return &s;
        if (s.firer == 0) any = &s;
    }
    return any;
}

void setScript(const KxActor* firer, ScriptedHit hit) {
    hit.firer = firer ? firer->GetSerial() : 0;
    for (ScriptedHit& s : scripts())
        if (s.firer == hit.firer) {
            s = std::move(hit);
            return;
        }
    scripts().push_back(std::move(hit));
}

}  // namespace

KxBeamGeom::~KxBeamGeom() = default;

KxBeamGeom* KxBeamGeom::Of(const NiNode* actor) {
    if (!actor) return nullptr;
    for (unsigned i = 0; i < actor->GetArrayCount(); ++i)
        if (auto* g = NiDynamicCast<KxBeamGeom>(actor->GetAt(i))) return g;
    return nullptr;
}

KxBeamLogic::KxBeamLogic() = default;

KxBeamLogic::~KxBeamLogic() {
    if (geom_)
        if (NiNode* parent = geom_->GetParent()) parent->DetachChild(geom_);
}

void KxBeamLogic::AddTexture(const char* textureName, bool low, int index) {
    if (textureName && index >= 0 && index < MAX_TEXTURES) textures_[low ? 1 : 0][index] = textureName;
}

void KxBeamLogic::AddEndTexture(const char* textureName, bool high, int index) {
    if (textureName && index >= 0 && index < MAX_TEXTURES) endTextures_[high ? 1 : 0][index] = textureName;
}

int KxBeamLogic::count(bool low) const {
    const std::string* set = textures_[low ? 1 : 0];
    for (int n = MAX_TEXTURES; n > 0; --n)
        if (!set[n - 1].empty()) return n;
    return 0;
}

std::string KxBeamLogic::CurrentTexture() const { return textures_[low_ ? 1 : 0][frame_[low_ ? 1 : 0]]; }

void KxBeamLogic::FlipTexture(int steps, bool low) {
    const int n = count(low);
    if (steps <= 0 || n == 0) return;
    int& frame = frame_[low ? 1 : 0];
    frame = static_cast<int>((static_cast<long long>(frame) + steps) % n);
    if (geom_) geom_->texture = CurrentTexture();
}

void KxBeamLogic::SwapTextureProperty(bool low) {
    low_ = low;
    if (geom_) {
        geom_->low = low_;
        geom_->texture = CurrentTexture();
    }
}

bool KxBeamLogic::FireLaserBeam(KxActor* actor, const NiPoint3& origin, const NiPoint3& direction) {
    ++casts;
    hitActor = nullptr;
    hitObject = nullptr;
    hitHold_ = nullptr;
    hitObjectHold_ = nullptr;
    hitPoint = origin;
    const NiPoint3 unit = direction.UnitVector();
    if (!actor || unit.SqrLength() == 0.0f) return false;
    NiPoint3 end = origin + unit * RANGE;
    bool struck = false;
    if (const ScriptedHit* s = scriptFor(actor)) {
        if (!s->miss) {
            hitHold_ = s->struck;
            hitObjectHold_ = s->object;
            end = s->point;
            struck = true;
        }
    } else {
        struck = cast(actor, origin, end);
    }
    hitActor = hitHold_;
    hitObject = hitObjectHold_;
    hitPoint = end;
    draw(actor, origin, end);
    return struck;
}

bool KxBeamLogic::cast(KxActor* actor, const NiPoint3& origin, NiPoint3& end) {
    KxSpace* space = actor->space;
    if (!space) return false;
    float fraction = 1.0f;
    NiPoint3 normal, point;
    KxActor* owner = nullptr;
    if (!space->CollideSegment(origin, end, RADIUS, fraction, normal, point, owner, actor)) return false;
    end = point;
    hitHold_ = owner;
    hitObjectHold_ = struckObject(owner, point);
    return true;
}

void KxBeamLogic::draw(KxActor* actor, const NiPoint3& origin, const NiPoint3& end) {
    if (resetWord == 0 || !geom_ || geom_->GetParent() != actor) {
        ++redraws;
        if (geom_)
            if (NiNode* parent = geom_->GetParent()) parent->DetachChild(geom_);
        while (KxBeamGeom* other = KxBeamGeom::Of(actor)) actor->DetachChild(other);
        geom_ = new KxBeamGeom("nonsolid_beam");
        actor->AttachChild(geom_);
        resetWord = 1;
    }
    geom_->start = origin;
    geom_->end = end;
    geom_->low = low_;
    geom_->texture = CurrentTexture();
    const std::string* ends = endTextures_[low_ ? 0 : 1];
    geom_->endTexture = ends[frame_[low_ ? 1 : 0] % MAX_TEXTURES];
    ++geom_->casts;
}

void KxBeamLogic::ScriptHit(const KxActor* firer, KxActor* struck, NiAVObject* object, const NiPoint3& point) {
    ScriptedHit hit;
    hit.struck = struck;
    hit.object = object;
    hit.point = point;
    setScript(firer, std::move(hit));
}

void KxBeamLogic::ScriptMiss(const KxActor* firer) {
    ScriptedHit hit;
    hit.miss = true;
    setScript(firer, std::move(hit));
}

void KxBeamLogic::ClearScript() { scripts().clear(); }
