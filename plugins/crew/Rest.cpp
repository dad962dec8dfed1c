// The calm states: rest, lever and victory. Of the rest only the tick count and the contact
// test are built (something heavy landing on a resting crew member flattens it); the pose,
// the idle choices, the lever and the victory are empty still.
#include "CrewKit.h"
#include "stagecore/KxCollision.h"

namespace crew {

namespace {
constexpr int kRestSettlePolls = 3;  // contacts before this poll of a rest are ignored
}

void beginRest(R& r, B*) { r.restTicks = 0; }
void endRest(R&, B*) {}

bool restTickGuard(R& r, B* b, int code) {
    if (code != kx::EV_TICK) return true;
    ++r.restTicks;
    return b->getActor() && b->getActor()->space;
}

void chooseIdle(R&, B*) {}

bool restContactGuard(R& r, B* b, int code) {
    if (code != kx::EV_CONTACT) return true;
    const auto* e = eventAs<KxContactEvent>(b);
    if (!e || r.restTicks < kRestSettlePolls) return false;
    KxActor* other = e->GetActor();
    const char* type = typeOf(other);
    if (!*type) return false;
    if (sameCodeAnyCase(type, "MK0036") || sameCodeAnyCase(type, "W7199") || sameCodeAnyCase(type, "W7075")) {
        if (!other->GetDynBody(false)) return false;  // heavy only while it falls
        r.wantedBranch = "ToFlattened";
        return true;
    }
    if (sameCodeAnyCase(type, "W7123")) {
        r.wantedBranch = "ToLandingBad";
        return true;
    }
    return false;
}

void beginLeverPull(R&, B*) {}
void endLeverPull(R&, B*) {}
void beginVictory(R&, B*) {}
void endVictory(R&, B*) {}

}  // namespace crew
