// The adventure, single-missions and briefing menus, with the game flow's code linked in:
// the cards show the saved adventures and start, continue or erase one; the single-missions
// menu lists a chapter's playable missions and starts one; the briefing speaks its pages and
// turns them by itself, and leads a new adventure to its first mission.
//
// Each menu's build and commands are tried on the game-flow record directly (commands
// through a small probe that hands the real event to the node code); the menus' lives run
// through the real machine and its menu cycle.
#include "GameFlowScene.h"

#include "flow/GameFlowEvents.h"
#include "flow/Voice.h"
#include "interface/PanelButtons.h"
#include "ni/NiA3dSound.h"

using namespace gameflow_test_support;

namespace {

// Midnight that opens a leap day: 11016 whole days of 86400 seconds after the start of 1970. Tests
// also use this value plus 86399, the last second of the same day, and expect the same date, so a
// card's date passes only if no time zone offset moves it.
constexpr int kSlotTime = 951782400;  // 2000-02-29 00:00:00
constexpr int kEscape = 27, kEnter = 13, kSpaceKey = 32;

// ---------------------------------------------------------------- the command probe

// Hands each command it hears, as the real event, to the menus' node code working on the
// game-flow actor's record. One state per menu, switched by 61001..61003.
GameFlowRecord* g_menuRecord = nullptr;
// The probe's own record holds just the history its composite state needs. The state under test
// lives in the game-flow record behind g_menuRecord, which is why the adapters below ignore this
// argument.
struct ProbeRecord {
    KxState* history = nullptr;
};
// Turns a menu's node function into an action of the probe's table by swapping the probe's record
// for the game-flow one. g_menuRecord is null before startWithProbe and after TearDown; a command
// heard then does nothing.
template <void (*F)(GameFlowRecord&, KxBehavior*)>
void onMenu(ProbeRecord&, KxBehavior* b) {
    if (g_menuRecord) F(*g_menuRecord, b);
}
// The same swap for guards. Without a game-flow record it answers false, so a guarded row is
// refused instead of running its action on nothing.
template <bool (*G)(GameFlowRecord&, KxBehavior*, int)>
bool askMenu(ProbeRecord&, KxBehavior* b, int code) {
    return g_menuRecord && G(*g_menuRecord, b, code);
}
using ProbeRow = frame::Rows<ProbeRecord>;
// Command rows belong to one menu's state, so a code such as 50041 is heard only after probeMenu
// has chosen that menu. The 6100x rows start from the enclosing Probe state and so work from each
// of the three. Code 1, a key event, shares a row with 50048 and with 50052; the guard of that row
// decides which keys count as Back or Quit.
const frame::Layout<ProbeRecord> kProbeLayout{
    "MenuProbe",
    "Adventure",
    {ProbeRow::composite("Probe", frame::Top, &ProbeRecord::history, "Adventure"),
     ProbeRow::state("Adventure", "Probe"), ProbeRow::state("Single", "Probe"), ProbeRow::state("Briefing", "Probe")},
    {
        {"Adventure", {50041}, nullptr, onMenu<adventureBack>, "Adventure", frame::Internal},
        {"Adventure", {50042, 50043, 50044, 50045, 50046, 50047}, nullptr, onMenu<adventureCard>, "Adventure", frame::Internal},
        {"Adventure", {50040}, nullptr, onMenu<adventureErase>, "Adventure", frame::Internal},
        {"Single", {1, 50048}, askMenu<singleMissionsKeyGuard>, nullptr, "Single", frame::Internal},
        {"Single", {50049}, nullptr, onMenu<chooseChapter>, "Single", frame::Internal},
        {"Single", {50050}, nullptr, onMenu<chooseMission>, "Single", frame::Internal},
        {"Briefing", {50051}, nullptr, onMenu<briefingBack>, "Briefing", frame::Internal},
        {"Briefing", {50053}, nullptr, onMenu<briefingNext>, "Briefing", frame::Internal},
        {"Briefing", {50052, 1}, askMenu<briefingQuitGuard>, onMenu<briefingQuit>, "Briefing", frame::Internal},
        {"Probe", {61001}, nullptr, nullptr, "Adventure"},
        {"Probe", {61002}, nullptr, nullptr, "Single"},
        {"Probe", {61003}, nullptr, nullptr, "Briefing"},
    },
};
class ProbeMachine final : public frame::Machine<ProbeRecord> {
public:
    ProbeMachine() : Machine(kProbeLayout) {}
};
class ProbeBehavior final : public frame::Behavior<ProbeMachine> {
public:
    ProbeBehavior() : Behavior("menu_probe") {}
};
frame::Unloader<ProbeBehavior::Machines> g_probeUnloader;

// The texts the menus show, and two spoken briefing pages (three and two seconds long).
const char* kTexts =
    "text AdvTitle Adventures\n"
    "text AdvEraseTitle \"Erase which?\"\n"
    "text AdvErase Erase\n"
    "text AdvBack Back\n"
    "text AdvNew \"New adventure\"\n"
    "text \"M1020 name\" \"Second Workshop\"\n"
    "text \"M2040 name\" \"The Yard\"\n"
    "text SM_Title Missions\n"
    "text SM_Back Back\n"
    "text \"Compound 1 name\" Workshops\n"
    "text \"Compound 3 name\" Towers\n"
    "text \"M1010 name\" \"First Workshop\"\n"
    "text \"M1030 name\" \"Third Workshop\"\n"
    "text \"M3010 name\" \"Low Tower\"\n"
    "text \"M3060 name\" \"High Tower\"\n"
    "text \"Credits name\" \"The Makers\"\n"
    "text \"M0001 name\" \"Your Orders\"\n"
    "text BriefingBack Previous\n"
    "text BriefingNext Onward\n"
    "text BriefingQuit Enough\n"
    "text YES Yes\n"
    "text NO No\n"
    "text \"ERASE PROMPT\" \"Erase it?\"\n"
    "file Briefing01 audio/voice/Greeting\n"
    "file Briefing02 audio/voice/Taunt\n";

// The headquarters: its main menu offers the adventures and the single missions.
const char* kHeadquarters = "space MainSpace\noption HQ 1\nactor TESTENV floor -\nend\n";

// One fixture serves all the suites: the aliases further down only give each group of tests its
// own suite name. Tests work in one of two ways. Either startWithProbe, build and toProbe run
// single functions on the record, or openAdventureMenu, settleIn and stepUntil let the real
// machine change menus.
class MenuScene : public GameFlowScene {
protected:
    // The base comes first because it provides dir_ and the game's support. The current slot and
    // the portal record are globals that outlast a test, so they are put back here. The stream
    // that writes texts.txt is a temporary, closed at the end of its statement, so the file is
    // complete before Load reads it.
    void SetUp() override {
        GameFlowScene::SetUp();
        SetCurrentSlot(-1);
        portalRecord = PortalRecord();
        std::ofstream(dir_ / "texts.txt") << kTexts;
        std::string error;
        ASSERT_TRUE(Localize::Load((dir_ / "texts.txt").string(), error)) << error;
        level("gf_hq", kHeadquarters);
        level("gf_work", "space MainSpace\nactor TESTENV floor -\nend\n");
        level("M0010", "space MainSpace\nactor TESTENV floor -\nend\n");
    }
    // Clears g_menuRecord before the base takes the game down, so the probe cannot reach a record
    // that is gone. Two tests call TearDown and SetUp themselves between cases, so this must leave
    // nothing behind that a fresh SetUp does not expect.
    void TearDown() override {
        g_menuRecord = nullptr;
        probe_ = nullptr;
        stopVoice();
        setVoiceAudible(false);
        SetCurrentSlot(-1);
        GameFlowScene::TearDown();
    }
    // The probe's insertion is drained while g_menuRecord is still null, so nothing the probe
    // hears on its way in can touch the menus' record. From the last line on, its commands take
    // effect.
    void startWithProbe() {
        start();
        probe_ = new KxActor("TESTIDLE", "probe");
        probe_->AddBehavior(new ProbeBehavior());
        game_->Space()->InsertActor(probe_);
        KxEventManager::Drain();
        g_menuRecord = &record();
    }
    // Writes the two saved values of a slot, for example P4Space and P4Time for slot 4. Both are
    // needed for a used slot: a time of 0 leaves the slot free even with a space in it.
    void slot(int n, const char* space, int time) {
        KxInfo::Set(GameState, ("P" + std::to_string(n) + "Space").c_str(), space);
        KxInfo::Set(GameState, ("P" + std::to_string(n) + "Time").c_str(), time);
    }
    // The result of ReadProgressSlot is not looked at. The string starts empty, so a slot from
    // which no space is read gives an empty string, which is how the erase test recognises a
    // cleared slot.
    std::string slotSpace(int n) {
        std::string space;
        ReadProgressSlot(n, space);
        return space;
    }
    // The menu's entry code as MenuChoice enters it with a build pending.
    void build(void (*entry)(GameFlowRecord&, KxBehavior*)) {
        // The entry functions build only while this flag is set and clear it when they are done,
        // so each build must set it anew. The drain afterwards delivers what the entry sent, such
        // as the Back command for a missing chapter.
        record().menuBuildPending = true;
        entry(record(), behaviour());
        KxEventManager::Drain();
    }
    // Goes to the probe, not to the flow actor, so the command's effect on the record can be read
    // before the real machine acts on it. Use toFlow where the machine itself must hear the event.
    void toProbe(KxEvent* e) {
        KxEventManager::SendEvent(probe_, e);
        KxEventManager::Drain();
    }
    void probeMenu(int which) { toProbe(new KxEvent(61000 + which)); }
    void toFlow(KxEvent* e) {
        KxEventManager::SendEvent(flow_, e);
        KxEventManager::Drain();
    }
    void key(int code) { toFlow(new KxKeyEvent(1, code)); }
    // A left click as the host scripts it: press, click, release, each run to completion.
    void click(const char* name) {
        // A failed ASSERT returns from this helper only. The test is marked as failed, but its
        // remaining steps still run.
        ASSERT_TRUE(KxUIManager::PointAt(name)) << name;
        KxMouse::ButtonDown(1);
        KxEventManager::Drain();
        EXPECT_TRUE(KxUIManager::Click()) << name << " takes no click";
        KxEventManager::Drain();
        KxMouse::ButtonUp(1);
        KxEventManager::Drain();
    }
    static KxUIButton* button(const char* name) { return KxUIManager::GetButton(name); }
    // The text the button shows: its current state's text window.
    static std::string shown(const char* name) {
        // An unknown button, or a state without a text window, reads as an empty string instead of
        // crashing the test. A comparison with an empty text would therefore not prove that the
        // button exists.
        KxUIButton* b = button(name);
        UITextWin* t = b ? b->GetStateElement() : nullptr;
        return t ? t->GetText() : "";
    }
    // A button counts as visible only if it exists, is shown and is enabled. A false result does
    // not tell which of the three is lacking.
    static bool visible(const char* name) {
        KxUIButton* b = button(name);
        return b && b->IsShown() && b->IsEnabled();
    }
    // The middle check keeps a closed panel from matching: if the lookup of an unknown group name
    // gave null, two nulls would otherwise compare equal.
    static bool panelShows(const char* group) {
        return controlPanel && controlPanel->group() && controlPanel->group() == KxUIManager::GetGroup(group);
    }
    // Steps until the machine is in state (or limit updates); the updates taken.
    int stepUntil(const char* state, int limit = 120) {
        // Steps before it looks, so it takes at least one update even if the machine is already in
        // the wanted state. settleIn looks first and may take none.
        for (int i = 1; i <= limit; ++i) {
            step();
            if (std::strcmp(flowState(), state) == 0) return i;
        }
        ADD_FAILURE() << "never reached " << state << ", in " << flowState();
        return limit;
    }
    // A search with rfind limited to position 0 can match only at the start, so this is a prefix
    // test: \"send\" keeps \"send flow @50048\" but not a line with the word further in.
    static Lines only(const Lines& lines, const std::string& prefix) {
        Lines out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // Closes the group on show, as MenuChoice does before the next menu is built.
    static void closePanel() {
        // closeMenu is asked again after each tenth of a second until it reports the group closed.
        // The limit of 100 tries is ten seconds of game time; running into it reports no failure
        // here.
        for (int i = 0; i < 100 && !controlPanel->closeMenu(); ++i) KxDirector::instance()->Tick(0.1f);
    }
    static bool has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The headquarters' main menu, then the adventure menu as an opener would choose it: no
    // transition of the game opens it, so the test sets the branch the main menu leaves by.
    void openAdventureMenu() {
        // The main menu must be idle with no branch pending before the branch is set, otherwise
        // the load's own transitions could still be under way. The second settleIn cannot return
        // early, because the branch just set has to be used up first.
        loadFirst("gf_hq");
        ASSERT_STREQ(flowState(), "MainMenuState");
        settleIn("MainMenuState");
        record().wantedBranch = "AdventureMenu";
        settleIn("AdventureMenuState");
    }
    // Until the menu on show is state's, built, faded in and taking clicks.
    void settleIn(const char* state, int limit = 120) {
        for (int i = 0; i < limit; ++i) {
            // The state's name alone is not enough, since a menu may lead to itself: after a click
            // on AdvErase the machine is in AdventureMenuState both before and after the rebuild.
            // The pending branch and the panel's closing or fading tell the old menu from the new
            // one.
            const bool idle = controlPanel->group() && !controlPanel->isAnimating() && !controlPanel->isClosing();
            if (std::strcmp(flowState(), state) == 0 && !record().wantedBranch && idle) return;
            step();
        }
        ADD_FAILURE() << "never settled in " << state << ", in " << flowState();
    }

    // Set by startWithProbe only. The tests that run through the machine alone leave it null and
    // must not use toProbe.
    NiPointer<KxActor> probe_;
};

// ---------------------------------------------------------------- the adventure menu

using AdventureMenu = MenuScene;

// Both cases build from the same saved slots, so the title and the Erase button are all that may
// differ between them. Cards 1 and 4 are used; 0, 2, 3 and 5 are free, the last although it has a
// space.
TEST_F(AdventureMenu, TheCardsShowTheSavedAdventuresAndTheFreeSlots) {
    struct Case {
        bool erase;
        const char* title;
        bool eraseShown;
    };
    const Case cases[] = {{false, "Adventures", true}, {true, "Erase which?", false}};
    startWithProbe();
    slot(1, "M1020", kSlotTime);
    // 23:59:59 of the same day. Card 4 must show the same date as card 1, which holds the first
    // second.
    slot(4, "M2040", kSlotTime + 86399);
    slot(5, "M1030", 0);  // a space without a time is a free slot
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        record().eraseMode = c.erase;
        // A branch left over from the menu before. The entry has to clear it, or the new menu
        // would be left for the main menu as soon as it was built.
        record().wantedBranch = "MainMenu";
        // Recording starts here, so the trace must exist before the build. Guard lines are left
        // out because the checks below look only at images and sounds.
        TraceText trace({.guards = false});
        build(adventureEntry);
        const Lines lines = trace.Take();

        EXPECT_STREQ(record().currentMenu, "AdventureMenu");
        EXPECT_EQ(record().wantedBranch, nullptr);
        EXPECT_FALSE(record().menuBuildPending);
        EXPECT_EQ(record().eraseMode, c.erase) << "the build leaves erase mode as it is";
        EXPECT_EQ(shown("AdvTitle"), c.title);
        EXPECT_EQ(shown("AdvBack"), "Back");
        EXPECT_EQ(shown("AdvCard1"), "Second Workshop\n\n2000-02-29");
        EXPECT_EQ(shown("AdvCard4"), "The Yard\n\n2000-02-29");
        for (const char* free : {"AdvCard0", "AdvCard2", "AdvCard3", "AdvCard5"}) EXPECT_EQ(shown(free), "New adventure") << free;
        EXPECT_TRUE(has(lines, "ui image AdvCard1 M1020.tga"));
        EXPECT_TRUE(has(lines, "ui image AdvCard4 M2040.tga"));
        EXPECT_TRUE(has(lines, "ui image AdvCard0 NewAdventure.tga"));
        EXPECT_TRUE(has(lines, "ui image AdvCard5 NewAdventure.tga"));
        EXPECT_TRUE(panelShows("AdvGroup"));
        EXPECT_TRUE(controlPanel->isAnimating()) << "it fades in";
        EXPECT_EQ(visible("AdvErase"), c.eraseShown);
        EXPECT_EQ(visible("AdvCard0"), true);
        EXPECT_FALSE(panelButtonsShown);
        EXPECT_EQ(only(lines, "sound play").size(), 1u) << "MenuAppearSound";
    }
}

TEST_F(AdventureMenu, AnEntryWithoutAPendingBuildChangesNothing) {
    startWithProbe();
    build(adventureEntry);
    record().wantedBranch = "Briefing";
    slot(0, "M1020", kSlotTime);
    TraceText trace({.guards = false});
    // Called directly, since the build helper would set the pending flag. Slot 0 was saved after
    // the first build, so a card that still reads as free shows that nothing was built again.
    adventureEntry(record(), behaviour());
    EXPECT_TRUE(trace.Take().empty());
    EXPECT_STREQ(record().wantedBranch, "Briefing");
    EXPECT_EQ(shown("AdvCard0"), "New adventure");
}

// The values -7, 4 and \"old\" are markers put in before each command, so a field that a choice
// must leave alone is seen to be unchanged. The current slot likewise starts at -1 and changes
// only when an adventure is started or continued, not when an erase is asked for.
TEST_F(AdventureMenu, ACardStartsContinuesOrAsksToEraseItsAdventure) {
    struct Case {
        const char* name;
        bool erase;
        int code;
        const char* branch;  // null: no choice
        int currentSlot;
        const char* portalTarget;
        bool eraseAfter;
        int yesNoPurpose;
        int briefingPage;
    };
    const Case cases[] = {
        {"a used card continues its adventure", false, 50043, "ExitViaPortal", 1, "M1020", false, -7, 4},
        {"the last card", false, 50047, "ExitViaPortal", 5, "M2040", false, -7, 4},
        {"a free card starts a new adventure", false, 50042, "Briefing", 0, "old", false, -7, 1},
        {"in erase mode a used card asks", true, 50043, "YesNoMenu", -1, "old", false, 2, 4},
        {"in erase mode a free card does nothing", true, 50044, nullptr, -1, "old", true, -7, 4},
    };
    startWithProbe();
    slot(1, "M1020", kSlotTime);
    slot(5, "M2040", kSlotTime);
    probeMenu(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentSlot(-1);
        portalRecord.targetSpace = "old";
        // Starts as true so that a choice which goes through the portal must be seen to clear it.
        // The check below expects it to survive exactly where the target is still \"old\".
        portalRecord.portalExitPending = true;
        record().eraseMode = c.erase;
        record().wantedBranch = nullptr;
        record().yesNoPurpose = -7;
        record().briefingPage = 4;
        toProbe(new KxEvent(c.code));
        // The card's number is its code minus 50042, so 50043 is card 1 and 50047 card 5. It is
        // noted even when the choice leads nowhere, as for the free card 2 in erase mode.
        EXPECT_EQ(record().adventureCard, c.code - 50042);
        if (c.branch) EXPECT_STREQ(record().wantedBranch, c.branch);
        else EXPECT_EQ(record().wantedBranch, nullptr);
        EXPECT_EQ(getCurrentSlot(), c.currentSlot);
        EXPECT_EQ(portalRecord.targetSpace, c.portalTarget);
        EXPECT_EQ(portalRecord.portalExitPending, std::strcmp(c.portalTarget, "old") == 0);
        EXPECT_EQ(record().eraseMode, c.eraseAfter);
        EXPECT_EQ(record().yesNoPurpose, c.yesNoPurpose);
        EXPECT_EQ(record().briefingPage, c.briefingPage);
    }
    EXPECT_EQ(slotSpace(1), "M1020") << "asking erases nothing yet";
}

// Back has two stages: in erase mode it returns to the same menu with the mode off, and only
// outside it leaves for the main menu. A change of mode asks for AdventureMenu again because the
// title and the Erase button are set during a build.
TEST_F(AdventureMenu, EraseAndBackSwitchEraseModeOrLeave) {
    struct Case {
        bool erase;
        int code;
        const char* branch;
        bool eraseAfter;
    };
    const Case cases[] = {
        {false, 50040, "AdventureMenu", true},
        {true, 50040, "AdventureMenu", true},
        {true, 50041, "AdventureMenu", false},
        {false, 50041, "MainMenu", false},
    };
    startWithProbe();
    probeMenu(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        record().eraseMode = c.erase;
        record().wantedBranch = nullptr;
        toProbe(new KxEvent(c.code));
        EXPECT_STREQ(record().wantedBranch, c.branch);
        EXPECT_EQ(record().eraseMode, c.eraseAfter);
    }
}

// ---------------------------------------------------------------- the single-missions menu

using SingleMissionsMenu = MenuScene;

// Missions are playable up to the bound M1030, so chapter 1 lists all three of its missions while
// chapter 3, whose codes are higher, lists none until show-all is on. M4069 takes its label from
// the text \"Credits name\", not from one under its own code.
TEST_F(SingleMissionsMenu, AChapterListsItsPlayableMissions) {
    struct Case {
        int chapter;
        bool showAll;
        const char* name;
        std::vector<std::pair<const char*, const char*>> listed;  // button, text
        std::vector<const char*> hidden;
        bool chaptersShown;
    };
    const Case cases[] = {
        {1, false, "Workshops",
         {{"SM_M1010", "First Workshop"}, {"SM_M1020", "Second Workshop"}, {"SM_M1030", "Third Workshop"}},
         {},
         false},
        {3, false, "Towers", {}, {"SM_M3010", "SM_M3060", "SM_M4069"}, false},
        {3, true, "Towers", {{"SM_M3010", "Low Tower"}, {"SM_M3060", "High Tower"}, {"SM_M4069", "The Makers"}}, {}, true},
    };
    startWithProbe();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "chapter " << c.chapter << (c.showAll ? " show-all" : ""));
        record().missionChapter = c.chapter;
        record().showAllMissions = c.showAll;
        // A deliberately wrong bound that the entry must replace with M1030. If it were kept,
        // M3010 would lie below it and chapter 3 would list its missions without show-all.
        record().highestMission = "M9999";
        TraceText trace({.guards = false});
        build(singleMissionsEntry);
        const Lines lines = trace.Take();
        EXPECT_STREQ(record().currentMenu, "SingleMissionsMenu");
        EXPECT_EQ(record().highestMission, "M1030") << "the bound is fixed";
        EXPECT_TRUE(panelShows(("SM_Menu" + std::to_string(c.chapter)).c_str()));
        EXPECT_EQ(shown("SM_Title"), "Missions");
        EXPECT_EQ(shown("SM_Back"), "Back");
        EXPECT_EQ(shown("SM_Name"), c.name);
        EXPECT_TRUE(visible("SM_Back"));
        for (const auto& [name, text] : c.listed) {
            EXPECT_TRUE(visible(name)) << name;
            EXPECT_EQ(shown(name), text) << name;
            // A listed button has to start at alpha 0, so that it comes in with the fade instead
            // of standing there at once.
            EXPECT_TRUE(has(lines, std::string("ui alpha ") + name + " 0")) << name;
        }
        for (const char* name : c.hidden) EXPECT_FALSE(visible(name)) << name;
        for (const char* chapter : {"SM_C1", "SM_C2", "SM_C3"}) EXPECT_EQ(visible(chapter), c.chaptersShown) << chapter;
        EXPECT_EQ(only(lines, "sound play").size(), 1u) << "MenuAppearSound";
        EXPECT_FALSE(panelButtonsShown);
        EXPECT_TRUE(only(lines, "send").empty());
        // Each case may show another chapter's group, so the present one is closed first.
        closePanel();
    }
}

