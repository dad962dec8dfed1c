// Start-up: the logos, the demo loop and the first space.
//
// The logos road: the intro movie plays while the logos port is passed, the next poll leaves
// the logos for the demo loop. The demo loop shows the spaces named "Demo" and a two-digit
// number one after the other (45 seconds each, lowest number first, wrapping around), with
// camera shots of 4 or 6 seconds and the title card repeating over them, until a key or a
// mouse button leaves for the loading of the next space.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "flow/CameraStations.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowNodes.h"
#include "flow/InputMachine.h"
#include "flow/Music.h"
#include "flow/Progress.h"
#include "flow/SpaceLoading.h"
#include "interface/Interface.h"
#include "interface/PanelButtons.h"
#include "interface/TitleCard.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxIcam.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxVisualParams.h"

namespace gameflow {

namespace {
constexpr const char* kAutoLoad = "AutoLoadPuzzle";
// The space the logos road leads to.
constexpr const char* kMainMenuSpace = "MM";

constexpr int kTimerEvent = 56;
constexpr int kKeyDown = 1;
constexpr int kGoEvent = 43;
// Escape ends the logos only after this many timer events.
constexpr int kLogoEscapeTicks = 690;

// Demo numbers are below this; the search for the lowest starts here.
constexpr int kNoDemo = 100;
// The poll that first does something after the demo loop was entered.
constexpr int kFirstActivePoll = 4;
constexpr float kDemoSeconds = 45.0f;
constexpr float kCrewShotSeconds = 4.0f;
constexpr float kStationShotSeconds = 6.0f;
// The camera's flight to the next station.
constexpr float kStationFlightSeconds = 2.0f;
constexpr int kThemeMusic = 0;
constexpr const char* kDemoLoadingText = "Loading Message";

float now() { return KxDirector::instance()->clock; }

bool startsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// The demo number a space name stands for: six characters, "Demo" in any case and the rest a
// whole decimal number below kNoDemo; -1 for any other name.
int demoNumber(const char* name) {
    if (!name || std::strlen(name) != 6 || !startsWithNoCase(name, "Demo")) return -1;
    char* end = nullptr;
    const long n = std::strtol(name + 4, &end, 10);
    return end && *end == '\0' && n >= 0 && n < kNoDemo ? static_cast<int>(n) : -1;
}

// The smallest demo number above floor among the spaces last listed; kNoDemo when none.
int lowestDemoAbove(int floor) {
    int lowest = kNoDemo;
    for (int i = 0; const char* name = KxSpace::GetSpaceName(i); ++i)
        if (const int n = demoNumber(name); n > floor && n < lowest) lowest = n;
    return lowest;
}

// The space to read for a demo number: the listed name that gave it, so that "DEMO07" is
// found on a file system that tells letter cases apart; "Demo%02d" when none is listed.
std::string demoSpaceName(int number) {
    for (int i = 0; const char* name = KxSpace::GetSpaceName(i); ++i)
        if (demoNumber(name) == number) return name;
    char name[8];
    std::snprintf(name, sizeof name, "Demo%02d", number);
    return name;
}

void readDemoSpace(R& r) {
    if (!ReadSpacePuzInfo(demoSpaceName(r.currentDemo))) return;
    r.demoLoadPending = true;
    r.demoLoading = false;
}

// The demo space read on an earlier poll goes in all at once, and runs.
void loadPendingDemo(R& r) {
    // Every step advances the load, so it ends within the records and its three other steps.
    const std::size_t steps = spacePuzInfo.actors.size() + 3;
    for (std::size_t i = 0; i < steps && !LoadSpace(); ++i) {
    }
    r.demoLoading = true;
    LoadSpaceMisc();
    CloseLoadingScreen();
    r.demoLoadPending = false;
    r.demoLoading = false;
    KxDirector::instance()->smartCamFollow = false;
    selectCamera(kCameraFirst, 0.0f, true);
    r.demoCameraHold = kCrewShotSeconds;
    if (KxSpace* space = currentSpace) {
        if (KxEvent* e = new (std::nothrow) KxEvent(kGoEvent)) space->SendEvent(e);
        space->running = true;
    }
    playMusic(kThemeMusic);
    if (r.titleCardPending) {
        demoTitleCard.start();
        r.titleCardPending = false;
    }
    r.demoCameraTimer = -1.0f;
    r.demoStartTime = -1.0f;
}

// A shot that has run its length gives way to a crew member followed (a coin toss, when the
// space has crew) or to the next camera station.
void nextCameraShot(R& r) {
    KxDirector* d = KxDirector::instance();
    if (!crewTypeList.empty() && RandomInRange(0, 1) == 0) {
        const int pick = RandomInRange(0, static_cast<int>(crewTypeList.size()) - 1);
        KxActor* crew = currentSpace ? currentSpace->GetActor(crewTypeList[pick].c_str(), "") : nullptr;
        if (crew) {
            d->smartCamFollow = true;
            attachICamToActor(crew);
            r.demoCameraHold = kCrewShotSeconds;
            return;
        }
    }
    d->smartCamFollow = false;
    selectCamera(kCameraNext, kStationFlightSeconds, true);
    r.demoCameraHold = kStationShotSeconds;
}

// After its time the next demo number (wrapping round to the first) is read for the next
// poll to load.
void turnToNextDemo(R& r, float t) {
    if (r.demoStartTime < 0.0f) {
        r.demoStartTime = t;
        return;
    }
    if (t - r.demoStartTime <= kDemoSeconds) return;
    r.demoStartTime = -1.0f;
    r.demoCameraTimer = -1.0f;
    const int next = r.currentDemo >= 0 ? lowestDemoAbove(r.currentDemo) : kNoDemo;
    if (next < kNoDemo)
        r.currentDemo = next;
    else
        r.currentDemo = r.firstDemo < r.currentDemo ? r.firstDemo : -1;
    if (r.currentDemo < 0) return;
    KxIcam::CleanUp();
    readDemoSpace(r);
}

}  // namespace

void logosPortEntry(R&, B*) { playIntroMovie(); }

void logosEntry(R& r, B*) { r.logoTicks = 0; }

// The screen goes back to the colour depth the player chose, in the same size.
void logosExit(R&, B*) {
    int storedBpp = 0;
    if (!KxInfo::Get(GameState, "BPP", storedBpp) || storedBpp == KxVisualParams::sm_bpp) return;
    for (int i = 0; i < KxVisualParams::GetNumVidModes(); ++i) {
        int width = 0, height = 0, bpp = 0;
        if (!KxVisualParams::GetVidModeInfo(i, width, height, bpp)) continue;
        if (width == KxVisualParams::sm_width && height == KxVisualParams::sm_height && bpp == storedBpp) {
            KxVisualParams::SetVidMode(i);
            return;
        }
    }
}

// Timer events are counted; Escape counts only after a while; every other event, the poll
// included, leaves the logos.
bool logosGuard(R& r, B* b, int code) {
    if (code == kTimerEvent) {
        ++r.logoTicks;
        return false;
    }
    if (code != kKeyDown) return true;
    const KxKeyEvent* key = KxEventCast<KxKeyEvent>(b->getEvent());
    // The renderer's own playback has ended by the time a key reaches the logos, so the
    // headless renderer has nothing more to be told here.
    return r.logoTicks >= kLogoEscapeTicks && key && key->GetKey() == boundKey(KEY_ESCAPE);
}

void demoLoopEntry(R& r, B*) {
    demoRunning = true;
    KxSpace::FindAllSpaces();
    setPanelHidden(true);
    r.demoLoadPending = false;
    r.demoLoading = false;
    r.firstDemo = lowestDemoAbove(-1);
    if (r.firstDemo < kNoDemo) {
        r.currentDemo = r.firstDemo;
        const std::string name = demoSpaceName(r.currentDemo);
        ShowLoadingScreen(name, kDemoLoadingText);
        readDemoSpace(r);
    } else {
        r.firstDemo = -1;
        r.currentDemo = -1;
    }
    r.titleCardPending = true;
    puzzleRunning = true;
    r.demoPollCount = 0;
}

void demoLoopExit(R&, B*) {
    demoRunning = false;
    demoTitleCard.stop(true);
}

// The first polls after entry pass; then the title card, a pending load (alone on its poll),
// the camera shots and the turn to the next demo space.
void nextDemoSpace(R& r, B*) {
    if (++r.demoPollCount < kFirstActivePoll) return;
    if (!r.titleCardPending && !demoTitleCard.update()) {
        demoTitleCard.stop(false);
        demoTitleCard.start();
    }
    if (r.demoLoadPending) {
        loadPendingDemo(r);
        return;
    }
    const float t = now();
    if (r.demoCameraTimer < 0.0f) {
        r.demoCameraTimer = t;
    } else if (t - r.demoCameraTimer > r.demoCameraHold) {
        r.demoCameraTimer = -1.0f;
        nextCameraShot(r);
    }
    turnToNextDemo(r, t);
}

void takeNextSpace(R& r, B*) {
    portalRecord.targetSpace = r.nextSpaceName;
    portalRecord.portalExitPending = false;
}

const char* chooseAfterLogos(R&, B*) { return "To_DemoLoop"; }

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
