// The game-flow plug-in as the host runs it: the real Gv3107.so on an actor of a level,
// driven by injected events, the host's input script, keys and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "flow/GameFlowEvents.h"
#include "frame/Frame.h"
#include "host/Game.h"
#include "ni/NiA3dSound.h"
#include "rootcore/KxEvent.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"
#include "statecore/Statecore.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = KX_DATA_DIR;

// Every event queued for the game-flow actor, and every message and record line.
class Capture : public KxTraceSink {
public:
    // The members are built before this body runs, so a record that arrives right after SetSink
    // already finds the vectors ready. The sink that was set before is kept and put back by the
    // destructor, so captures must end in the reverse order of their making, which block scope
    // gives. While one is installed the earlier sink gets nothing, as Record() passes nothing on.
    Capture() { previous_ = kxtrace::SetSink(this); }
    ~Capture() override { kxtrace::SetSink(previous_); }
    // Codes are kept in the order they were sent, and only for the actor whose instance name is
    // "flow", the name start() writes into its level. The pointers are tested first because a
    // record may come without a receiver or a text.
    void Record(const KxTraceRecord& r) override {
        if (r.kind == KxTraceKind::Sent && r.to && std::strcmp(r.to, "flow") == 0) sent.push_back(r.code);
        if (r.kind == KxTraceKind::Message && r.text) lines.emplace_back(r.text);
    }
    // The commands (50000 and up) sent to the game-flow actor.
    std::vector<int> Commands() const {
        // Drops the raw input codes and keeps the order: sent codes 7, 50, 54, 50000, 8 give just
        // 50000.
        std::vector<int> out;
        for (int c : sent)
            if (c >= 50000) out.push_back(c);
        return out;
    }
    bool Has(const std::string& part) const {
        // A part of a line is enough for a match, so a caller that looks for a number must include
        // what delimits it, as the layout test does with ":1:".
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::vector<int> sent;
    std::vector<std::string> lines;

private:
    KxTraceSink* previous_;
};

// A second behaviour on the game-flow actor that keeps the payload of 50049 and 50050.
struct PayloadRecord {
    std::vector<int> chapters;
    std::vector<std::string> missions;
};
// The test's own vectors, reached through globals because PayloadBehavior is built without
// arguments. While they are null keepPayload() stores nothing; a test sets them before its first
// click and nulls them before its local vectors end.
std::vector<int>* g_chapters = nullptr;
std::vector<std::string>* g_missions = nullptr;
// Tries both event types on the same event. A cast that does not fit gives null, so a chapter
// event fills only g_chapters and a mission event only g_missions.
void keepPayload(PayloadRecord&, KxBehavior* b) {
    if (auto* i = KxEventCast<gameflow::IntEvent>(b->getEvent()); i && g_chapters) g_chapters->push_back(i->GetValue());
    if (auto* s = KxEventCast<gameflow::StringEvent>(b->getEvent()); s && g_missions) g_missions->push_back(s->GetValue());
}
using PayloadRow = frame::Rows<PayloadRecord>;
// One state and one row: both codes run the same action and the state stays "Listening", so a run
// of several clicks is recorded click by click.
const frame::Layout<PayloadRecord> kPayloadLayout{
    "PayloadMachine",
    "Listening",
    {PayloadRow::state("Listening", frame::Top)},
    {{"Listening", {50049, 50050}, nullptr, keepPayload, "Listening", frame::Internal}},
};
class PayloadMachine final : public frame::Machine<PayloadRecord> {
public:
    PayloadMachine() : Machine(kPayloadLayout) {}
};
class PayloadBehavior final : public frame::Behavior<PayloadMachine> {
public:
    PayloadBehavior() : Behavior("payload") {}
};
frame::Unloader<PayloadBehavior::Machines> g_payloadUnloader;

class GameFlowPlugin : public ::testing::Test {
protected:
    // The order matters. The configuration tables, the texts and the director are shared by the
    // whole process, so leftovers of an earlier test are cleared before the configuration is
    // loaded, and the game is made only after that. Tests may still change ConfigState between
    // SetUp() and start(), because the plug-in's set-up runs with the level.
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxflow");
        fs::create_directories(dir_);
        KxInfo::Clear(ConfigState);
        KxInfo::Clear(GameState);
        Localize::Clear();
        std::string error;
        ASSERT_TRUE(KxInfo::Load(ConfigState, kData + "/config/ConfigState.txt", error)) << error;
        // GameState gets a file in the scratch directory, away from the shared data folder.
        // TearDown() takes the name away again before it deletes that directory.
        KxInfo::SetFile(GameState, (dir_ / "GameState.txt").string());
        // A step lasts a thirtieth of a second, so 60 steps make two seconds. The times in the
        // input scripts and the bounds on the number of updates in the tests rest on this.
        game_ = std::make_unique<host::Game>(host::GameOptions{"", kData, 1.0f / 30.0f, 0});
        ASSERT_TRUE(game_->Plugins().LoadFile(testing_support::PluginDir() + "/Gv3107.so", error)) << error;
        // The baselines are taken after the plug-in is loaded and before a level exists. What the
        // library itself creates on loading is thus part of them, and a later difference comes
        // from the level and the game flow.
        objects_ = NiRefObject::LiveCount();
        events_ = KxEvent::LiveCount();
        records_ = KxHFSM::LiveRecordCount();
        behaviours_ = KxBehavior::LiveCount();
    }
    // The game goes first, while the director and the tables it was built on are still there; the
    // scratch directory goes last, when nothing refers to a file in it.
    void TearDown() override {
        game_.reset();
        // The scene root still holds the plug-in's space: it goes now, not at exit.
        KxDirector::instance()->Reset();
        KxInfo::Clear(ConfigState);
        KxInfo::Clear(GameState);
        KxInfo::SetFile(GameState, "");
        Localize::Clear();
        fs::remove_all(dir_);
    }
    // Writes and loads a level whose "flow" actor carries the GV3107 behaviour; extraActors is put
    // after it as it stands. ASSERT_TRUE needs a function returning void, and a failure leaves
    // only start(): the test is marked failed but carries on with its next line. The same holds
    // for step().
    void start(const char* extraActors = "") {
        const std::string path = (dir_ / "level.lvl").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before LoadLevel() opens the file.
        std::ofstream(path) << "space Test\nactor TESTENV env1 -\nend\nactor TESTIDLE flow GV3107\nend\n" << extraActors;
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
        ASSERT_TRUE(flow());
    }
    // Looks the actor up anew on each call and gives null when no space is loaded, so the answer
    // follows a change of level.
    KxActor* flow() const { return game_->Space() ? game_->Space()->GetActorByInstanceName("flow") : nullptr; }
    // Index 0 is the behaviour named in the level file; the payload listener that one test adds is
    // a second one.
    KxBehavior* behaviour() const { return flow() ? flow()->GetBehavior(0) : nullptr; }
    // Hands the new event over and does not delete it; the teardown test proves that events are
    // freed by comparing their live count. SendEvent() only queues, so the drain is what lets a
    // test check the outcome on the next line without a step.
    void send(KxEvent* e) {
        KxEventManager::SendEvent(flow(), e);
        KxEventManager::Drain();
    }
    void send(int code) { send(new KxEvent(code)); }
    // The event names its element itself, so the position can stay at zero and no layout rectangle
    // has to be hit.
    void click(const char* element, const char* state) { send(new KxButtonEvent(54, 0.0f, 0.0f, element, state)); }
    void step(int n = 1) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    // Gives an empty string when there is no behaviour or no active state. EXPECT_STREQ then fails
    // with a readable message, and the strcmp loops of the boot test end, where a null pointer
    // would crash them.
    const char* activeIn(int machine) const {
        KxBehavior* b = behaviour();
        KxParent* p = b ? b->GetActiveState(b->GetMachine(machine)) : nullptr;
        return p ? p->getName() : "";
    }
    // The plug-in's own "MainSpace" under the scene root (the host's space is another).
    KxSpace* pluginSpace() const {
        NiNode* root = KxDirector::instance()->GetSceneRoot();
        for (unsigned i = 0; i < root->GetArrayCount(); ++i) {
            auto* s = NiDynamicCast<KxSpace>(root->GetAt(i));
            // The cast gives null for children that are not spaces, so these are passed over. The
            // host's space is ruled out by its pointer and not by its name.
            if (s && s != game_->Space() && std::strcmp(s->GetName(), "MainSpace") == 0) return s;
        }
        return nullptr;
    }
    void writeFile(const fs::path& path, const std::string& text) {
        // Makes the parent folders first, so a test can write "ui/Bad.txt" into a scratch
        // directory that has no "ui" yet.
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    fs::path dir_;
    std::unique_ptr<host::Game> game_;
    long objects_ = 0, events_ = 0, records_ = 0, behaviours_ = 0;
};

TEST_F(GameFlowPlugin, BuildsTheThreeMachinesInOrderAndRestsInPlayIdle) {
    start();
    KxBehavior* b = behaviour();
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->getName(), "GV3107");
    // The order is part of the contract: the other tests ask for a machine by these numbers, as in
    // activeIn(2) for the game flow, so a machine moved to another index would make them look at
    // the wrong one.
    ASSERT_EQ(b->GetNumMachines(), 3);
    EXPECT_STREQ(b->GetMachine(0)->getName(), "TrainingMachine");
    EXPECT_STREQ(b->GetMachine(1)->getName(), "InputMachine");
    EXPECT_STREQ(b->GetMachine(2)->getName(), "GameFlowMachine");
    EXPECT_STREQ(activeIn(0), "TrainingIdleState");
    EXPECT_STREQ(activeIn(1), "InputState");
    EXPECT_STREQ(activeIn(2), "PlayIdleState");
}