// There is no group for chapter 9. The entry then sends 50048, the Back button's own command, so a
// missing chapter leaves by the same path as a press of Back and the panel stays empty.
TEST_F(SingleMissionsMenu, AMissingChapterGroupGoesBack) {
    startWithProbe();
    record().missionChapter = 9;
    TraceText trace({.guards = false});
    build(singleMissionsEntry);
    EXPECT_TRUE(has(trace.Take(), "send flow @50048"));
    EXPECT_EQ(controlPanel->group(), nullptr);
}

// The chapter buttons past the chapter that holds the bound hide; with the bound in no
// chapter, none does. A layout of the test's own puts the bound's mission in chapter 2.
TEST_F(SingleMissionsMenu, ChapterButtonsPastTheBoundsChapterHide) {
    // The bound is M1030 in both cases. If the second group holds SM_M1030, chapter 2 is the last
    // one open: C1 and C2 show and C3 hides. If it holds SM_M1025 instead, no group holds the
    // bound and all three show.
    struct Case {
        const char* name;
        const char* chapter2;
        std::vector<bool> shown;  // SM_C1..SM_C3
    };
    const Case cases[] = {
        {"bound in chapter 2", "button SM_M1030 0 0.3 0.2 0.05 group=SM_Menu2\n", {true, true, false}},
        {"bound in no chapter", "button SM_M1025 0 0.3 0.2 0.05 group=SM_Menu2\n", {true, true, true}},
    };
    startWithProbe();
    fs::create_directories(dir_ / "ui");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the file again empties it, so each case writes a whole new layout. SM_C2 and
        // SM_C3 are also made members of SM_Menu1, since it is that group the test puts on show.
        std::ofstream(dir_ / "ui" / "chapters.txt")
            << "group Chapters 0 0\nbutton SM_C2 0.6 0.5 0.05 0.05 group=Chapters\n"
            << "button SM_C3 0.7 0.5 0.05 0.05 group=Chapters\n"
            << "group SM_Menu1 0 0\nbutton SM_M1010 0 0.5 0.2 0.05 group=SM_Menu1\n"
            << "button SM_C1 0.5 0.5 0.05 0.05 group=SM_Menu1\nmember SM_Menu1 SM_C2 0.6 0.5\n"
            << "member SM_Menu1 SM_C3 0.7 0.5\ngroup SM_Menu2 0 0\n"
            << c.chapter2 << "group SM_Menu3 0 0\n";
        // The layout loaded so far has to go first. Its groups hold SM_M1030 in chapter 1 and
        // would otherwise decide where the bound lies.
        KxUIManager::Shutdown();
        // The directory is global, so it is kept and put back after the load; later loads again
        // find the game's own layouts.
        const std::string kept = KxUIManager::Directory();
        KxUIManager::SetDirectory((dir_ / "ui").string());
        ASSERT_TRUE(KxUIManager::LoadUIFile("chapters.txt"));
        KxUIManager::SetDirectory(kept);
        record().missionChapter = 1;
        build(singleMissionsEntry);
        EXPECT_EQ((std::vector<bool>{visible("SM_C1"), visible("SM_C2"), visible("SM_C3")}), c.shown);
    }
}

