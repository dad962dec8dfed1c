// Riding and working units: the crew member hangs at the unit's node, plays the unit's rest
// pose (most with fidgets at random times), and on the unit's activation plays its move and
// leaves, nearly always into a fall with a launch.
#include <new>

#include "CrewKit.h"
#include "GroundProbe.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "units/UnitProtocol.h"
#include "world/Character.h"

namespace crew {

namespace {
constexpr int kHeld = 0;
constexpr int kOnce = 4;
constexpr int kJumpFlags = 20;
constexpr float kFidgetRange = 30.0f;  // seconds: the next fidget comes within this
constexpr int kMk0048FacePoll = 3;
constexpr int kMk0048Face = 2;
// The launches: a speed and the share of up and forward in it.
constexpr float kW7004Speed = 350.0f, kW7004Forward = 0.4f, kW7004Up = 0.7f;
constexpr float kW7022Speed = 475.0f, kW7022Share = 0.707f;  // along forward and up alike
constexpr float kW7027Scale = 0.010526316f, kW7027Least = 270.0f;
constexpr float kW7057Speed = 60.0f, kW7057Up = 0.7f, kW7057Forward = 0.3f;
constexpr float kW7186Speed = 220.0f, kW7186Up = 0.7f, kW7186Forward = 0.3f;
constexpr float kW7186JumpOff = 50.0f;
constexpr float kW7186Headroom = 45.0f, kW7186HeadRadius = 7.0f;
constexpr float kW7201Speed = 660.0f, kW7201Up = 0.85f, kW7201Forward = 0.15f;
constexpr const char* kRopeNode = "RopeConn1";

// The launches mix up and forward; "forward" is minus the back axis.
NiPoint3 launch(KxActor* self, float speed, float up, float forward) {
    return (NiPoint3::UNIT_Z * up - backAxis(self) * forward) * speed;
}

void leaveFalling(R& r, const NiPoint3& velocity, const char* style) {
    r.wantedBranch = "ToFallingChoice";
    r.launchVector = velocity;
    if (style) r.launchStyle = style;
}

bool inSpace(B* b) { return b->getActor() && b->getActor()->space; }

// The rest pose and the fidget that interrupts it every 0 to 30 seconds of space time.
struct FidgetCycle {
    Skill& rest;
    Skill& fidget;
    float& timer;
    float& delay;
    bool& waiting;
    const char* restSkill;
    const char* fidgetSkill;