TEST_F(GameFlowPlugin, SetUpLoadsTheLayoutRoutesInputAndMakesMainSpace) {
    // Must exist before start(), since the layout and sound lines are traced while the level
    // loads.
    Capture capture;
    start();
    EXPECT_TRUE(capture.Has("ui layout UILayout.txt"));
    ASSERT_TRUE(KxUIManager::GetButton("GoStop"));
    EXPECT_EQ(KxUIManager::UIEventRcvr.get(), flow());
    ASSERT_TRUE(KxUIManager::GetButton("ModeButton"));
    EXPECT_STREQ(KxUIManager::GetButton("ModeButton")->GetStateName(), "GameMode");
    EXPECT_EQ(KxKeyboard::RouteFor(27), flow());
    EXPECT_FLOAT_EQ(NiA3dSoundSystem::GetUnitsPerMeter(), 25.0f);
    EXPECT_FLOAT_EQ(NiA3dSoundSystem::GetDistanceModelScale(), 0.5f);
    EXPECT_TRUE(capture.Has("sound add audio/ThemeIntro.kxs+audio/ThemeLoop.kxs"));
    EXPECT_TRUE(capture.Has("sound add audio/RewardMusic.kxs"));
    EXPECT_TRUE(capture.Has("sound add audio/MurkIntro.kxs+audio/MurkLoop.kxs"));
    KxSpace* space = pluginSpace();
    ASSERT_TRUE(space);
    EXPECT_EQ(space->GetParent(), KxDirector::instance()->GetSceneRoot());

    // The mouse routes: moves and both buttons reach the game-flow actor.
    capture.sent.clear();
    KxMouse::Move(0.5f, 0.5f);
    KxMouse::ButtonDown(1);
    KxMouse::ButtonUp(1);
    KxMouse::ButtonDown(4);
    KxMouse::ButtonUp(4);
    KxMouse::DoubleClick(1);
    KxMouse::DoubleClick(4);
    KxEventManager::Drain();
    // Read against the calls above: the move gives 9, button 1 down and up 7 and 8, button 4 down
    // and up 12 and 13, and the double clicks 6 for button 1 and 11 for button 4.
    EXPECT_EQ(capture.sent, (std::vector<int>{9, 7, 8, 12, 13, 6, 11}));
}