TEST_F(SingleMissionsMenu, BackAndKeysChooseWhereToGo) {
    struct Case {
        const char* name;
        // A maker instead of an event, so that each case creates a fresh one at its turn. The
        // casts in the lambdas are needed because a lambda converts to this pointer type only if
        // it returns exactly KxEvent*.
        KxEvent* (*make)();
        bool editor;
        const char* branch;
        bool showAllAfter;
    };
    const Case cases[] = {
        {"Back", [] { return new KxEvent(50048); }, false, "MainMenu", false},
        {"Escape", [] { return static_cast<KxEvent*>(new KxKeyEvent(1, kEscape)); }, false, "MainMenu", false},
        {"Enter in the editor shows all", [] { return static_cast<KxEvent*>(new KxKeyEvent(1, kEnter)); }, true,
         "SingleMissionsMenu", true},
        {"Enter outside the editor", [] { return static_cast<KxEvent*>(new KxKeyEvent(1, kEnter)); }, false, nullptr,
         false},
        {"another key", [] { return static_cast<KxEvent*>(new KxKeyEvent(1, kSpaceKey)); }, true, nullptr, false},
    };
    startWithProbe();
    probeMenu(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        puzzleEditorEnabled = c.editor;
        record().showAllMissions = false;
        record().wantedBranch = nullptr;
        // Guard lines are kept here, unlike in the other traces: the test checks that the guard is
        // asked exactly once for each event and that its line ends in 1 when the row is taken and
        // in 0 when it is refused.
        TraceText trace;
        toProbe(c.make());
        if (c.branch) EXPECT_STREQ(record().wantedBranch, c.branch);
        else EXPECT_EQ(record().wantedBranch, nullptr);
        EXPECT_EQ(record().showAllMissions, c.showAllAfter);
        const Lines guards = only(trace.Take(), "guard");
        ASSERT_EQ(guards.size(), 1u);
        EXPECT_EQ(guards[0].back(), c.branch ? '1' : '0') << guards[0];
    }
    // Enter in the editor toggles: a second press hides the locked missions again.
    puzzleEditorEnabled = true;
    // Show-all is set by hand, so this press can only switch it off. The editor flag is global and
    // is put back at the end, so that later tests run without it.
    record().showAllMissions = true;
    toProbe(new KxKeyEvent(1, kEnter));
    EXPECT_FALSE(record().showAllMissions);
    puzzleEditorEnabled = false;
}

