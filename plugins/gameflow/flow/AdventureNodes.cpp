// The adventure, single-missions and briefing menus: what to play next. Like every menu they
// build once on entry, their commands only choose wantedBranch, and MenuChoice does the rest.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "flow/GameFlow.h"
#include "flow/SharedOps.h"
#include "flow/GameFlowEvents.h"
#include "flow/InputMachine.h"
#include "flow/Menus.h"
#include "flow/Progress.h"
#include "flow/SpaceLoading.h"
#include "flow/Voice.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "ni/NiA3dSound.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"

namespace gameflow {

namespace {

constexpr int kCmdAdvCard0 = 50042;
constexpr int kCmdSmBack = 50048;
constexpr int kCmdBriefingQuit = 50052;
constexpr int kKeyDown = 1;
constexpr float kMenuFadeIn = 0.5f;

// The mission the credits stand in for: listed under its code, started as "Credits".
constexpr const char* kCreditsMission = "M4069";
// The single-missions menu's highest playable mission, and the adventure's first mission.
constexpr const char* kMissionBound = "M1030";
constexpr const char* kFirstMission = "M0010";
// The briefing's own pseudo-mission: its name titles every page, and it opens the briefing.
constexpr const char* kBriefingMission = "M0001";
constexpr const char* kBriefingSpeaker = "R4401";

std::string formatted(const char* pattern, int n) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

std::string localised(const std::string& key) { return Localize::GetText(key.c_str()); }

// Off the screen and out of reach: disabled, its image and its state's text hidden.
void hideButton(KxUIButton* button) {
    if (!button) return;
    button->Disable();
    button->Hide();
    if (UITextWin* text = button->GetStateElement()) text->Hide();
}

// Shown, not closing and not animating: the menu stands still.
// The portal's next space, taken by MenusExitToLoadingPort.
void leaveFor(R& r, const std::string& space) {
    portalRecord.targetSpace = space;
    portalRecord.portalExitPending = false;
    r.wantedBranch = "ExitViaPortal";
}

bool isMissionButton(const KxUIButton* b) { return std::strncmp(b->GetName(), "SM_M", 4) == 0; }
// "SM_M1010" lists the mission "M1010".
const char* missionOf(const KxUIButton* b) { return b->GetName() + 3; }

bool missionLocked(const R& r, const std::string& code) { return !r.showAllMissions && code > r.highestMission; }

// The menu's bound stays the fixed code: the highest mission reached ("HighSpace") does not
// move it.
std::string highestPlayableMission() { return kMissionBound; }

// The first chapter whose group lists a mission at or past the bound; 0 when none does.
int chapterOfBound(const R& r) {
    for (int n = 1;; ++n) {
        KxUIGroup* g = KxUIManager::GetGroup(formatted("SM_Menu%d", n).c_str());
        if (!g) return 0;
        for (int i = 0; KxUIButton* b = g->GetButton(i); ++i)
            if (isMissionButton(b) && std::string(missionOf(b)) >= r.highestMission) return n;
    }
}

// Chapters past the one holding the bound cannot be chosen; with the bound in chapter 1 no
// chapter button shows at all.
void thinChapterButtons(const R& r) {
    const int chapter = chapterOfBound(r);
    if (chapter == 0) return;
    const int firstHidden = chapter == 1 ? 1 : chapter + 1;
    for (int n = firstHidden;; ++n) {
        KxUIButton* b = KxUIManager::GetButton(formatted("SM_C%d", n).c_str());
        if (!b) return;
        hideButton(b);
    }
}

}  // namespace

// --- the adventure menu

void adventureEntry(R& r, B*) {
    if (!beginMenuBuild(r, "AdventureMenu")) return;
    SetOptionLabel("AdvTitle", r.eraseMode ? "AdvEraseTitle" : "AdvTitle", true);
    labelButton("AdvErase");
    labelButton("AdvBack");
    for (int slot = 0; slot < kProgressSlots; ++slot) {
        KxUIButton* card = KxUIManager::GetButton(formatted("AdvCard%d", slot).c_str());
        if (!card) continue;
        std::string space;
        const int time = ReadProgressSlot(slot, space);
        std::string text, image;
        if (time != 0) {
            std::string date, clock;
            Localize::SecondsToDateTime(time, date, clock);
            text = localised(space + " name") + "\n\n" + date;
            image = space + ".tga";
        } else {
            text = localised("AdvNew");
            image = "NewAdventure.tga";
        }
        card->SetText(text.c_str());
        card->SetImage(image.c_str());
        card->ApplyState();
    }
    showBuiltMenu("AdvGroup");
    if (r.eraseMode) hideButton(KxUIManager::GetButton("AdvErase"));
}

void adventureBack(R& r, B*) {
    if (r.eraseMode) {
        r.eraseMode = false;
        r.wantedBranch = "AdventureMenu";
    } else {
        r.wantedBranch = "MainMenu";
    }
}

void adventureCard(R& r, B* b) {
    const KxEvent* e = b->getEvent();
    const int slot = e ? static_cast<int>(e->GetCode()) - kCmdAdvCard0 : -1;
    if (slot < 0 || slot >= kProgressSlots) return;
    r.adventureCard = slot;
    std::string space;
    const int time = ReadProgressSlot(slot, space);
    if (r.eraseMode) {
        // The yes/no menu asks before the slot is cleared; an empty slot has nothing to erase.
        if (time > 0) {
            r.yesNoPurpose = 2;
            r.eraseMode = false;
            r.wantedBranch = "YesNoMenu";
        }
        return;
    }
    SetCurrentSlot(slot);
    if (time == 0) {
        r.briefingPage = 1;
        r.wantedBranch = "Briefing";
    } else {
        leaveFor(r, space);
    }
}

void adventureErase(R& r, B*) {
    r.eraseMode = true;
    r.wantedBranch = "AdventureMenu";
}

// --- the single-missions menu

void singleMissionsEntry(R& r, B* b) {
    if (!beginMenuBuild(r, "SingleMissionsMenu")) return;
    labelButton("SM_Title");
    labelButton("SM_Back");
    SetOptionLabel("SM_Name", formatted("Compound %d name", r.missionChapter).c_str(), true);
    r.highestMission = highestPlayableMission();

    KxUIGroup* group = KxUIManager::GetGroup(formatted("SM_Menu%d", r.missionChapter).c_str());
    if (!group) sendToSelf(b, kCmdSmBack);
    if (group && controlPanel) controlPanel->showGroup(group, kMenuFadeIn, 0.0f);
    for (int i = 0; group && group->GetButton(i); ++i) {
        KxUIButton* button = group->GetButton(i);
        if (!isMissionButton(button)) continue;
        std::string code = missionOf(button);
        if (missionLocked(r, code)) {
            hideButton(button);
            continue;
        }
        if (code == kCreditsMission) code = "Credits";
        button->SetText(localised(code + " name").c_str());
        button->ApplyState();
        button->SetAlpha(0.0f);
    }
    if (!r.showAllMissions) thinChapterButtons(r);
    playUiSound("MenuAppearSound");
    hidePanelButtons();
}

bool singleMissionsKeyGuard(R& r, B* b, int code) {
    if (code == kCmdSmBack) {
        r.wantedBranch = "MainMenu";
        return true;
    }
    if (code != kKeyDown) return true;
    const int key = keyOf(b);
    if (controlPanel) controlPanel->handleMenuKey(b->getActor(), key);
    if (key == boundKey(KEY_ESCAPE)) {
        r.wantedBranch = "MainMenu";
        return true;
    }
    if (key == boundKey(KEY_ENTER) && puzzleEditorEnabled) {
        r.showAllMissions = !r.showAllMissions;
        r.wantedBranch = "SingleMissionsMenu";
        return true;
    }
    return false;
}

void chooseChapter(R& r, B* b) {
    const IntEvent* e = KxEventCast<IntEvent>(b->getEvent());
    if (!e || e->GetValue() == r.missionChapter) return;
    r.missionChapter = e->GetValue();
    r.wantedBranch = "SingleMissionsMenu";
}

void chooseMission(R& r, B* b) {
    const StringEvent* e = KxEventCast<StringEvent>(b->getEvent());
    if (!e) return;
    std::string code = e->GetValue();
    if (code == kBriefingMission) {
        r.wantedBranch = "Briefing";
        return;
    }
    if (code == kCreditsMission) code = "Credits";
    if (missionLocked(r, code)) return;
    leaveFor(r, code);
}

// --- the briefing

void briefingEntry(R& r, B* b) {
    if (!beginMenuBuild(r, "Briefing")) return;
    r.briefingVoiceDone = false;
    r.briefingVoiceStarted = false;
    setVoiceAudible(true);
    KxUIGroup* page = KxUIManager::GetGroup(formatted("BriefingPage%02d", r.briefingPage).c_str());
    if (!page) {
        // Past the last page (or before the first) the briefing ends.
        sendToSelf(b, kCmdBriefingQuit);
        return;
    }
    for (int i = 0; KxUIButton* button = page->GetButton(i); ++i) labelButton(button->GetName());
    SetOptionLabel("BriefingPanel", (std::string(kBriefingMission) + " name").c_str(), true);
    if (controlPanel) controlPanel->showGroup(page, kMenuFadeIn, 0.0f);
    playUiSound("MenuAppearSound");
    hidePanelButtons();
}

void briefingBack(R& r, B*) {
    --r.briefingPage;
    r.wantedBranch = "Briefing";
}

void briefingNext(R& r, B*) {
    ++r.briefingPage;
    r.wantedBranch = "Briefing";
}

// Each page speaks its line once the page stands still, and turns by itself when the line
// is over; a line that cannot be played counts as spoken.
void briefingPoll(R& r, B*) {
    if (r.wantedBranch) {
        stopVoice();
    } else if (r.briefingVoiceDone) {
        stopVoice();
        ++r.briefingPage;
        r.wantedBranch = "Briefing";
    } else if (r.briefingVoiceStarted) {
        if (!isVoicePlaying()) r.briefingVoiceDone = true;
    } else if (panelIdle()) {
        playVoice(formatted("Briefing%02d", r.briefingPage), kBriefingSpeaker);
        r.briefingVoiceStarted = true;
    }
}

bool briefingQuitGuard(R&, B* b, int code) { return code != kKeyDown || keyOf(b) == boundKey(KEY_ESCAPE); }

// An adventure begun from a card goes on to its first mission; otherwise back to the menu.
void briefingQuit(R& r, B*) {
    if (getCurrentSlot() >= 0) leaveFor(r, kFirstMission);
    else r.wantedBranch = "MainMenu";
    setVoiceAudible(false);
}

}  // namespace gameflow
