// Dynamic bodies, the test of actors that move by skills, and the contact events (52, 53);
// a runner's touch of a lever, a slide or a carrier raises that piece's event instead (40, 66, 86).
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "CollisionIndex.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSkill.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxTakeover.h"

NI_IMPLEMENT_RTTI(KxDynWorld, NiExtraData)
KxDynWorld::~KxDynWorld() = default;

namespace {

using kxcoll::Item;

// A body's step ends at a hit, then its rest slides along the surface: this many sweeps at most.
constexpr int kSweepsPerStep = 4;
// A touch at a fraction this close counts as the same contact when choosing among them.
constexpr float kTie = 1e-6f;
const NiPoint3 kDefaultGravity(0.0f, 0.0f, -400.0f);

// At most one event per pair and update: (receiver, other or 0) for 52, the unordered pair for 53.
struct Sent {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> collisions, contacts;
    static bool once(std::vector<std::pair<std::uint64_t, std::uint64_t>>& list, std::uint64_t a, std::uint64_t b) {
        const auto key = std::make_pair(a, b);
        if (std::find(list.begin(), list.end(), key) != list.end()) return false;
        list.push_back(key);
        return true;
    }
};

// What a receiver touched: the owning actor (null: no actor), its node, where, and the unit
// normal from that surface toward the receiver.
struct Touched {
    KxActor* other;
    NiAVObject* otherNode;
    NiPoint3 point, normal;
    bool level;
};

void send(KxActor* to, KxEvent* e) {
    if (to && e) KxEventManager::SendEvent(to, e);
}

void report(KxActor* receiver, NiAVObject* ownNode, const Touched& t, Sent& sent) {
    if (t.level) {
        if (Sent::once(sent.collisions, receiver->GetSerial(), t.other ? t.other->GetSerial() : 0))
            send(receiver, new (std::nothrow) KxContactEvent(52, t.other, ownNode, t.point, t.normal));
        return;
    }
    const std::uint64_t a = receiver->GetSerial(), b = t.other->GetSerial();
    if (!Sent::once(sent.contacts, std::min(a, b), std::max(a, b))) return;
    send(receiver, new (std::nothrow) KxContactEvent(53, t.other, ownNode, t.point, t.normal));
    send(t.other, new (std::nothrow) KxContactEvent(53, receiver, t.otherNode, t.point, -t.normal));
}

Touched touchedOf(KxSpace& space, KxActor* owner, NiAVObject* node, const NiPoint3& point, const NiPoint3& normal) {
    return {owner, node, point, normal, !owner || kxcoll::IsLevelActor(space, owner)};
}

// The one sphere a body is swept with: its largest enabled sphere volume; without one, the
// sphere around its enabled boxes; without any volume, a point at the actor's origin.
struct BodySphere {
    NiAVObject* node;
    kxgeom::Sphere sphere;
};

kxgeom::Sphere merged(const kxgeom::Sphere& a, const kxgeom::Sphere& b) {
    const NiPoint3 d = b.center - a.center;
    const float dist = d.Length();
    if (dist + b.radius <= a.radius) return a;
    if (dist + a.radius <= b.radius) return b;
    const float r = 0.5f * (dist + a.radius + b.radius);
    return {a.center + d * ((r - a.radius) / dist), r};
}

BodySphere bodySphereOf(KxSpace& space, KxActor* a) {
    BodySphere best{a, {a->GetWorldTranslate(), 0.0f}};
    BodySphere boxes{nullptr, {}};
    bool sphere = false;
    kxcoll::ForEachVolumeOf(space, a, [&](NiAVObject* n) {
        if (!n->GetBVsEnabled()) return;
        const kxcoll::Lineage l = kxcoll::TraceUp(n, a, nullptr);
        kxgeom::Shape s;
        if (l.culled || l.nonsolid || !kxgeom::WorldShape(*n, s)) return;
        if (s.kind == kxgeom::Shape::SPHERE) {
            if (!sphere || s.sphere.radius > best.sphere.radius) best = {n, s.sphere};
            sphere = true;
            return;
        }
        const kxgeom::Sphere around{s.box.center, s.box.halfExtents.Length()};
        boxes = boxes.node ? BodySphere{boxes.node, merged(boxes.sphere, around)} : BodySphere{n, around};
    });
    return sphere || !boxes.node ? best : boxes;
}

// Moves the actor by a world vector, in its parent's frame.
void moveByWorld(KxActor* a, const NiPoint3& d) {
    NiPoint3 local = d;
    if (NiNode* p = a->GetParent()) {
        local = p->GetWorldRotate().Transpose() * d;
        if (p->GetWorldScale() != 0.0f) local = local / p->GetWorldScale();
    }
    a->SetTranslate(a->GetTranslate() + local);
    a->Update();
}

void stepBody(KxSpace& space, KxActor* a, KxDynBody& b, const NiPoint3& gravity, float dt, Sent& sent) {
    b.pendingCount = 0;
    NiPoint3 acc = gravity;
    if (b.mass > 0.0f) acc += b.appliedForce / b.mass;
    const NiPoint3 v = b.velocity;
    const NiPoint3 d = v * dt + acc * (0.5f * dt * dt);  // exact for a constant acceleration
    const NiPoint3 vNew = v + acc * dt;
    if (!kxgeom::IsFinite(d) || !kxgeom::IsFinite(vNew)) return;  // numbers gone bad: it stays put
    b.moveVector = d / dt;

    const BodySphere body = bodySphereOf(space, a);
    NiPoint3 pos = body.sphere.center, rest = d;
    Touched touched[kSweepsPerStep];
    int hits = 0;
    for (int i = 0; i < kSweepsPerStep && rest.SqrLength() > 1e-12f; ++i) {
        kxcoll::SweepQuery q;
        q.start = pos;
        q.delta = rest;
        q.radius = body.sphere.radius;
        q.ignore = a;
        q.pairsOf = a;
        q.approachOnly = true;
        kxcoll::SweepResult r;
        if (!kxcoll::Sweep(space, q, r)) {
            pos += rest;
            break;
        }
        pos += rest * r.fraction;
        touched[hits++] = touchedOf(space, r.owner, r.node, r.point, r.normal);
        if (b.pendingCount < KxDynBody::kMaxPending) b.pendingNormals[b.pendingCount++] = r.normal;
        rest = rest * (1.0f - r.fraction);
        const float into = rest * r.normal;
        if (into < 0.0f) rest -= r.normal * into;
    }
    a->previousTranslation = a->GetTranslate();
    moveByWorld(a, pos - body.sphere.center);
    a->worldVelocity = dt > 0.0f ? (pos - body.sphere.center) / dt : NiPoint3::ZERO;
    // A body's step is its actor's motion for the update, as a skill's move is.
    a->motionVector = a->worldVelocity;
    b.velocity = vNew;
    if (hits > 0) b.impactVelocity = b.struckVelocity = vNew;
    for (int i = 0; i < hits; ++i) report(a, body.node, touched[i], sent);
}

// A runner touching a piece hears of the piece's event in place of the contact (once per pair
// and update, as the contact would be).
bool takeOver(KxActor* runner, KxActor* piece, Sent& sent) {
    KxTakeoverHit hit;
    if (!KxTakeoverOf(runner, piece, hit)) return false;
    const std::uint64_t a = runner->GetSerial(), b = piece->GetSerial();
    if (Sent::once(sent.contacts, std::min(a, b), std::max(a, b)))
        send(runner, new (std::nothrow) KxHitEvent(piece, hit.point, hit.node, hit.code));
    return true;
}

bool movesBySkill(const KxActor* a) {
    for (int i = 0; i < a->GetNumActivities(); ++i) {
        const KxSkill* s = a->GetActivity(i);
        if (s && s->IsActive() && (s->GetInfo().speed != 0.0f || s->GetInfo().turn != 0.0f)) return true;
    }
    return false;
}

// An actor that moves by skills touches what its enabled volumes touch now. Per other actor it
// reports the touch most against its motion (the wall ahead rather than the floor below).
void testMover(KxSpace& space, KxActor* a, Sent& sent) {
    struct Best {
        Touched t;
        NiAVObject* own;
        float facing, separation;
    };
    std::vector<Best> best;
    const NiPoint3 motion = a->motionVector.UnitVector();
    static std::vector<Item> items;
    kxcoll::ForEachVolumeOf(space, a, [&](NiAVObject* n) {
        if (!n->GetBVsEnabled()) return;
        const kxcoll::Lineage own = kxcoll::TraceUp(n, &space, nullptr);
        kxgeom::Shape s;
        if (!own.underRoot || own.culled || own.nonsolid || !kxgeom::WorldShape(*n, s)) return;
        kxgeom::Aabb box = kxgeom::BoundsOf(s);
        const NiPoint3 slop(kxgeom::kTouchTolerance, kxgeom::kTouchTolerance, kxgeom::kTouchTolerance);
        box = {box.min - slop, box.max + slop};
        items.clear();
        kxcoll::IndexOf(space).Gather(space, box, a, items);
        for (const Item& item : items) {
            KxActor* other = item.lineage.owner;
            if (!kxcoll::IsSolid(item) || (other && a->IsIgnoringCollWith(other))) continue;
            kxgeom::Touch t;
            if (!kxgeom::Touching(s, item.shape, kxgeom::kTouchTolerance, t)) continue;
            const float facing = t.normal * motion;
            auto at = std::find_if(best.begin(), best.end(), [&](const Best& b) { return b.t.other == other; });
            const Best candidate{touchedOf(space, other, item.node, t.point, t.normal), n, facing, t.separation};
            if (at == best.end())
                best.push_back(candidate);
            else if (facing < at->facing - kTie || (facing <= at->facing + kTie && t.separation < at->separation))
                *at = candidate;
        }
    });
    for (const Best& b : best)
        if (b.t.level || !takeOver(a, b.t.other, sent)) report(a, b.own, b.t, sent);
}

// A heavy thing (its model's body line) is a dynamic body while its space runs and it hangs
// on nothing: it rests until Go, falls from where the player left it, goes with whatever
// carries it, and comes back to rest at Stop with nothing left of its motion.
void wakeModelBody(const KxSpace& space, KxActor* a) {
    const float mass = a->GetModelBodyMass();
    if (mass <= 0.0f) return;
    const bool free = space.running && !a->attachedTo;
    KxDynBody* b = a->GetDynBody(false);
    if (free && !b) {
        if (KxDynBody* made = a->GetDynBody(true)) made->SetMass(mass);
    } else if (!free && b) {
        a->RemoveDynBody();
    }
}

}  // namespace