TEST_F(GameFlowPlugin, WithoutUIFileTheDefaultLayoutLoadsAndTheEditorShowsPEMode) {
    // Set without a value, this leaves UIFile empty. Both settings have to be made before start(),
    // because the set-up reads them once the level brings the actor in.
    KxInfo::Set(ConfigState, "UIFile");
    KxInfo::Set(ConfigState, "PuzzleEditor", true);
    start();
    ASSERT_TRUE(KxUIManager::GetButton("ModeButton"));
    EXPECT_STREQ(KxUIManager::GetButton("ModeButton")->GetStateName(), "PEMode");
}

// 23 with a menu open: the whole teardown runs, and once the actor and the space are gone
// nothing the game flow made is left.
TEST_F(GameFlowPlugin, TeardownOn23FreesEverythingEvenWithAMenuOpen) {
    start();
    send(50008);  // the game menu
    step(2);
    EXPECT_STREQ(activeIn(2), "MainMenuState") << "the menu stays open";
    // The teardown starts from an open menu, not from PlayIdleState, so what the menu made has to
    // be freed as well for the counts below to match.
    send(23);
    EXPECT_STREQ(activeIn(0), "TrainingIdleState");
    EXPECT_STREQ(activeIn(1), "DormantState");
    EXPECT_STREQ(activeIn(2), "DormantState");
    EXPECT_EQ(KxUIManager::GetButton("GoStop"), nullptr);
    EXPECT_EQ(KxUIManager::UIEventRcvr.get(), nullptr);
    EXPECT_EQ(KxKeyboard::RouteFor(27), nullptr);
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), 0);
    // The root keeps the space it was given until the director lets it go.
    NiPointer<KxSpace> space = pluginSpace();
    ASSERT_TRUE(space);
    // The local NiPointer holds the space while the root gives up its reference. Clearing that
    // pointer afterwards lets the space end before the counts are compared; kept any longer, it
    // would show up as a live object.
    KxDirector::instance()->GetSceneRoot()->DetachChild(space);
    space = nullptr;
    game_->Shutdown();
    // Compared after Shutdown(), with the library still loaded, just as when the baselines were
    // taken. A surplus is something the level or the game flow left behind; a lower number would
    // mean that something from before the level was freed.
    EXPECT_EQ(NiRefObject::LiveCount(), objects_);
    EXPECT_EQ(KxEvent::LiveCount(), events_);
    EXPECT_EQ(KxHFSM::LiveRecordCount(), records_);
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours_);
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

