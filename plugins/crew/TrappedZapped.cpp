// Two dead ends: caught by a deadly surface after a fall, and zapped by a laser while
// running. Each announces the loss once on entry.
#include "CrewKit.h"
#include "GroundProbe.h"

namespace crew {

namespace {
constexpr int kZappedFacePoll = 3;  // the zapped face shows from this poll on
}

void beginTrapped(R& r, B* b) {
    static constexpr const char* kTraps[] = {"water", "foliage", "goo", "magma"};
    for (const char* trap : kTraps)
        if (r.trapSurface == trap) startSkill(b->getActor(), r.trappedSkill, trap, 0);
    announceLost(r, b);
}

void endTrapped(R& r, B* b) { stopSkill(b->getActor(), r.trappedSkill); }

void beginZapped(R& r, B* b) {
    startSkill(b->getActor(), r.zappedSkill, "zap", 0);
    announceLost(r, b);
    r.zapTicks = 0;
}

void endZapped(R& r, B* b) { stopSkill(b->getActor(), r.zappedSkill); }

void zapStep(R& r, B*) {
    if (++r.zapTicks != kZappedFacePoll) return;
    setTextureFrame(r.headLod1, kZappedFace);
    setTextureFrame(r.headLod2, kZappedFace);
}

}  // namespace crew