TEST_F(SingleMissionsMenu, AChapterRebuildsOnlyWhenItIsAnotherOne) {
    startWithProbe();
    probeMenu(2);
    record().missionChapter = 2;
    record().wantedBranch = nullptr;
    // The chapter already on show is asked for. No branch may be set, because a branch would close
    // the group and build the same one again.
    toProbe(new IntEvent(50049, 2));
    EXPECT_EQ(record().wantedBranch, nullptr);
    toProbe(new KxEvent(50049));  // a chapter command without its number is ignored
    EXPECT_EQ(record().wantedBranch, nullptr);
    EXPECT_EQ(record().missionChapter, 2);
    toProbe(new IntEvent(50049, 3));
    EXPECT_EQ(record().missionChapter, 3);
    EXPECT_STREQ(record().wantedBranch, "SingleMissionsMenu");
}

// Codes are compared as text with the bound: M1030 is not after M1030 and starts, M1031 is and
// does not, unless show-all is on. M4069 is turned into the space Credits, and M0001 leads to the
// briefing without touching the portal.
TEST_F(SingleMissionsMenu, AMissionStartsWhenItIsPlayable) {
    struct Case {
        const char* code;
        bool showAll;
        const char* branch;  // null: nothing
        const char* target;
    };
    const Case cases[] = {
        {"M1030", false, "ExitViaPortal", "M1030"},  // the bound itself is playable
        {"M1031", false, nullptr, "old"},
        {"M2040", false, nullptr, "old"},
        {"M2040", true, "ExitViaPortal", "M2040"},
        {"M4069", true, "ExitViaPortal", "Credits"},
        // "Credits" sorts before every mission code, so the credits always start when asked.
        {"M4069", false, "ExitViaPortal", "Credits"},
        {"M0001", false, "Briefing", "old"},
    };
    startWithProbe();
    probeMenu(2);
    // No menu is built in this test, so the bound that the entry would set has to be put in by
    // hand.
    record().highestMission = "M1030";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.code << (c.showAll ? " show-all" : ""));
        record().showAllMissions = c.showAll;
        record().wantedBranch = nullptr;
        record().briefingPage = 3;
        portalRecord.targetSpace = "old";
        portalRecord.portalExitPending = true;
        toProbe(new StringEvent(50050, c.code));
        if (c.branch) EXPECT_STREQ(record().wantedBranch, c.branch);
        else EXPECT_EQ(record().wantedBranch, nullptr);
        EXPECT_EQ(portalRecord.targetSpace, c.target);
        EXPECT_EQ(portalRecord.portalExitPending, std::strcmp(c.target, "old") == 0);
        EXPECT_EQ(record().briefingPage, 3) << "the briefing opens at the page it had";
    }
}