struct Row {
    const char* element;
    const char* state;  // null: any
    int command;
};
// The button table as the game defines it: every click and the command it must give.
const Row kButtons[] = {
    {"Menu", nullptr, 50008}, {"Nav_InOut", nullptr, 50058}, {"Nav_Pivot", nullptr, 50059},
    {"Nav_Slide", nullptr, 50060}, {"Nav_Orbit", nullptr, 50061}, {"PrevCam", nullptr, 50062},
    {"NextCam", nullptr, 50063}, {"RotateCW", nullptr, 50011}, {"RotateCCW", nullptr, 50012},
    {"Delete", nullptr, 50015}, {"Info", nullptr, 50016}, {"Hint", nullptr, 50017},
    {"MenuContButton", nullptr, 50025}, {"MenuCancelButton", nullptr, 50025},
    {"MenuRestartMissionButton", nullptr, 50026}, {"MenuQuitAdvButton", nullptr, 50028},
    {"MenuOptionsButton", nullptr, 50027}, {"MenuSkipTutButton", nullptr, 50031},
    {"MenuExitButton", nullptr, 50024}, {"MenuAdventureButton", nullptr, 50038},
    {"MenuSingleMissionsButton", nullptr, 50039}, {"MenuYesButton", nullptr, 50029},
    {"MenuNoButton", nullptr, 50030}, {"MenuRewardContinueButton", nullptr, 50032},
    {"MenuRewardInstantReplayButton", nullptr, 50033}, {"MenuRewardSelectMissionButton", nullptr, 50034},
    {"MenuRewardReturnHQButton", nullptr, 50035}, {"MenuAbortTryAgainButton", nullptr, 50036},
    {"MenuAbortReturnHQButton", nullptr, 50037}, {"AdvErase", nullptr, 50040}, {"AdvBack", nullptr, 50041},
    {"AdvCard0", nullptr, 50042}, {"AdvCard1", nullptr, 50043}, {"AdvCard2", nullptr, 50044},
    {"AdvCard3", nullptr, 50045}, {"AdvCard4", nullptr, 50046}, {"AdvCard5", nullptr, 50047},
    {"SM_Back", nullptr, 50048}, {"BriefingBack", nullptr, 50051}, {"BriefingQuit", nullptr, 50052},
    {"BriefingNext", nullptr, 50053}, {"GoStop", nullptr, 50000}, {"ICam", nullptr, 50001},
    {"R4411", nullptr, 50002}, {"R4412", nullptr, 50003}, {"R4413", nullptr, 50004}, {"R4414", nullptr, 50005},
    {"R4415", nullptr, 50006}, {"R4416", nullptr, 50007}, {"SmartCam", "On", 50065}, {"SmartCam", "Off", 50064},
    {"LockButton", "Locked", 50021}, {"LockButton", "UnLocked", 50020}, {"ModeButton", "PEMode", 50022},
    {"ModeButton", "GameMode", 50023}, {"OptionsModePrevious", nullptr, 50066}, {"OptionsModeNext", nullptr, 50067},
    {"OptionsBrightDecrease", nullptr, 50068}, {"OptionsBrightIncrease", nullptr, 50069},
    {"OptionsGammaDecrease", nullptr, 50070}, {"OptionsGammaIncrease", nullptr, 50071},
    {"OptionsMouseDecrease", nullptr, 50072}, {"OptionsMouseIncrease", nullptr, 50073},
    {"OptionsMusicDecrease", nullptr, 50074}, {"OptionsMusicIncrease", nullptr, 50075},
    {"OptionsVoiceDecrease", nullptr, 50076}, {"OptionsVoiceIncrease", nullptr, 50077},
    {"OptionsSoundDecrease", nullptr, 50078}, {"OptionsSoundIncrease", nullptr, 50079},
    {"OptionsOK", nullptr, 50080}, {"OptionsCancel", nullptr, 50081}, {"OptionsDefaults", nullptr, 50082},
    {"OptionsAdvanced", nullptr, 50083}, {"AdvOptionsShadowsButton", nullptr, 50095},
    {"AdvOptionsEnvAnimationButton", nullptr, 50096}, {"AdvOptionsEnvBackdropButton", nullptr, 50097},
    {"AdvOptionsLightMapsButton", nullptr, 50098}, {"AdvOptionsTextureHighButton", nullptr, 50099},
    {"AdvOptionsTextureMediumButton", nullptr, 50100}, {"AdvOptionsTextureLowButton", nullptr, 50101},
    {"AdvOptionsCancel", nullptr, 50102}, {"AdvOptionsRecommend", nullptr, 50103}, {"AdvOptionsOK", nullptr, 50104},
    {"BeltSink", nullptr, 50084}, {"BeltSinkSource", nullptr, 50084}, {"BeltSource", nullptr, 50084},
    {"ElectricSink", nullptr, 50084}, {"ElectricSource", nullptr, 50084}, {"RopeSink", nullptr, 50084},
    {"RopeSource", nullptr, 50084}, {"RopeEnd", nullptr, 50084}, {"Att_W7027", "pos", 50085},
    {"Att_W7027", "neg", 50086}, {"Att_W7127", "pos", 50087}, {"Att_W7127", "neg", 50088},
    {"Att_W7132", "pos", 50089}, {"Att_W7132", "neg", 50090}, {"Att_W7200", "pos", 50091},
    {"Att_W7200", "neg", 50092},
};