    // The clock starts from a seed of the space's whole seconds (the second draw is kept).
    void begin(KxActor* self) {
        startSkill(self, rest, restSkill, kHeld);
        waiting = true;
        world::reseed(self);
        world::randomUnit();
        delay = world::randomUnit() * kFidgetRange;
        timer = 0.0f;
    }
    void tick(KxActor* self) {
        if (!waiting || !self || !self->space) return;
        timer += self->space->frameTime;
        if (!(timer > delay)) return;
        stopSkill(self, rest);
        delay = world::randomUnit() * kFidgetRange;
        waiting = false;
        timer = 0.0f;
        startSkill(self, fidget, fidgetSkill, kOnce);
    }
    // After the fidget, the rest pose again and the clock runs.
    void fidgetDone(KxActor* self) {
        waiting = true;
        stopSkill(self, fidget);
        startSkill(self, rest, restSkill, kHeld);
    }
};

FidgetCycle w7004(R& r) {
    return {r.w7004Rest, r.w7004Fidget, r.w7004Timer, r.w7004Delay, r.w7004Waiting, "w7004_at_rest", "w7004_fidget"};
}
FidgetCycle w7022(R& r) {
    return {r.w7022Rest, r.w7022Fidget, r.w7022Timer, r.w7022Delay, r.w7022Waiting, "w7022_at_rest", "w7022_fidget"};
}
FidgetCycle w7057(R& r) {
    return {r.w7057Rest, r.w7057Fidget, r.w7057Timer, r.w7057Delay, r.w7057Waiting, "w7057_at_rest", "w7057_fidget"};
}
FidgetCycle w7165(R& r) {
    return {r.w7165Rest, r.w7165Fidget, r.w7165Timer, r.w7165Delay, r.w7165Waiting, "w7165_at_rest", "w7165_fidget"};
}
FidgetCycle w7186(R& r) {
    return {r.w7186Rest, r.w7186Fidget, r.w7186Timer, r.w7186Delay, r.w7186Waiting, "w7186_at_rest", "w7186_fidget"};
}

void endAll(B* b, std::initializer_list<Skill*> fields) {
    if (KxActor* self = b->getActor()) self->RemoveAllActivities();
    for (Skill* f : fields) releaseSkill(*f);
}

// The ride states by the ridden unit's type code: exact codes first, then one without case.
struct RideBranch {
    const char* type;
    const char* branch;
};
constexpr RideBranch kRideBranches[] = {
    {"W7004", "ToW7004"}, {"W7022", "ToW7022"}, {"W7186", "ToW7186"}, {"W7165", "ToW7165"}, {"W7209", "ToW7165"},
    {"W7027", "ToW7027"}, {"W7206", "ToW7027"}, {"W7057", "ToW7057"}, {"W7201", "ToW7201"},
};
constexpr const char* kMk0048 = "Mk0048";
}  // namespace

// ---------------------------------------------------------------- the composite
void leaveUnitRide(R& r, B*) { r.ridden = nullptr; }

// The crew member hangs at the unit's node, upright in the node's frame, then rides by type.
const char* chooseUnitBranch(R& r, B* b) {
    KxActor* self = b->getActor();
    const auto* e = eventAs<KxHitEvent>(b);
    if (self) {
        restartAnimations(self);
        self->Update();
    }
    r.ridden = e ? e->GetActor() : nullptr;
    NiNode* node = e ? NiDynamicCast<NiNode>(e->GetObject()) : nullptr;
    if (self && r.ridden && node) {
        r.ridden->AttachActor(self, node, true);
        self->SetTranslate(intoFrameOf(node->GetWorldRotate(),
                                       self->GetWorldTranslate() - worldOf(r.translationNode, self)));
        self->SetRotate(NiMatrix3());
        self->Update();
    }
    if (!r.ridden) return "ToExitPortRest";
    const char* type = r.ridden->GetTypeName();
    for (const RideBranch& ride : kRideBranches)
        if (sameCode(type, ride.type)) return ride.branch;
    if (sameCodeAnyCase(type, kMk0048)) return "ToMk0048";
    return "ToExitPortRest";
}

bool rideInSpace(R&, B* b, int code) { return code != kx::EV_TICK || inSpace(b); }

// ---------------------------------------------------------------- Mk0048
void beginRideMk0048(R& r, B* b) {
    startSkill(b->getActor(), r.mk0048RestSkill, "Mk0048_at_rest", kHeld);
    r.mk0048Ticks = 0;
}
void endRideMk0048(R& r, B* b) {
    stopSkill(b->getActor(), r.mk0048RestSkill);
    setTextureFrame(r.headLod1, kNormalFace);
    setTextureFrame(r.headLod2, kNormalFace);
}
// Its face changes at the third poll once the space has loaded.
void mk0048Poll(R& r, B*) {
    if (!r.spaceLoaded) return;
    if (++r.mk0048Ticks != kMk0048FacePoll) return;
    setTextureFrame(r.headLod1, kMk0048Face);
    setTextureFrame(r.headLod2, kMk0048Face);
}
void mk0048Off(R& r, B*) { leaveFalling(r, NiPoint3::ZERO, nullptr); }

// ---------------------------------------------------------------- W7004
void beginRideW7004(R& r, B* b) { w7004(r).begin(b->getActor()); }
void endRideW7004(R& r, B* b) { endAll(b, {&r.w7004Rest, &r.w7004Jump, &r.w7004Fidget}); }
void w7004Tick(R& r, B* b) { w7004(r).tick(b->getActor()); }
// The jump replaces the pose and the fidget; the fidget clock stops.
void w7004Activate(R& r, B* b) {
    KxActor* self = b->getActor();
    stopSkill(self, r.w7004Rest);
    stopSkill(self, r.w7004Fidget);
    startSkill(self, r.w7004Jump, "w7004_jumping", kJumpFlags);
    r.w7004Waiting = false;
    if (self) self->frameworkFlag = 1;
}
// Any end takes a running fidget off; the jump's end launches.
bool w7004Done(R& r, B* b, int code) {
    if (code != kx::EV_ACTIVITY_DONE) return true;
    KxActor* self = b->getActor();
    if (finished(b, r.w7004Fidget)) {
        r.w7004Waiting = true;
        startSkill(self, r.w7004Rest, "w7004_at_rest", kHeld);
    }
    stopSkill(self, r.w7004Fidget);
    return finished(b, r.w7004Jump);
}
void w7004Launch(R& r, B* b) {
    leaveFalling(r, launch(b->getActor(), kW7004Speed, kW7004Up, kW7004Forward), "w7004_flip");
}

// ---------------------------------------------------------------- W7022
void beginRideW7022(R& r, B* b) { w7022(r).begin(b->getActor()); }
void endRideW7022(R& r, B* b) { endAll(b, {&r.w7022Rest, &r.w7022Fuse, &r.w7022Fidget}); }
void w7022Tick(R& r, B* b) { w7022(r).tick(b->getActor()); }
void w7022Activate(R& r, B* b) {
    endAll(b, {&r.w7022Rest, &r.w7022Fidget});
    startSkill(b->getActor(), r.w7022Fuse, "w7022_fuse_lit", kOnce);
}
bool w7022Done(R& r, B* b, int code) {
    if (code != kx::EV_ACTIVITY_DONE) return true;
    if (finished(b, r.w7022Fidget)) w7022(r).fidgetDone(b->getActor());
    return finished(b, r.w7022Fuse);
}
void w7022Launch(R& r, B* b) {
    KxActor* self = b->getActor();
    leaveFalling(r, self ? (forwardAxis(self) + NiPoint3::UNIT_Z) * kW7022Speed * kW7022Share : NiPoint3::ZERO, "w7022_off");
}

// ---------------------------------------------------------------- W7027, W7206 (teeters)
void beginRideW7027(R& r, B* b) { startSkill(b->getActor(), r.w7027Rest, "w7027_at_rest", kHeld); }
void endRideW7027(R& r, B* b) { stopSkill(b->getActor(), r.w7027Rest); }
// The teeter's throw, at least 270 fast in any direction (a zero throw stays zero).
NiPoint3 teeterThrow(const NiPoint3& launch) {
    NiPoint3 v = launch * kW7027Scale;
    const float speed = v.Length();
    if (speed < kW7027Least && speed != 0.0f) v = v * (kW7027Least / speed);
    return v;
}

void w7027Launch(R& r, B* b) {
    const auto* e = eventAs<KxHitEvent>(b);
    leaveFalling(r, e ? teeterThrow(e->GetPoint()) : NiPoint3::ZERO, "w7027_launch");
}

// ---------------------------------------------------------------- W7057
void beginRideW7057(R& r, B* b) {
    w7057(r).begin(b->getActor());
    r.w7057Activations = 0;
    if (KxActor* self = b->getActor(); self && r.ridden) self->IgnoreCollWith(r.ridden, true);
}
void endRideW7057(R& r, B* b) {
    endAll(b, {&r.w7057Rest, &r.w7057Activated, &r.w7057Fidget});
    KxActor* self = b->getActor();
    if (!self) return;
    restartAnimations(self);
    self->Update();
    if (r.ridden) self->IgnoreCollWith(r.ridden, false);
}
void w7057Tick(R& r, B* b) { w7057(r).tick(b->getActor()); }
// Touching anything but the unit it rides makes that unit explode.
void w7057Bump(R& r, B* b) {
    KxActor* self = b->getActor();
    KxActor* carrier = self ? self->attachedTo : nullptr;
    const auto* e = eventAs<KxContactEvent>(b);
    if (!carrier || carrier != r.ridden || (e && e->GetActor() == carrier)) return;
    if (KxEvent* e = new (std::nothrow) KxHitEvent(self, NiPoint3::ZERO, nullptr, kx::EV_EXPLODE))
        KxEventManager::SendEvent(carrier, e);
}
// The first activation plays "w7057_activated"; the second launches.
bool w7057Count(R& r, B* b, int code) {
    if (code != kx::EV_ACTIVATE) return true;
    if (++r.w7057Activations == 1) {
        stopSkill(b->getActor(), r.w7057Rest);
        startSkill(b->getActor(), r.w7057Activated, "w7057_activated", kOnce);
    }
    return r.w7057Activations == 2;
}
void w7057Launch(R& r, B* b) {
    stopSkill(b->getActor(), r.w7057Activated);
    r.wantedBranch = "ToFallingChoice";
    r.launchVector = launch(b->getActor(), kW7057Speed, kW7057Up, kW7057Forward);
}
void w7057Done(R& r, B* b) {
    KxActor* self = b->getActor();
    if (finished(b, r.w7057Fidget)) {
        w7057(r).fidgetDone(self);
    } else if (finished(b, r.w7057Activated)) {
        stopSkill(self, r.w7057Activated);
        startSkill(self, r.w7057Rest, "w7057_at_rest", kHeld);
    }
}

// ---------------------------------------------------------------- W7165, W7209 (hung on a rope)
void beginRideW7165(R& r, B* b) {
    KxActor* self = b->getActor();
    NiAVObject* rope = self ? self->GetObjectByName(kRopeNode) : nullptr;
    NiNode* parent = self ? self->GetParent() : nullptr;
    if (rope && parent) {  // hung by its rope end at the unit's node, a quarter turned
        self->SetRotate(NiMatrix3(5, NI_PI * 0.5f));
        self->Update();
        self->SetTranslate(intoFrameOf(parent->GetWorldRotate(), self->GetWorldTranslate() - rope->GetWorldTranslate()));
        self->Update();
    }
    w7165(r).begin(self);
}
void endRideW7165(R& r, B* b) { endAll(b, {&r.w7165Rest, &r.w7165Fidget}); }
void w7165Tick(R& r, B* b) { w7165(r).tick(b->getActor()); }
void w7165Cut(R& r, B*) { leaveFalling(r, NiPoint3::ZERO, "w7165_ropecut"); }
void w7165Done(R& r, B* b) {
    if (finished(b, r.w7165Fidget)) w7165(r).fidgetDone(b->getActor());
}

// ---------------------------------------------------------------- W7186
void beginRideW7186(R& r, B* b) { w7186(r).begin(b->getActor()); }
void endRideW7186(R& r, B* b) { endAll(b, {&r.w7186Rest, &r.w7186Fidget, &r.w7186Activated}); }
// Carried along, it jumps off forward below an obstacle and stops the unit.
bool w7186Tick(R& r, B* b, int code) {
    if (code != kx::EV_TICK) return true;
    KxActor* self = b->getActor();
    if (!inSpace(b)) return false;
    w7186(r).tick(self);
    if (!r.w7186Activated || !r.hipsNode) return false;
    const NiPoint3 hips = r.hipsNode->GetWorldTranslate();
    SegmentHit above;
    if (!segmentTest(self, hips, hips + NiPoint3::UNIT_Z * kW7186Headroom, kW7186HeadRadius, above)) return false;
    r.wantedBranch = "ToFallingChoice";
    r.launchVector = forwardAxis(self) * kW7186JumpOff;
    units::sendActorEvent(self->attachedTo, self, kx::EV_DEACTIVATE);
    return true;
}
void w7186Activate(R& r, B* b) {
    endAll(b, {&r.w7186Rest, &r.w7186Fidget});
    startSkill(b->getActor(), r.w7186Activated, "w7186_activated", kOnce);
}
bool w7186Done(R& r, B* b, int code) {
    if (code != kx::EV_ACTIVITY_DONE) return true;
    if (finished(b, r.w7186Fidget)) w7186(r).fidgetDone(b->getActor());
    return finished(b, r.w7186Activated);
}
void w7186Hop(R& r, B* b) {
    r.wantedBranch = "ToHop";
    r.launchVector = launch(b->getActor(), kW7186Speed, kW7186Up, kW7186Forward);
}

// ---------------------------------------------------------------- W7201 (the eject seat)
void beginRideW7201(R& r, B* b) { startSkill(b->getActor(), r.w7201Rest, "w7201_at_rest", kHeld); }
void endRideW7201(R& r, B* b) { endAll(b, {&r.w7201Rest, &r.w7201Activated}); }
void w7201Activate(R& r, B* b) {
    stopSkill(b->getActor(), r.w7201Rest);
    startSkill(b->getActor(), r.w7201Activated, "w7201_activated", kOnce);
}
bool w7201Done(R& r, B* b, int code) { return code != kx::EV_ACTIVITY_DONE || finished(b, r.w7201Activated); }
void w7201Launch(R& r, B* b) {
    leaveFalling(r, launch(b->getActor(), kW7201Speed, kW7201Up, kW7201Forward), "w7201_off");
}

}  // namespace crew