// ---------------------------------------------------------------- the briefing

using Briefing = MenuScene;

TEST_F(Briefing, APageLabelsItsButtonsAndRaisesAQuietVoice) {
    startWithProbe();
    setVoiceGain(0.1f);
    record().briefingPage = 2;
    // Both flags stand as a finished page would leave them. The entry must clear them, or the new
    // page would count as spoken before its line had begun.
    record().briefingVoiceDone = record().briefingVoiceStarted = true;
    TraceText trace({.guards = false});
    build(briefingEntry);
    const Lines lines = trace.Take();
    EXPECT_STREQ(record().currentMenu, "Briefing");
    EXPECT_FALSE(record().briefingVoiceDone);
    EXPECT_FALSE(record().briefingVoiceStarted);
    // A player's level of 0.1 is lifted to 0.5 for the voice that plays, while the stored level
    // remains 0.1 so that it can be put back when the briefing is quit.
    EXPECT_FLOAT_EQ(playingVoiceGain(), 0.5f);
    EXPECT_FLOAT_EQ(getVoiceGain(), 0.1f) << "the player's level stays";
    EXPECT_TRUE(panelShows("BriefingPage02"));
    EXPECT_EQ(shown("BriefingPanel"), "Your Orders");
    EXPECT_EQ(shown("BriefingBack"), "Previous");
    EXPECT_EQ(shown("BriefingNext"), "Onward");
    EXPECT_EQ(shown("BriefingQuit"), "Enough");
    EXPECT_EQ(only(lines, "sound play").size(), 1u);
    EXPECT_TRUE(only(lines, "send").empty());
    EXPECT_FALSE(panelButtonsShown);
}