// ---------------------------------------------------------------- the update's steps
void KxStepDynamics(KxSpace* space, float dt) {
    if (!space) return;
    // The level may have moved since the last update: then the next query indexes it anew.
    kxcoll::UncheckedIndexOf(*space).UpdateStarts(*space);
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    const auto* world = static_cast<const KxDynWorld*>(space->GetExtraData(KxDynWorld::m_RTTI));
    const NiPoint3 gravity = world ? world->gravity : kDefaultGravity;
    // Only the space's collidable actors have a body or get one here (a heavy thing is listed
    // before it wakes), and only actors with activities move by skills. Nothing here delivers
    // an event, so the lists stand while they are walked.
    Sent sent;
    for (KxActor* a : space->GetCollidableActors())
        if (a->space == space && !a->IsRemoved()) {
            wakeModelBody(*space, a);
            if (KxDynBody* b = a->GetDynBody(false)) stepBody(*space, a, *b, gravity, dt, sent);
        }
    for (KxActor* a : space->GetAnimatedActors())
        if (a->space == space && !a->IsRemoved() && !a->GetDynBody(false) && !kxcoll::IsLevelActor(*space, a) &&
            movesBySkill(a))
            testMover(*space, a, sent);
}

void KxSettleDynBodies(KxSpace* space) {
    if (!space) return;
    for (KxActor* a : space->GetCollidableActors()) {
        KxDynBody* b = a->GetDynBody(false);
        if (!b || b->pendingCount == 0) continue;
        // A receiver that set a velocity of its own keeps it.
        if (b->velocity == b->struckVelocity) {
            NiPoint3 v = b->velocity;
            for (int pass = 0; pass < 2; ++pass)  // two surfaces at an angle: once more
                for (int i = 0; i < b->pendingCount; ++i) {
                    const float into = v * b->pendingNormals[i];
                    if (into < 0.0f) v -= b->pendingNormals[i] * into;
                }
            b->velocity = v;
        }
        b->pendingCount = 0;
    }
}

// ---------------------------------------------------------------- KxActor
KxDynBody* KxActor::GetDynBody(bool create) {
    if (body_ || !create) return body_;
    if (!collision_) {
        collision_ = new KxActorCollision();
        if (space) space->NoteCollidable(this);
    }
    collision_->body = std::make_unique<KxDynBody>(this);
    body_ = collision_->body.get();
    return body_;
}

void KxActor::RemoveDynBody() {
    if (collision_) collision_->body.reset();
    body_ = nullptr;
}

KxDynWorld* KxActor::GetDynWorld(bool create) {
    if (!space) return nullptr;
    auto* world = static_cast<KxDynWorld*>(space->GetExtraData(KxDynWorld::m_RTTI));
    if (!world && create) {
        world = new KxDynWorld();
        space->SetExtraData(world);
    }
    return world;
}
