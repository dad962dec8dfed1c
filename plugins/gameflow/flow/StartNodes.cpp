// Start-up: the logos, the demo loop and the first space.
// Bodies not filled in yet (the logos and the demo loop): actions do nothing, guards answer
// false, choices name no branch.
#include "flow/GameFlowNodes.h"
#include "flow/SpaceLoading.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"

namespace gameflow {

namespace {
constexpr const char* kAutoLoad = "AutoLoadPuzzle";
// The space the logos road leads to.
constexpr const char* kMainMenuSpace = "MM";
}  // namespace

void logosPortEntry(R&, B*) {}
void logosEntry(R&, B*) {}
void logosExit(R&, B*) {}
bool logosGuard(R&, B*, int) { return false; }
void demoLoopEntry(R&, B*) {}
void demoLoopExit(R&, B*) {}
void nextDemoSpace(R&, B*) {}

void takeNextSpace(R& r, B*) {
    portalRecord.targetSpace = r.nextSpaceName;
    portalRecord.portalExitPending = false;
}

const char* chooseAfterLogos(R&, B*) { return nullptr; }

// The first space: the start level's option "AutoLoadPuzzle" wins over the installation's
// key of that name (a level option wins over ConfigState); without either, the logos.
const char* chooseStart(R& r, B* b) {
    std::string first;
    const KxActor* actor = b->getActor();
    const KxSpace* startLevel = actor ? actor->space : nullptr;
    if ((startLevel && startLevel->GetOptionValue(kAutoLoad, first)) || KxInfo::Get(ConfigState, kAutoLoad, first)) {
        r.nextSpaceName = first;
        return "To_FirstSpace";
    }
    r.nextSpaceName = kMainMenuSpace;
    return "To_ShowLogos";
}

}  // namespace gameflow
