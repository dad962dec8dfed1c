// The beam logic: casts, the drawn beam node and its texture animation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "CollisionIndex.h"
#include "gadgetcore/KxBeamLogic.h"
#include "gadgetcore/KxConnLogic.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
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

// Entries hold their struck actor and node until they are replaced or the list is cleared.
std::vector<ScriptedHit>& scripts() {
    static std::vector<ScriptedHit> list;
    return list;
}

// The nearest rope course the beam from origin by delta meets before fraction: its actor, its
// geometry node, the point on the course, and fraction moved up to it.
bool strikeRopes(KxSpace& space, const KxActor* firer, const NiPoint3& origin, const NiPoint3& delta, float& fraction,
                 kxcoll::SweepResult& out) {
    bool struck = false;
    int it = 0;
    while (KxActor* a = space.GetNextActor(nullptr, it)) {
        KxConnGeom* geom = KxConnGeom::Of(a);
        if (!geom || !geom->rope || geom->course.size() < 2) continue;
        const kxcoll::Lineage l = kxcoll::TraceUp(geom, &space, firer);
        if (!l.underRoot || l.hiddenPlain || l.underIgnore) continue;
        for (std::size_t i = 1; i < geom->course.size(); ++i) {
            const kxcoll::Approach near = kxcoll::ApproachOf(origin, delta, geom->course[i - 1], geom->course[i]);
            // Each accepted hit lowers fraction, so later segments must be nearer still: starting
            // from 0.8, segments met at 0.5 and then 0.6 leave 0.5. When nothing is nearer, out
            // keeps the solid hit the caller put there.
            if (near.distance > KxBeamLogic::RADIUS + KxConnGeom::ROPE_RADIUS || near.along >= fraction) continue;
            fraction = near.along;
            out = {near.along, near.point, NiPoint3::ZERO, geom, l.owner};
            struck = true;
        }
    }
    return struck;
}

// A script for this firer wins at once, wherever it stands in the list; the entry with serial 0 is
// the fallback. A null firer can get only that fallback.
const ScriptedHit* scriptFor(const KxActor* firer) {
    const ScriptedHit* any = nullptr;
    for (const ScriptedHit& s : scripts()) {
        if (firer && s.firer == firer->GetSerial()) return &s;
        if (s.firer == 0) any = &s;
    }
    return any;
}

// Replacing the entry with the same serial keeps at most one script per firer, and one general
// script.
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
    // The beam node hangs under the actor, so it has to be detached here or it would stay in the
    // scene after its logic is gone.
    if (geom_)
        if (NiNode* parent = geom_->GetParent()) parent->DetachChild(geom_);
}

void KxBeamLogic::AddTexture(const char* textureName, bool low, int index) {
    if (textureName && index >= 0 && index < MAX_TEXTURES) textures_[low ? 1 : 0][index] = textureName;
}

void KxBeamLogic::AddEndTexture(const char* textureName, bool high, int index) {
    // Slot 1 holds the high set here, but the low set in textures_, which is why draw picks the
    // end textures with the opposite index.
    if (textureName && index >= 0 && index < MAX_TEXTURES) endTextures_[high ? 1 : 0][index] = textureName;
}

// Returns the highest filled index plus one, so gaps are counted: names in slots 0 and 2 give 3.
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
    // Wraps around the set: frame 2 plus 5 steps with 4 textures gives frame 3. The sum is made in
    // long long so that a large step count cannot overflow int.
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

// Results of the previous cast are cleared before any early return, so a refused cast leaves no
// hit and hitPoint at the origin. The beam is drawn before the hit event is sent, so a handler
// finds the node and the hit fields already up to date.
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
    // A script replaces the real cast entirely. A scripted miss leaves end at full RANGE, just as
    // a real cast that meets nothing does.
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
    // Only the full beam strikes: the idle look is a sight line. An actor out of its space is
    // being removed and must not be sent to.
    if (struck && !low_ && hitActor && hitActor->space && !hitActor->IsRemoved())
        if (KxEvent* e = new (std::nothrow) KxHitEvent(actor, hitPoint, hitObject, 44))
            KxEventManager::SendEvent(hitActor, e);
    return struck;
}

// On entry end is the far end of the beam; it is moved to the hit point only when something is
// struck. An actor outside any space hits nothing.
bool KxBeamLogic::cast(KxActor* actor, const NiPoint3& origin, NiPoint3& end) {
    KxSpace* space = actor->space;
    if (!space) return false;
    kxcoll::SweepQuery q;
    q.start = origin;
    q.delta = end - origin;
    q.radius = RADIUS;
    q.ignore = actor;
    q.beam = true;
    kxcoll::SweepResult hit;
    const bool solid = kxcoll::Sweep(*space, q, hit);
    float fraction = solid ? hit.fraction : 1.0f;
    // The rope test stands first in the condition so that it runs even after a solid hit, since a
    // rope may hang in front of the solid. It overwrites hit only when it is nearer.
    if (!strikeRopes(*space, actor, origin, q.delta, fraction, hit) && !solid) return false;
    end = hit.point;
    hitHold_ = hit.owner;
    hitObjectHold_ = hit.node;
    return true;
}

void KxBeamLogic::draw(KxActor* actor, const NiPoint3& origin, const NiPoint3& end) {
    // Setting resetWord to 0 forces a new node; otherwise the node is reused as long as it still
    // hangs under this actor. Any other beam nodes of the actor are detached first, which leaves
    // one.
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
    // The frame belongs to the look being drawn, and the modulo keeps the index inside the array.
    geom_->endTexture = ends[frame_[low_ ? 1 : 0] % MAX_TEXTURES];
    ++geom_->casts;
}

// A null firer makes this the script for every firer that has none of its own.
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