TEST_F(GameFlowPlugin, EveryButtonOfTheTableGivesItsCommandOnce) {
    // Pins the size of the table, so a row lost or added by mistake is noticed even though the
    // loop below would still pass.
    ASSERT_EQ(std::size(kButtons), 99u);
    start();
    for (const Row& row : kButtons) {
        // A new capture for each row keeps the commands of earlier clicks out. The game itself is
        // not restarted, so a row runs in whatever state the rows before it left, and the command
        // must come all the same.
        Capture capture;
        // "AnyState" stands in for a null state. It is not a state of the table, so a row that
        // passes with it shows that the button's state plays no part.
        click(row.element, row.state ? row.state : "AnyState");
        // Comparing the whole vector catches a command given twice as well as one that is missing
        // or wrong.
        EXPECT_EQ(capture.Commands(), std::vector<int>{row.command}) << row.element << "/" << (row.state ? row.state : "any");
    }
}

TEST_F(GameFlowPlugin, ClicksOutsideTheTableGiveNothing) {
    start();
    struct Case {
        int code;
        const char* element;
        const char* state;
    };
    // The near misses of the table: a state it does not list, a name in the wrong case, and
    // chapter buttons whose rest is not a whole number from 1 to 2147483647. "SM_C" has no digits,
    // "SM_C3a" has a letter after them, 0 and -4 are too low, and 2147483648 is one more than an
    // int holds, while the payload test accepts 2147483647.
    const Case cases[] = {
        {54, "SmartCam", "Maybe"}, {54, "LockButton", ""}, {50, "GoStop", ""}, {54, "NoSuchButton", ""},
        {54, "gostop", ""}, {54, "TBDragBut3", ""}, {54, "SM_C", ""}, {54, "SM_C0", ""}, {54, "SM_C3a", ""},
        {54, "SM_C-4", ""}, {54, "SM_C99999999999999999999", ""}, {54, "SM_C2147483648", ""},
        // The press that comes before a click: the click alone gives the command.
        {50, "SM_C2", ""}, {50, "SM_M1010", ""},
    };
    for (const Case& c : cases) {
        Capture capture;
        send(new KxButtonEvent(c.code, 0.0f, 0.0f, c.element, c.state));
        EXPECT_TRUE(capture.Commands().empty()) << c.code << " " << c.element;
    }
}

TEST_F(GameFlowPlugin, ChapterAndMissionButtonsCarryTheirPayload) {
    start();
    std::vector<int> chapters;
    std::vector<std::string> missions;
    g_chapters = &chapters;
    g_missions = &missions;
    // Sits on the same actor as the game flow, so it is given the events the game flow sends to
    // that actor. It joins after the level has started, which is why its machines are started by
    // hand; until then it is in no state and would record nothing.
    auto* listener = new PayloadBehavior();
    flow()->AddBehavior(listener);
    listener->StartMachines();
    Capture capture;
    // The chapter number is what follows "SM_C", so "SM_C12" gives 12. A mission loses only "SM_":
    // "SM_M2040" gives "M2040", and the bare "SM_M" still gives a command, with "M".
    for (const char* name : {"SM_C12", "SM_C1", "SM_C2147483647", "SM_M2040", "SM_MCredits", "SM_M"}) click(name, "");
    EXPECT_EQ(capture.Commands(), (std::vector<int>{50049, 50049, 50049, 50050, 50050, 50050}));
    EXPECT_EQ(chapters, (std::vector<int>{12, 1, 2147483647}));
    EXPECT_EQ(missions, (std::vector<std::string>{"M2040", "MCredits", "M"}));
    // The vectors are locals of this test; a pointer left set would dangle for the next event the
    // listener sees.
    g_chapters = nullptr;
    g_missions = nullptr;
}