// Only pages 1 and 2 have groups; 0 and 3 are the steps just outside them. For a page without a
// group the entry sends 50052, the Quit command, and does so without the sound of a menu
// appearing.
TEST_F(Briefing, APageThatIsMissingEndsTheBriefing) {
    startWithProbe();
    for (int page : {0, 3, -1}) {
        SCOPED_TRACE(page);
        record().briefingPage = page;
        TraceText trace({.guards = false});
        build(briefingEntry);
        const Lines lines = trace.Take();
        EXPECT_TRUE(has(lines, "send flow @50052"));
        EXPECT_TRUE(only(lines, "sound play").empty());
    }
}

TEST_F(Briefing, EachPageSpeaksItsLineAndTurnsWhenItIsOver) {
    startWithProbe();
    record().briefingPage = 1;
    build(briefingEntry);
    // Stands in for the machine's update, so each step of the page can be checked by itself: wait
    // for the fade, start the line, wait for its end, note that it is done, turn the page. Noting
    // and turning take two separate polls.
    auto poll = [&] { briefingPoll(record(), behaviour()); };

    poll();
    EXPECT_FALSE(record().briefingVoiceStarted) << "not while the page fades in";
    // Long enough for the fade to finish. The tick moves the clock, and animateMenu then lets the
    // panel take notice of it; the poll starts no line before that.
    KxDirector::instance()->Tick(0.6f);
    controlPanel->animateMenu();
    poll();
    EXPECT_TRUE(record().briefingVoiceStarted);
    ASSERT_TRUE(isVoicePlaying());
    EXPECT_STREQ(currentVoiceSource()->GetName(), "audio/voice/Greeting");
    poll();
    EXPECT_FALSE(record().briefingVoiceDone) << "the line is still spoken";
    // Just longer than the three seconds of the first line, so the next poll finds the voice
    // silent.
    KxDirector::instance()->Tick(3.1f);
    poll();
    EXPECT_TRUE(record().briefingVoiceDone);
    EXPECT_EQ(record().wantedBranch, nullptr);
    poll();
    EXPECT_EQ(record().briefingPage, 2);
    EXPECT_STREQ(record().wantedBranch, "Briefing");
}

TEST_F(Briefing, AChosenBranchCutsTheLine) {
    startWithProbe();
    record().briefingPage = 1;
    build(briefingEntry);
    KxDirector::instance()->Tick(0.6f);
    controlPanel->animateMenu();
    briefingPoll(record(), behaviour());
    ASSERT_TRUE(isVoicePlaying());
    // A choice made while the line is spoken. The poll has to stop the voice, and the page must
    // stay at 1: a line that was cut must not be taken for one that ended, which would turn the
    // page and replace the player's choice.
    record().wantedBranch = "MainMenu";
    briefingPoll(record(), behaviour());
    EXPECT_FALSE(isVoicePlaying());
    EXPECT_EQ(record().briefingPage, 1);
}

