// The camera-navigation drag states: each starts its drag mode, lets it follow the pointer
// on every poll and ends it at a button release. The zoom and pivot drags may be
// click-and-release: the release of the click that opened them only starts the motion.
#include "EventCodes.h"
#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "flow/GameFlowNodes.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"
#include "training/Training.h"

namespace gameflow {

namespace {

// The release at which a zoom or pivot drag ends.
constexpr int kEndingRelease = 2;

// 0 with "ClickAndRelease" (the next release starts the motion), else 1 (it already runs).
int releasesAtStart() {
    bool clickAndRelease = false;
    KxInfo::Get(ConfigState, "ClickAndRelease", clickAndRelease);
    return clickAndRelease ? 0 : 1;
}

bool countRelease(int& count, int code) {
    if (code != kx::EV_LEFT_BUTTON_UP && code != kx::EV_RIGHT_BUTTON_UP) return true;
    return ++count == kEndingRelease;
}

}  // namespace

void navInOutEntry(R& r, B*) {
    r.inOutReleaseCount = releasesAtStart();
    r.navInOut.begin(currentSpace);
}
void navInOutExit(R& r, B* b) {
    r.navInOut.end();
    trainingNotice(b, kx::TRN_NAV_IN_OUT);
}
bool inOutReleaseCount(R& r, B*, int code) { return countRelease(r.inOutReleaseCount, code); }
void navInOutUpdate(R& r, B*) {
    if (r.inOutReleaseCount != 0) r.navInOut.update();
}

void navOrbitEntry(R& r, B*) { r.navOrbit.begin(currentSpace); }
void navOrbitExit(R& r, B*) { r.navOrbit.end(); }
void navOrbitUpdate(R& r, B*) { r.navOrbit.update(); }

void navPivotEntry(R& r, B*) {
    r.pivotReleaseCount = releasesAtStart();
    r.navPivot.begin(currentSpace);
}
void navPivotExit(R& r, B* b) {
    r.navPivot.end();
    trainingNotice(b, kx::TRN_NAV_PIVOT);
}
bool pivotReleaseCount(R& r, B*, int code) { return countRelease(r.pivotReleaseCount, code); }
void navPivotUpdate(R& r, B*) {
    if (r.pivotReleaseCount != 0) r.navPivot.update();
}

void navSlideEntry(R& r, B*) { r.navSlide.begin(currentSpace); }
void navSlideExit(R& r, B*) { r.navSlide.end(); }
void navSlideUpdate(R& r, B*) { r.navSlide.update(); }

}  // namespace gameflow