// Releasing F or the R binding ends a held rotation; a localised binding moves R.
TEST_F(GameFlowPlugin, RotateReleaseFollowsTheBindingAndItsTranslation) {
    struct Case {
        const char* kbdR;  // the localised "Kbd R", or null
        int key;
        bool sends;
    };
    // With no translation R and F send the command. With "T key" the binding moves from R to T, so
    // R falls silent, while F is fixed and works in both.
    const Case cases[] = {
        {nullptr, 'R', true}, {nullptr, 'F', true}, {nullptr, 'A', false}, {nullptr, 'T', false},
        {"T key", 'T', true}, {"T key", 'R', false}, {"T key", 'F', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kbdR ? c.kbdR : "default") + " key " + static_cast<char>(c.key));
        // Without this the text of an earlier case would stay in force for the next one.
        Localize::Clear();
        if (c.kbdR) {
            const std::string path = (dir_ / "Lang.txt").string();
            writeFile(path, std::string("text \"Kbd R\" \"") + c.kbdR + "\"\n");
            std::string error;
            ASSERT_TRUE(Localize::Load(path, error)) << error;
        }
        // The old game must be gone before the new one is made: plain assignment would build the
        // second while the first still lives, and both use the same process-wide managers. A new
        // game is needed for each case so that the set-up runs again with the texts just loaded.
        game_.reset();
        game_ = std::make_unique<host::Game>(host::GameOptions{"", kData, 1.0f / 30.0f, 0});
        std::string error;
        ASSERT_TRUE(game_->Plugins().LoadFile(testing_support::PluginDir() + "/Gv3107.so", error)) << error;
        start();
        // The press is sent and drained before the capture exists, so a command it may give cannot
        // be taken for one from the release.
        KxKeyboard::Press(c.key);
        KxEventManager::Drain();
        Capture capture;  // what the release alone sends
        KxKeyboard::Release(c.key);
        KxEventManager::Drain();
        EXPECT_EQ(capture.Commands(), c.sends ? std::vector<int>{50014} : std::vector<int>{});
    }
}