TEST_F(Briefing, ALineThatCannotBePlayedCountsAsSpoken) {
    startWithProbe();
    record().briefingPage = 2;
    build(briefingEntry);
    // Cleared after the build, so the page and its labels are in place and only the voice lookup
    // fails. The first poll still marks the line as started, the second as done and the third
    // turns to page 3, so a missing file cannot hold the briefing up.
    Localize::Clear();  // no file for the page's cue
    KxDirector::instance()->Tick(0.6f);
    controlPanel->animateMenu();
    briefingPoll(record(), behaviour());
    EXPECT_TRUE(record().briefingVoiceStarted);
    EXPECT_FALSE(isVoicePlaying());
    briefingPoll(record(), behaviour());
    briefingPoll(record(), behaviour());
    EXPECT_EQ(record().briefingPage, 3);
}

TEST_F(Briefing, PagesTurnBothWaysAndQuitGoesOnOrBack) {
    startWithProbe();
    probeMenu(3);
    record().briefingPage = 1;
    toProbe(new KxEvent(50051));
    EXPECT_EQ(record().briefingPage, 0) << "page 0: its group is missing, so the briefing quits";
    EXPECT_STREQ(record().wantedBranch, "Briefing");
    // From page 0, two steps forward give page 2. Back and Next only change the number and ask for
    // the briefing again; whether such a page exists is settled when it is built.
    toProbe(new KxEvent(50053));
    toProbe(new KxEvent(50053));
    EXPECT_EQ(record().briefingPage, 2);

    struct Case {
        const char* name;
        KxEvent* (*make)();
        int currentSlot;
        const char* branch;  // null: the quit is not taken
        const char* target;
    };
    // The current slot decides where a quit leads: in slot 3 it goes on to the first mission
    // M0010, and with -1, outside an adventure, back to the main menu. A key other than Escape is
    // refused by the guard, so the slot does not matter there.
    const Case cases[] = {
        {"quit in an adventure", [] { return new KxEvent(50052); }, 3, "ExitViaPortal", "M0010"},
        {"quit without one", [] { return new KxEvent(50052); }, -1, "MainMenu", "old"},
        {"Escape", [] { return static_cast<KxEvent*>(new KxKeyEvent(1, kEscape)); }, -1, "MainMenu", "old"},
        {"another key", [] { return static_cast<KxEvent*>(new KxKeyEvent(1, kEnter)); }, 3, nullptr, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentSlot(c.currentSlot);
        setVoiceGain(0.1f);
        // Puts the playing level at 0.5 as a briefing page would. A quit must bring it back to
        // 0.1, while the refused key has to leave it at 0.5.
        setVoiceAudible(true);
        record().wantedBranch = nullptr;
        portalRecord.targetSpace = "old";
        portalRecord.portalExitPending = true;
        toProbe(c.make());
        if (c.branch) EXPECT_STREQ(record().wantedBranch, c.branch);
        else EXPECT_EQ(record().wantedBranch, nullptr);
        EXPECT_EQ(portalRecord.targetSpace, c.target);
        EXPECT_EQ(portalRecord.portalExitPending, std::strcmp(c.target, "old") == 0);
        EXPECT_FLOAT_EQ(playingVoiceGain(), c.branch ? 0.1f : 0.5f) << "the quit puts the voice level back";
        setVoiceAudible(false);
    }
}


// ---------------------------------------------------------------- through the menu cycle

using AdventureLife = MenuScene;

TEST_F(AdventureLife, AUsedCardContinuesItsAdventureInItsSpace) {
    slot(2, "gf_work", kSlotTime);
    start();
    openAdventureMenu();
    EXPECT_TRUE(panelShows("AdvGroup"));
    EXPECT_EQ(shown("AdvCard2"), "\n\n2000-02-29") << "a space without a name text";
    click("AdvCard2");
    EXPECT_STREQ(record().wantedBranch, "ExitViaPortal");
    EXPECT_EQ(getCurrentSlot(), 2);
    stepUntil("PuzzleLoadingState");
    EXPECT_EQ(portalRecord.targetSpace, "gf_work");
    EXPECT_EQ(controlPanel->group(), nullptr) << "the menu closed first";
    // Runs until the loading state is left, at most 200 updates. The checks after it tell whether
    // the space was really loaded, so the limit needs no failure of its own.
    for (int i = 0; i < 200 && std::strcmp(flowState(), "PuzzleLoadingState") == 0; ++i) step();
    EXPECT_EQ(currentSpaceName, "GF_WORK");
    EXPECT_NE(actor("floor"), nullptr);
    EXPECT_EQ(getCurrentSlot(), 2) << "the adventure goes on in its slot";
}

TEST_F(AdventureLife, ANewAdventureIsBriefedPageByPageAndThenStartsItsFirstMission) {
    start();
    openAdventureMenu();
    click("AdvCard0");
    EXPECT_EQ(getCurrentSlot(), 0);
    // Every change of the group on show, and every line spoken, in order.
    Lines groups, voices;
    // Sampled once after each update, and only changes are noted. An empty name would appear
    // between two groups if any update ended without a menu, so the expected list, with one empty
    // name at its end, also rules out a gap between the pages.
    for (int i = 0; i < 400 && std::strcmp(flowState(), "PuzzleLoadingState") != 0; ++i) {
        step();
        KxUIGroup* g = controlPanel->group();
        const std::string name = g ? g->GetName() : "";
        if (groups.empty() || groups.back() != name) groups.push_back(name);
        NiA3dSource* v = currentVoiceSource();
        // The source is tested first because there may be none. A voice counts only while it is
        // playing, so each line is noted once, when it begins.
        if (v && isVoicePlaying() && (voices.empty() || voices.back() != v->GetName())) voices.push_back(v->GetName());
    }
    EXPECT_EQ(groups, (Lines{"AdvGroup", "BriefingPage01", "BriefingPage02", ""}))
        << "each group closes before the next one is built in the same update";
    EXPECT_EQ(voices, (Lines{"audio/voice/Greeting", "audio/voice/Taunt"}));
    ASSERT_STREQ(flowState(), "PuzzleLoadingState");
    EXPECT_EQ(portalRecord.targetSpace, "M0010");
    EXPECT_EQ(getCurrentSlot(), 0);
}

TEST_F(AdventureLife, AnEraseIsAskedAndOnlyYesClearsTheSlot) {
    struct Case {
        const char* answer;
        bool cleared;
    };
    const Case cases[] = {{"MenuNoButton", false}, {"MenuYesButton", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Saved anew for each answer, because the previous case has taken the whole game down and
        // a Yes would have cleared the slot.
        slot(3, "gf_work", kSlotTime);
        start();
        openAdventureMenu();
        click("AdvErase");
        step();
        settleIn("AdventureMenuState");
        EXPECT_TRUE(record().eraseMode);
        EXPECT_EQ(shown("AdvTitle"), "Erase which?");
        EXPECT_FALSE(visible("AdvErase"));
        click("AdvCard1");  // a free slot: nothing to erase
        EXPECT_EQ(record().wantedBranch, nullptr);
        step();
        EXPECT_FALSE(controlPanel->isClosing());
        EXPECT_TRUE(record().eraseMode);
        click("AdvCard3");
        // The used card leads to the question and switches erase mode off at the same time. That
        // is why either answer returns to the ordinary adventure menu, as the checks after the
        // click expect.
        settleIn("YesNoMenuState");
        EXPECT_EQ(shown("MenuRUSureTitle"), "Erase it?");
        click(c.answer);
        step();
        settleIn("AdventureMenuState");
        EXPECT_FALSE(record().eraseMode);
        EXPECT_EQ(shown("AdvTitle"), "Adventures");
        EXPECT_EQ(slotSpace(3), c.cleared ? "" : "gf_work");
        EXPECT_EQ(shown("AdvCard3"), c.cleared ? "New adventure" : "\n\n2000-02-29");
        // Gives the next answer a fresh game. The loop has to end with SetUp, since the framework
        // runs TearDown once more after the test.
        TearDown();
        SetUp();
    }
}

// The probe has no key row for the adventure menu, so its keys are tried here, through the real
// machine. Escape acts as Back does: the first press only drops erase mode and rebuilds the menu,
// the second leaves it.
TEST_F(AdventureLife, EscapeLeavesEraseModeFirstAndThenTheMenu) {
    start();
    openAdventureMenu();
    click("AdvErase");
    step();
    settleIn("AdventureMenuState");
    ASSERT_TRUE(record().eraseMode);
    key(kEscape);
    EXPECT_FALSE(record().eraseMode);
    step();
    settleIn("AdventureMenuState");
    EXPECT_TRUE(visible("AdvErase"));
    key(kSpaceKey);  // not Escape: the menu stays
    EXPECT_EQ(record().wantedBranch, nullptr);
    key(kEscape);
    stepUntil("MainMenuState");
}

using SingleMissionsLife = MenuScene;

TEST_F(SingleMissionsLife, TheHeadquartersOpenAChapterAndAMissionStarts) {
    start();
    loadFirst("gf_hq");
    settleIn("MainMenuState");
    click("MenuSingleMissionsButton");
    settleIn("SingleMissionsMenuState");
    EXPECT_TRUE(panelShows("SM_Menu1"));
    EXPECT_EQ(shown("SM_M1010"), "First Workshop");
    // The chapter on show again: nothing closes.
    toFlow(new IntEvent(50049, 1));
    EXPECT_EQ(record().wantedBranch, nullptr);
    step();
    EXPECT_FALSE(controlPanel->isClosing());
    // Another chapter: the old group closes, the new one is built.
    toFlow(new IntEvent(50049, 3));
    // One update starts the closing but does not finish it, which is what the next check relies
    // on. settleIn then waits until chapter 3 is built and idle.
    step();
    EXPECT_TRUE(controlPanel->isClosing());
    settleIn("SingleMissionsMenuState");
    EXPECT_TRUE(panelShows("SM_Menu3"));
    EXPECT_FALSE(visible("SM_M1010")) << "closed with its group";
    EXPECT_FALSE(visible("SM_M3010")) << "locked";
    // Chapter 3 offers nothing to click while its missions are locked, so the test returns to
    // chapter 1 before it starts one.
    toFlow(new IntEvent(50049, 1));
    step();
    settleIn("SingleMissionsMenuState");
    click("SM_M1020");
    stepUntil("PuzzleLoadingState");
    EXPECT_EQ(portalRecord.targetSpace, "M1020");
    // A single mission belongs to no adventure, so no slot may become the current one.
    EXPECT_EQ(getCurrentSlot(), -1);
}

TEST_F(SingleMissionsLife, AMissingChapterAndEscapeGoBackToTheMainMenu) {
    struct Case {
        const char* name;
        bool missingChapter;
    };
    for (const Case& c : {Case{"missing chapter", true}, Case{"Escape", false}}) {
        SCOPED_TRACE(c.name);
        start();
        // Set after start, which brings up the record, and before the load, which acts on it: the
        // headquarters then open in the single-missions menu instead of the main menu.
        record().selectMissionOnLoad = true;  // as the reward menu's select-mission asks
        loadFirst("gf_hq");
        ASSERT_STREQ(flowState(), "SingleMissionsMenuState");
        EXPECT_TRUE(panelShows("SM_Menu1"));
        settleIn("SingleMissionsMenuState");
        // There is no group for chapter 7. The chapter is accepted and the menu closes; the build
        // then fails to find the group and sends Back, which leads to the main menu.
        if (c.missingChapter) toFlow(new IntEvent(50049, 7));
        else key(kEscape);
        stepUntil("MainMenuState");
        TearDown();
        SetUp();
    }
}

// Follows the same briefing as a new adventure but with no current slot. Going back from page 1
// gives page 0, whose build sends Quit, and without a slot Quit chooses the main menu instead of
// M0010.
TEST_F(SingleMissionsLife, TheBriefingOutsideAnAdventureReturnsToTheMainMenu) {
    start();
    loadFirst("gf_hq");
    settleIn("MainMenuState");
    click("MenuSingleMissionsButton");
    settleIn("SingleMissionsMenuState");
    toFlow(new StringEvent(50050, "M0001"));
    settleIn("BriefingState");
    EXPECT_TRUE(panelShows("BriefingPage01"));
    click("BriefingBack");  // page 0 is missing: the briefing ends
    stepUntil("MainMenuState");
    EXPECT_EQ(getCurrentSlot(), -1);
}

}  // namespace