TEST_F(GameFlowPlugin, EveryActorMarkedDeletedLeavesOnTheNextPoll) {
    start();
    KxSpace* space = pluginSpace();
    ASSERT_TRUE(space);
    // The three marked actors go in one after another. A poll that removed one and then stepped
    // past its neighbour would leave some of them behind, and the count would not fall from 4 to
    // 1.
    for (const char* name : {"a", "b", "c"}) space->InsertActor(new KxActor("TESTIDLE", name));
    space->InsertActor(new KxActor("TESTIDLE", "kept"));
    ASSERT_EQ(space->GetNumActors(), 4);
    for (const char* name : {"a", "b", "c"}) space->SetDeleted(space->GetActorByInstanceName(name));
    // One step has to be enough for the three of them.
    step();
    EXPECT_EQ(space->GetNumActors(), 1);
    EXPECT_TRUE(space->GetActorByInstanceName("kept"));
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

TEST_F(GameFlowPlugin, TheScriptClicksPressesAndMoves) {
    const std::string script = (dir_ / "input.script").string();
    writeFile(script,
              "at 0 click GoStop\n"
              "at 0 click NoSuchButton\n"
              "at 0.05 press 66\n"
              "at 0.05 release 70\n"
              "at 0.08 drag GoStop 0.9 0.9\n"
              "at 0.1 move 0.25 0.75\n");
    std::string error;
    // Loaded before the level, so that the actions at time 0 are there for the first step.
    ASSERT_TRUE(game_->LoadScript(script, error)) << error;
    start();
    Capture capture;
    // Five steps of a thirtieth of a second take the script past its last entry, at 0.1.
    step(5);
    // The click on GoStop gives 7, 50, 54, the command 50000, then 8. Key 66 gives 1 and no
    // command; releasing key 70, which is F, gives 3 and 50014. The drag gives 7, 50, 9, 55, 8,
    // with 55 and no 54, hence no second 50000. The last 9 is the move. The unknown button adds no
    // code, only a message.
    EXPECT_EQ(capture.sent, (std::vector<int>{7, 50, 54, 50000, 8, 1, 3, 50014, 7, 50, 9, 55, 8, 9}));
    EXPECT_TRUE(capture.Has("ui click GoStop"));
    EXPECT_TRUE(capture.Has("ui drag GoStop"));
    EXPECT_TRUE(capture.Has("no button NoSuchButton"));
    // The position is that of the last move, not the 0.9 where the drag ended.
    EXPECT_FLOAT_EQ(KxMouse::xPositionNDC, 0.25f);
    EXPECT_FLOAT_EQ(KxMouse::yPositionNDC, 0.75f);
}

// A press on a button that turns into a drag is no click on it: its release is one in the
// scene (a drop), while a click's release still belongs to its button.
TEST_F(GameFlowPlugin, ADragThatBeganOnAButtonEndsWithNoClickedButton) {
    const std::string script = (dir_ / "input.script").string();
    writeFile(script, "at 0 drag GoStop 0.9 0.9\nat 0.1 click GoStop\n");
    std::string error;
    ASSERT_TRUE(game_->LoadScript(script, error)) << error;
    start();
    // The first step runs the drag alone, as the click waits until 0.1. The four further steps
    // carry the time past that point.
    step(1);
    EXPECT_EQ(KxUIManager::m_ClickedButton, nullptr) << "after the drag";
    step(4);
    EXPECT_EQ(KxUIManager::m_ClickedButton, KxUIManager::GetButton("GoStop")) << "after the click";
}

TEST_F(GameFlowPlugin, BadScriptLinesAreRefusedWithTheirLine) {
    const std::string script = (dir_ / "bad.script").string();
    for (const char* line : {"at 1 click", "at 1 press 300", "at 1 press x", "at 1 move 0.5", "at -1 press 1",
                             "at 1 wiggle 3", "at 1 event flow", "at 1 drag GoStop 0.5", "at 1 drag GoStop x 1"}) {
        writeFile(script, std::string("at 0 press 1\n") + line + "\n");
        std::string error;
        EXPECT_FALSE(game_->LoadScript(script, error)) << line;
        EXPECT_NE(error.find("bad.script:2:"), std::string::npos) << error;
    }
}

// A layout with bad lines: each is named with its file and line and skipped, the rest loads,
// and the game still sets up.
TEST_F(GameFlowPlugin, ABadLayoutIsReportedLineByLineAndTheRestLoads) {
    writeFile(dir_ / "ui" / "Bad.txt",
              "button GoStop 0.1 0.1 0.1 0.1\n"      // 1: good
              "widget Spinner 1 2\n"                 // 2: unknown element
              "button Menu 0.1 x 0.1 0.1\n"          // 3: bad number
              "state Lost\n"                         // 4: belongs to the bad button: skipped too
              "button Info 0 0 0.1 0.1 colour=red\n" // 5: unknown option
              "sound Beep audio/ui/NoSuchFile.kxs\n" // 6: missing sound file
              "button GoStop 0 0 1 1\n"              // 7: name used twice
              "group G 1\n"                          // 8: half a position
              "button Hint 0 0 0.1 0.1 group=Nowhere\n"  // 9: unknown group
              "button ModeButton 0 0 0.1 0.1\n"      // 10: good
              "state PEMode\n"
              "state GameMode\n");
    // The folder and the file name must be in place before start(), as the layout is read during
    // set-up.
    KxUIManager::SetDirectory((dir_ / "ui").string());
    KxInfo::Set(ConfigState, "UIFile", "Bad.txt");
    Capture capture;
    start();
    const std::string file = (dir_ / "ui" / "Bad.txt").string();
    for (int line : {2, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_TRUE(capture.Has(file + ":" + std::to_string(line) + ":")) << "line " << line;
    EXPECT_FALSE(capture.Has(file + ":1:"));
    EXPECT_FALSE(capture.Has(file + ":10:"));
    EXPECT_TRUE(KxUIManager::GetButton("GoStop"));
    EXPECT_FALSE(KxUIManager::GetButton("Menu"));
    EXPECT_FALSE(KxUIManager::GetSound("Beep"));
    ASSERT_TRUE(KxUIManager::GetButton("ModeButton"));
    // PEMode is the first state listed, so GameMode shows that the set-up chose the state after
    // the layout had loaded.
    EXPECT_STREQ(KxUIManager::GetButton("ModeButton")->GetStateName(), "GameMode");
    EXPECT_STREQ(activeIn(2), "PlayIdleState");
}

TEST_F(GameFlowPlugin, AMissingLayoutOrMusicFolderLeavesTheGameRunning) {
    KxInfo::Set(ConfigState, "UIFile", "NoSuchLayout.txt");
    KxInfo::Set(ConfigState, "AudioDir", "nowhere");
    Capture capture;
    start();
    EXPECT_TRUE(capture.Has("NoSuchLayout.txt: cannot be read"));
    EXPECT_TRUE(capture.Has("sound missing nowhere/ThemeIntro.kxs"));
    // The missing files are reported and no source is made for them; the steps and the 23 below
    // must then work with no music at all.
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), 0);
    step(3);
    send(23);
    EXPECT_STREQ(activeIn(2), "DormantState");
}

// The start level of the game: the game-flow actor alone asks for its first space and loads
// it into its own space behind the loading screen; a reload brings the space in again in the
// same run, and the end of the run leaves nothing behind.
TEST_F(GameFlowPlugin, TheBootLevelLoadsTheSpaceItNamesAndTheRunEndsClean) {
    Capture capture;
    std::string error;
    // Loaded directly and not through start(), because this level brings its own actor. It is
    // called "flow" too, so flow(), activeIn() and Capture work unchanged.
    ASSERT_TRUE(game_->LoadLevel(kData + "/levels/boot.lvl", error)) << error;
    ASSERT_TRUE(flow());
    EXPECT_STREQ(activeIn(2), "PuzzleLoadingState") << "the load request came with the level";
    int updates = 0;
    // The bound of 300 updates is ten seconds of game time; a load that never finishes then fails
    // the check below and does not hang the run.
    while (std::strcmp(activeIn(2), "PuzzleLoadingState") == 0 && updates < 300) {
        step();
        ++updates;
    }
    EXPECT_STREQ(activeIn(2), "PlayIdleState");
    EXPECT_GT(updates, 60) << "the fade-out alone takes two seconds";
    KxSpace* space = pluginSpace();
    ASSERT_TRUE(space);
    auto names = [](KxSpace* s) {
        std::vector<std::string> out;
        // The iterator starts at 0 and GetNextActor() moves it on through the reference; a null
        // actor ends the list. The names come in the order of the space, and the comparisons below
        // check that order too.
        int it = 0;
        while (KxActor* a = s->GetNextActor(nullptr, it)) out.emplace_back(a->GetInstanceName());
        return out;
    };
    const std::vector<std::string> workshop{"floor", "shelf", "box", "belt1", "crew1", "door"};
    EXPECT_EQ(names(space), workshop);
    // The host's space still holds the game-flow actor alone: the workshop's actors went into the
    // plug-in's space.
    EXPECT_EQ(names(game_->Space()), std::vector<std::string>{"flow"});
    ASSERT_TRUE(KxUIManager::GetButton("GoStop"));
    EXPECT_TRUE(KxUIManager::GetButton("GoStop")->IsEnabled());
    EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Arrow");
    EXPECT_TRUE(capture.Has("director fadeout screen 2 0 0 0"));
    EXPECT_TRUE(capture.Has("ui text MessageText \"[color 1 1 0][color 1 1 1]GF_WORKSHOP\""));

    // The reload: the same space again, every old actor announced as it leaves.
    capture.lines.clear();
    // Serials and not pointers, because the old actors are gone after the reload: a pointer would
    // dangle, and a new actor could even get the same address. The names are the same before and
    // after, so only the serials tell old from new.
    std::vector<unsigned long long> old;
    for (const std::string& n : workshop) old.push_back(space->GetActorByInstanceName(n.c_str())->GetSerial());
    send(50105);
    // send() has drained the request, so the loading state is already active when the loop first
    // tests it. Were it not, the loop would end at once, and the old serials, still to be found,
    // would fail the check below.
    for (updates = 0; std::strcmp(activeIn(2), "PuzzleLoadingState") == 0 && updates < 300; ++updates) step();
    EXPECT_STREQ(activeIn(2), "PlayIdleState");
    EXPECT_EQ(names(space), workshop);
    for (unsigned long long serial : old) EXPECT_EQ(KxActorManager::FindBySerial(serial), nullptr) << "the old ones ended";

    game_->Shutdown();
    // No detaching by hand here, unlike in the teardown test: Shutdown() alone has to remove the
    // space, and the counts after it must be back at the baselines even though the space was
    // loaded twice.
    EXPECT_EQ(pluginSpace(), nullptr) << "the run's end takes the game's space out of the scene";
    EXPECT_EQ(NiRefObject::LiveCount(), objects_);
    EXPECT_EQ(KxEvent::LiveCount(), events_);
    EXPECT_EQ(KxHFSM::LiveRecordCount(), records_);
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours_);
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

}  // namespace
