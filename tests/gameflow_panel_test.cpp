// The control panel and its button sets, with the game flow's code linked in, on the
// game-flow actor of a host game whose updates drive the panel's clock: the frame and its
// lights, the fades, menus that fade or fly in and out, the keyboard walk, the information
// text, and the buttons each mode shows.
#include <gtest/gtest.h>

#include "Harness.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "TraceText.h"
#include "flow/GameFlow.h"
#include "flow/GameFlowBehavior.h"
#include "host/Game.h"
#include "interface/ControlPanel.h"
#include "interface/PanelButtons.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxVisualParams.h"
#include "stagecore/Localize.h"

namespace fs = std::filesystem;
using namespace gameflow;
using testing_support::TraceText;
using Lines = std::vector<std::string>;

namespace {

const std::string kData = KX_DATA_DIR;
frame::Unloader<GameFlowBehavior::Machines> g_unloader;
// One update of the host game lasts this long, so the step counts below turn into seconds by
// dividing by 30: 60 updates are the two seconds of a full fade, 15 the half second of a menu
// fade.
constexpr float kDt = 1.0f / 30.0f;

// The lines of a trace that begin with one of the prefixes.
Lines only(const Lines& lines, std::initializer_list<const char*> prefixes) {
    // Lines keep their trace order, and only a match at position 0 counts, so a prefix found later
    // in a line is ignored.
    Lines out;
    for (const std::string& l : lines)
        for (const char* p : prefixes)
            if (l.rfind(p, 0) == 0) {
                out.push_back(l);
                // A line that matches two prefixes must still be copied only once.
                break;
            }
    return out;
}

// Each test calls start() itself, after it has set any configuration or renderer the panel should
// be built with; until then controlPanel must not be used. The singletons and globals behind the
// panel outlive a test, so SetUp and TearDown clear them, and the pair can also be run by hand to
// get a fresh panel within one test.
class Panel : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxpanel");
        fs::create_directories(dir_);
        KxInfo::Clear(ConfigState);
        KxInfo::Clear(GameState);
        Localize::Clear();
        std::string error;
        ASSERT_TRUE(KxInfo::Load(ConfigState, kData + "/config/ConfigState.txt", error)) << error;
        // Flying menus take their entry side from this global counter, and the test of the four
        // sides counts on starting at the first one.
        menuEntryIndex = 0;
    }
    void TearDown() override {
        // A test that never called start() has no actor to notify. The event is sent and drained
        // while the game and its space still exist, because both are gone a few lines further on.
        if (actor_) {
            KxEventManager::SendEvent(actor_, new KxEvent(23));
            KxEventManager::Drain();
        }
        // The fixture's own pointer is dropped after the game, so the actor is still referenced
        // while the game goes. Clearing it also keeps a later TearDown from sending to the old
        // actor.
        game_.reset();
        actor_ = nullptr;
        KxDirector::instance()->Reset();
        // This pointer is static, so a renderer set by one case would otherwise decide the texture
        // cut of the next panel built.
        KxVisualParams::sm_spRenderer = nullptr;
        KxInfo::Clear(ConfigState);
        Localize::Clear();
        fs::remove_all(dir_);
    }
    // The game flow set up on an actor of a host game: the layout, the panel, the buttons.
    void start() {
        game_ = std::make_unique<host::Game>(host::GameOptions{"", kData, kDt, 0});
        const std::string level = (dir_ / "level.lvl").string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before LoadLevel reads it.
        std::ofstream(level) << "space Test\nactor TESTENV env1 -\nend\n";
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(level, error)) << error;
        // The behaviour is attached before the actor enters the space, and the queue is drained
        // before controlPanel is checked, so events queued by the insertion have been handled by
        // then. A failed assertion in this helper returns from the helper only, and the calling
        // test runs on.
        actor_ = new KxActor("TESTIDLE", "flow");
        actor_->AddBehavior(new GameFlowBehavior());
        game_->Space()->InsertActor(actor_);
        KxEventManager::Drain();
        ASSERT_TRUE(controlPanel);
    }
    void step(int n = 1) {
        std::string error;
        // A failing update ends the loop at once, but not the test that called step().
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    // Updates with the menu states' animation step after each.
    void animate(int n) {
        // The clock moves first and the menu animation follows, so after n rounds a menu has been
        // animated up to n / 30 seconds.
        for (int i = 0; i < n; ++i) {
            step();
            controlPanel->animateMenu();
        }
    }
    // Rows 0 to 6 are the band and 7 to 10 the lights; returning a set lets a test compare the
    // whole look at once and catch pieces that should not be there.
    std::set<int> shownPieces() const {
        std::set<int> out;
        for (int row = 0; row < ControlPanel::kFramePieces; ++row)
            if (controlPanel->piece(row)->IsShown()) out.insert(row);
        return out;
    }
    // The tests use the result without a null check, so the name has to be one that the loaded
    // layout defines.
    static KxUIButton* button(const char* name) { return KxUIManager::GetButton(name); }

    fs::path dir_;
    std::unique_ptr<host::Game> game_;
    NiPointer<KxActor> actor_;
};

// ---------------------------------------------------------------- the frame

struct PieceRow {
    int row;
    float x, y, w, h;           // screen fractions
    // The table holds these in texels, and the check multiplies the real coordinates by 256 to
    // match. The first value may be the larger one, as in row 1 where u runs from 96 to 5: the
    // piece is then mirrored on that axis, so the pairs must not be sorted.
    float u0, v0, u1, v1;       // texture fractions, any renderer
    // These differ from the plain cut by no single offset: row 0 changes u1 and v1 by 2 and keeps
    // u0 and v0, while row 1 changes u0 by 1, u1 by 3 and v1 by 2. That is why they are listed per
    // row.
    float iu0, iv0, iu1, iv1;   // the same with the renderer that is cut inwards
};
// Rows of the frame table in virtual pixels and texels: 640 x 480, 256 x 256.
const PieceRow kPieces[] = {
    {0, 0, 0, 140, 92, 115, 160, 254, 69, 115, 160, 252, 67},
    {1, 140, 0, 180, 92, 96, 76, 5, 254, 95, 76, 2, 252},
    {2, 320, 0, 180, 92, 96, 254, 5, 76, 95, 252, 2, 76},
    {9, 544, 16, 60, 60, 133, 62, 192, 3, 133, 62, 190, 1},
};

TEST_F(Panel, FramePiecesCutTheTextureTheWayTheRendererNeeds) {
    struct Case {
        const char* renderer;  // "": none
        const char* inset;     // ConfigState "InsetTexelRenderer", null: unset
        bool cutInwards;
    };
    // The second cut applies when the renderer's name equals the configured one without regard to
    // case. No renderer, another name, and an unset or empty setting all give the plain cut.
    const Case cases[] = {
        {"", nullptr, false},         {"CardX", "CardX", true}, {"cardx", "CARDX", true},
        {"OtherCard", "CardX", false}, {"CardX", nullptr, false}, {"CardX", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + " / " + (c.inset ? c.inset : "unset"));
        // Renderer and setting have to be in place before start(), since the pieces are read right
        // after it with no later call that could cut them again.
        KxVisualParams::sm_spRenderer = *c.renderer ? new NiRenderer(c.renderer) : nullptr;
        if (c.inset) KxInfo::Set(ConfigState, "InsetTexelRenderer", c.inset);
        start();
        for (const PieceRow& p : kPieces) {
            UIRectangle* r = controlPanel->piece(p.row);
            ASSERT_TRUE(r) << p.row;
            EXPECT_FLOAT_EQ(r->GetX(), p.x / 640.0f) << p.row;
            EXPECT_FLOAT_EQ(r->GetY(), p.y / 480.0f) << p.row;
            EXPECT_FLOAT_EQ(r->GetWidth(), p.w / 640.0f) << p.row;
            EXPECT_FLOAT_EQ(r->GetHeight(), p.h / 480.0f) << p.row;
            EXPECT_STREQ(r->GetTexture(), "textures/GUI.tga");
            float u0, v0, u1, v1;
            r->GetTextureCoords(u0, v0, u1, v1);
            EXPECT_FLOAT_EQ(u0 * 256, c.cutInwards ? p.iu0 : p.u0) << p.row;
            EXPECT_FLOAT_EQ(v0 * 256, c.cutInwards ? p.iv0 : p.v0) << p.row;
            EXPECT_FLOAT_EQ(u1 * 256, c.cutInwards ? p.iu1 : p.u1) << p.row;
            EXPECT_FLOAT_EQ(v1 * 256, c.cutInwards ? p.iv1 : p.v1) << p.row;
        }
        EXPECT_FALSE(controlPanel->isShown());
        EXPECT_TRUE(shownPieces().empty());
        // The projection centre is the middle of the view above the 92 pixel band, 92 + (480 - 92)
        // / 2 = 286, and it has this value although the panel is still hidden.
        EXPECT_FLOAT_EQ(KxDirector::instance()->projCenterY, 286.0f / 480.0f);
        // Every case needs a newly built panel. The last SetUp of the loop is matched by the
        // TearDown that the test framework runs after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(Panel, ShowingAndHidingTheFrameMovesTheViewAboveTheBand) {
    start();
    TraceText trace({.guards = false});
    controlPanel->show();
    controlPanel->show();  // once only
    EXPECT_FLOAT_EQ(panelHeight, 92.0f / 480.0f);
    EXPECT_FLOAT_EQ(KxDirector::instance()->viewBottom, 92.0f / 480.0f);
    // Row 8 is how the go-stop light looks at its value 0; rows 7, 9 and 10 belong to other light
    // values and stay away.
    EXPECT_EQ(shownPieces(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 8}));
    controlPanel->Hide();
    controlPanel->Hide();
    EXPECT_FLOAT_EQ(panelHeight, 0.0f);
    EXPECT_TRUE(shownPieces().empty());
    // Four calls leave two viewport lines, so the repeated show and the repeated hide never reach
    // the director. 92 / 480 gives the 0.191666663.
    EXPECT_EQ(only(trace.Lines(), {"director"}),
              (Lines{"director viewport view 0 1 1 0.191666663", "director viewport view 0 1 1 0"}));
}

TEST_F(Panel, EachLightShowsItsLookAndALightSetWhileHiddenShowsOnceShown) {
    struct Case {
        // The two lights are independent. Menu value 0 lights nothing, 1 lights piece 7 and 2
        // piece 10; go-stop value 0 lights piece 8, 1 nothing and 2 piece 9. So 2 and 0 together
        // give pieces 8 and 10.
        int menu, goStop;
        std::set<int> lights;  // of the pieces 7 to 10
    };
    const Case cases[] = {
        {0, 0, {8}}, {1, 0, {7, 8}}, {2, 0, {8, 10}}, {0, 1, {}}, {1, 1, {7}}, {2, 2, {9, 10}}, {0, 2, {9}},
    };
    start();
    auto lights = [&] {
        std::set<int> s = shownPieces();
        for (int band = 0; band < 7; ++band) s.erase(band);
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.menu) + "/" + std::to_string(c.goStop));
        // The panel left shown by the previous case has to go first, or the setters would not be
        // tried on a hidden one.
        controlPanel->Hide();
        controlPanel->setMenuLight(c.menu);
        controlPanel->setGoStopLight(c.goStop);
        EXPECT_TRUE(shownPieces().empty()) << "nothing changes on a hidden panel";
        controlPanel->show();
        EXPECT_EQ(lights(), c.lights);
        // Set again while shown: the same look.
        controlPanel->setMenuLight(0);
        // Menu 0 with go-stop 1 lights no piece, so the next two calls have to light the wanted
        // ones anew instead of finding them still on.
        controlPanel->setGoStopLight(1);
        controlPanel->setMenuLight(c.menu);
        controlPanel->setGoStopLight(c.goStop);
        EXPECT_EQ(lights(), c.lights);
    }
}

// ---------------------------------------------------------------- fades

TEST_F(Panel, AHiddenPanelFadesTheWholeScreenForTwoSecondsAndBackInAFrame) {
    start();
    TraceText trace({.guards = false});
    controlPanel->fadeOut();
    EXPECT_FALSE(controlPanel->isFadeDone());
    // 59 updates are 1.97 seconds, just short of the two the fade takes; the single step after
    // them completes it.
    step(59);
    EXPECT_FALSE(controlPanel->isFadeDone());
    step();
    EXPECT_TRUE(controlPanel->isFadeDone());
    controlPanel->fadeIn();
    EXPECT_FALSE(controlPanel->isFadeDone());
    // The fade back is asked for with 0.02 seconds, less than one update of 0.033, so one step is
    // enough.
    step();
    EXPECT_TRUE(controlPanel->isFadeDone());
    EXPECT_EQ(only(trace.Lines(), {"director"}),
              (Lines{"director fadeout screen 2 0 0 0", "director faded screen", "director fadein screen 0.0199999996 0 0 0",
                     "director faded screen"}));
    // With the panel hidden the director fades the screen, and the panel's own overlay stays out
    // of it.
    EXPECT_FALSE(controlPanel->overlay()->IsShown());
}

TEST_F(Panel, AShownPanelFadesItsOverlayToBlackAndKeepsItUntilTheFadeIn) {
    start();
    controlPanel->show();
    TraceText trace({.guards = false});
    controlPanel->fadeOut();
    EXPECT_TRUE(controlPanel->overlay()->IsShown());
    // Half a second of the two second fade: 15 / 60 gives an opacity of 0.25.
    step(15);
    EXPECT_NEAR(controlPanel->overlay()->GetAlpha(), 0.25f, 1e-4f);
    EXPECT_FALSE(controlPanel->isFadeDone());
    // This makes 61 updates in all, one more than two seconds need, which leaves room for rounding
    // in the summed time.
    step(46);
    EXPECT_TRUE(controlPanel->isFadeDone());
    EXPECT_FLOAT_EQ(controlPanel->overlay()->GetAlpha(), 1.0f);
    EXPECT_TRUE(controlPanel->overlay()->IsShown()) << "black stays";
    EXPECT_TRUE(only(trace.Lines(), {"director"}).empty()) << "the director's own fade is not used";

    // Taking the lines collected so far leaves only those of the fade in, so the overlay's earlier
    // show and alpha lines cannot turn up in the comparison below.
    trace.Take();
    controlPanel->fadeIn();
    EXPECT_FALSE(controlPanel->isFadeDone());
    step();
    EXPECT_TRUE(controlPanel->isFadeDone());
    EXPECT_EQ(only(trace.Lines(), {"ui alpha FadeOverlay", "ui show FadeOverlay", "ui hide FadeOverlay"}),
              (Lines{"ui alpha FadeOverlay 1", "ui hide FadeOverlay"}));
}

// ---------------------------------------------------------------- menus

const char* const kAbortButtons[] = {"MenuAbortTitle", "MenuAbortTryAgainButton", "MenuAbortReturnHQButton"};

TEST_F(Panel, AFadingMenuLocksItsButtonsUntilFullyShownAndFadesOutBeforeItGoes) {
    start();
    // The first number is the fade time and the second the flight time in seconds; zero switches
    // that kind of animation off.
    controlPanel->showMenu("MenuAbortGroup", 0.5f, 0.0f);
    ASSERT_TRUE(controlPanel->group());
    for (const char* b : kAbortButtons) {
        EXPECT_TRUE(button(b)->IsShown()) << b;
        // The opacity is already 0 before the first update, so the menu never flashes up fully
        // visible.
        EXPECT_FLOAT_EQ(button(b)->GetAlpha(), 0.0f) << b;
        EXPECT_FALSE(button(b)->IsClickable()) << b;
    }
    EXPECT_TRUE(controlPanel->line(0)->IsShown());
    EXPECT_FLOAT_EQ(controlPanel->line(11)->GetAlpha(), 0.0f);
    // Six updates are 0.2 of the 0.5 seconds, an opacity of 0.4, and the frame lines fade at the
    // same rate as the buttons.
    animate(6);
    EXPECT_NEAR(button("MenuAbortReturnHQButton")->GetAlpha(), 0.4f, 1e-4f);
    EXPECT_NEAR(controlPanel->line(3)->GetAlpha(), 0.4f, 1e-4f);
    EXPECT_FALSE(button("MenuAbortReturnHQButton")->IsClickable());
    animate(10);
    EXPECT_FALSE(controlPanel->isAnimating());
    for (const char* b : kAbortButtons) {
        EXPECT_FLOAT_EQ(button(b)->GetAlpha(), 1.0f) << b;
        EXPECT_TRUE(button(b)->IsClickable()) << b;
    }

    // The first call starts the fade out and locks the buttons again; the caller keeps asking
    // until the answer is true, and that last call removes the menu.
    EXPECT_FALSE(controlPanel->closeMenu());
    EXPECT_FALSE(button("MenuAbortTitle")->IsClickable());
    animate(3);
    EXPECT_FALSE(controlPanel->closeMenu());
    EXPECT_NEAR(button("MenuAbortTitle")->GetAlpha(), 0.8f, 1e-4f);
    // Now 14 updates, or 0.47 seconds, have passed since closing began, and two more go beyond the
    // half second. The calls in between must not restart the fade, or the menu would still be
    // there at the end.
    animate(11);
    EXPECT_FALSE(controlPanel->closeMenu());
    animate(2);
    EXPECT_TRUE(controlPanel->closeMenu());
    EXPECT_EQ(controlPanel->group(), nullptr);
    for (const char* b : kAbortButtons) {
        EXPECT_FALSE(button(b)->IsShown()) << b;
        // The lock belongs to the animation and not to the button, so it has to be lifted even
        // though the button is now hidden.
        EXPECT_TRUE(button(b)->IsClickable()) << b << " is given back";
    }
    EXPECT_FALSE(controlPanel->line(5)->IsShown());
    EXPECT_TRUE(controlPanel->closeMenu()) << "without a group";
}

// Four menus in turn enter from below, the left, above and the right, and each leaves on the
// side opposite to the one it came from.
TEST_F(Panel, FlyingMenusEnterFromEachSideInTurnAndLeaveOppositely) {
    struct Side {
        // Group positions in screen units with y upwards: -1 is a whole screen to the left or
        // below, 1 a whole screen to the right or above. The exit is the entry negated.
        float fromX, fromY, toX, toY;
    };
    const Side sides[] = {{0, -1, 0, 1}, {-1, 0, 1, 0}, {0, 1, 0, -1}, {1, 0, -1, 0}};
    start();
    KxUIGroup* group = KxUIManager::GetGroup("MenuRUSureGroup");
    ASSERT_TRUE(group);
    KxUIButton* first = group->GetButton(0);
    float ox = 0, oy = 0;
    // A button stands at the group's position plus this offset, so all the expected positions
    // below are group positions with the offset added.
    ASSERT_TRUE(group->GetButtonOffset(first, ox, oy));
    for (const Side& s : sides) {
        SCOPED_TRACE(std::to_string(s.fromX) + " " + std::to_string(s.fromY));
        controlPanel->showGroup(group, 0.0f, 0.3f);
        EXPECT_FLOAT_EQ(first->GetX(), s.fromX + ox);
        EXPECT_FLOAT_EQ(first->GetY(), s.fromY + oy);
        EXPECT_FLOAT_EQ(first->GetAlpha(), 1.0f);
        EXPECT_FALSE(first->IsClickable());
        animate(4);
        // A flight of 0.3 seconds is 9 updates, so 4 of them cover 4/9 of the way in a straight
        // line. From y -1 to a group at 0.5, for example, that is -1 + 1.5 * 4 / 9 = -0.33.
        EXPECT_NEAR(first->GetX(), s.fromX + (group->GetX() - s.fromX) * 4 / 9 + ox, 1e-4f);
        EXPECT_NEAR(first->GetY(), s.fromY + (group->GetY() - s.fromY) * 4 / 9 + oy, 1e-4f);
        // The frame lines fly with the group: line 0 lies along the first button's bottom.
        EXPECT_NEAR(controlPanel->line(0)->GetY(), first->GetY(), 1e-4f);
        // Ten updates in all, one more than the flight needs: the group must stop exactly at its
        // place and not overshoot.
        animate(6);
        EXPECT_FLOAT_EQ(first->GetX(), group->GetX() + ox);
        EXPECT_FLOAT_EQ(first->GetY(), group->GetY() + oy);
        EXPECT_TRUE(first->IsClickable());

        EXPECT_FALSE(controlPanel->closeMenu());
        animate(8);
        EXPECT_FALSE(controlPanel->closeMenu());
        // The way out starts at the group's resting place and takes the same 9 updates, so after 8
        // of them one ninth is left.
        EXPECT_NEAR(first->GetX(), group->GetX() + (s.toX - group->GetX()) * 8 / 9 + ox, 1e-4f);
        EXPECT_NEAR(first->GetY(), group->GetY() + (s.toY - group->GetY()) * 8 / 9 + oy, 1e-4f);
        animate(2);
        EXPECT_TRUE(controlPanel->closeMenu());
    }
    // Four showings bring the counter round to its start, so a fifth menu would come from below
    // again.
    EXPECT_EQ(menuEntryIndex, 0);
}

TEST_F(Panel, ShowingAnotherGroupGivesBackTheButtonsTheFirstLocked) {
    start();
    controlPanel->showMenu("MenuAbortGroup", 0.5f, 0.0f);
    ASSERT_FALSE(button("MenuAbortTryAgainButton")->IsClickable());
    // The first menu is replaced in the middle of its fade, without closeMenu. Its locked buttons
    // have to be released here, because the panel no longer holds their group afterwards. Both
    // times are zero, so the new menu is opaque and clickable at once.
    controlPanel->showMenu("MenuRUSureGroup", 0.0f, 0.0f);
    EXPECT_TRUE(button("MenuAbortTryAgainButton")->IsClickable());
    EXPECT_FLOAT_EQ(button("MenuYesButton")->GetAlpha(), 1.0f);
    EXPECT_TRUE(button("MenuYesButton")->IsClickable());
    // An unknown name leaves the current menu as it is, instead of closing it or leaving the panel
    // without a group.
    controlPanel->showMenu("NoSuchGroup", 0.5f, 0.5f);
    EXPECT_EQ(controlPanel->group(), KxUIManager::GetGroup("MenuRUSureGroup"));
    EXPECT_TRUE(controlPanel->closeMenu()) << "no animation: gone at once";
}

TEST_F(Panel, AButtonTheFrameworkFadesItselfKeepsItsOpacityWhileAMenuFadesIn) {
    start();
    KxUIButton* busy = button("MenuNoButton");
    busy->SetAlpha(0.7f);
    // A value above zero here marks the button as being faded by the framework, and the menu's
    // fade in then leaves its opacity alone so that the two do not fight over it.
    busy->frameworkFade[1] = 1.0f;
    controlPanel->showMenu("MenuRUSureGroup", 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(busy->GetAlpha(), 0.7f);
    EXPECT_FLOAT_EQ(button("MenuYesButton")->GetAlpha(), 0.0f);
    animate(20);
    EXPECT_FLOAT_EQ(busy->GetAlpha(), 0.7f);
    EXPECT_FLOAT_EQ(button("MenuYesButton")->GetAlpha(), 1.0f);
    // Closing is no show animation: every button fades out.
    controlPanel->closeMenu();
    // After 0.1 of the 0.5 seconds the opacity is 1 - 0.2 = 0.8, also for the marked button: the
    // fade out starts from 1 and not from the 0.7 it had.
    animate(3);
    EXPECT_NEAR(busy->GetAlpha(), 0.8f, 1e-4f);
    busy->frameworkFade[1] = 0.0f;
}

TEST_F(Panel, TheKeysWalkThroughTheMenuAndEnterClicksTheButtonUnderThePointer) {
    start();
    controlPanel->showMenu("MenuRUSureGroup", 0.0f, 0.0f);
    button("MenuNoButton")->SetClickable(false);
    // A corner with no button under it, so that the first Down starts at the first button of the
    // group.
    KxMouse::SetPosition(0.95f, 0.95f);
    const int enter = 13, up = 38, down = 40;
    // False means that the key was not taken and remains free for other uses.
    EXPECT_FALSE(controlPanel->handleMenuKey(actor_, enter)) << "Enter over no button";
    EXPECT_FALSE(controlPanel->handleMenuKey(actor_, 'Q'));
    // The keys keep no selection of their own: they move the pointer, and the chosen button is
    // whatever lies under it. The position is therefore read anew on each call.
    auto under = [] { return KxUIManager::ButtonAt(KxMouse::xPositionNDC, KxMouse::yPositionNDC); };
    EXPECT_TRUE(controlPanel->handleMenuKey(actor_, down));
    EXPECT_EQ(under(), button("MenuRUSureTitle"));
    EXPECT_EQ(under()->GetViewState(), KxUIButton::kViewUnderPointer);
    EXPECT_TRUE(controlPanel->handleMenuKey(actor_, down));
    EXPECT_EQ(under(), button("MenuYesButton"));
    EXPECT_TRUE(controlPanel->handleMenuKey(actor_, down));
    EXPECT_EQ(under(), button("MenuCancelButton")) << "the unclickable button is passed over";
    EXPECT_TRUE(controlPanel->handleMenuKey(actor_, down));
    // At the end of the list the key is still taken, but the pointer stays; the walk does not wrap
    // round to the title.
    EXPECT_EQ(under(), button("MenuCancelButton")) << "nothing after the last";
    EXPECT_TRUE(controlPanel->handleMenuKey(actor_, up));
    EXPECT_EQ(under(), button("MenuYesButton"));

    TraceText trace({.guards = false});
    EXPECT_TRUE(controlPanel->handleMenuKey(actor_, enter));
    KxEventManager::Drain();
    // Enter sends event 54 as a press on the button would, and the click on Yes then sends its
    // command 50029. The queue has to be drained for this chain to run to its end.
    EXPECT_EQ(only(trace.Lines(), {"send flow", "ui clicked"}),
              (Lines{"send flow @54", "ui clicked MenuYesButton", "send flow @50029"}));
    // A small step from the button's corner puts the pointer inside it; the key walk could not get
    // there, since it passes over unclickable buttons.
    KxMouse::SetPosition(button("MenuNoButton")->GetX() + 0.01f, button("MenuNoButton")->GetY() + 0.01f);
    trace.Take();
    EXPECT_TRUE(controlPanel->handleMenuKey(actor_, enter)) << "an unclickable button takes the key and nothing else";
    EXPECT_TRUE(only(trace.Lines(), {"send", "ui clicked"}).empty());
}

// ---------------------------------------------------------------- the information text

TEST_F(Panel, TheInformationTextIsCentredInItsBandAndWipesInOnce) {
    start();
    TraceText trace({.guards = false});
    controlPanel->showInfoText("Hello");
    UITextWin* w = controlPanel->infoText();
    ASSERT_TRUE(w);
    EXPECT_STREQ(w->GetText(), "[color 1 1 1]Hello");
    // One line counts as 0.03 in a band 0.145 high that begins at 0.025, so y is 0.025 + 0.0575 =
    // 0.0825. The window itself is a little higher than the line, 0.04.
    EXPECT_FLOAT_EQ(w->GetY(), 0.025f + (0.145f - 0.03f) / 2.0f);
    EXPECT_FLOAT_EQ(w->GetHeight(), 0.04f);
    // 16 updates are 0.53 seconds, enough for the wipe to end before the same text is shown again.
    step(16);
    controlPanel->showInfoText("Hello");  // the same text: left alone
    step(1);
    // One line of each kind proves that the second call neither reshaped the window nor wiped it
    // in again. The window is centred across too: (1 - 0.55) / 2 = 0.225.
    EXPECT_EQ(only(trace.Lines(), {"ui wipe InfoWindow", "ui update InfoWindow", "ui text InfoWindow", "ui shape InfoWindow"}),
              (Lines{"ui shape InfoWindow 0.224999994 0.0824999958 0.550000012 0.0399999991",
                     "ui text InfoWindow \"[color 1 1 1]Hello\"", "ui wipe InfoWindow 0.0333333351 0 1 0.5 0 1",
                     "ui update InfoWindow done"}));
    EXPECT_FLOAT_EQ(w->GetAlpha(), 1.0f);

    controlPanel->showInfoText("one\ntwo\nthree\nfour\nfive");  // 0.15 high: the least margin
    // Five lines are higher than the band, and (0.145 - 0.15) / 2 would be negative, so the margin
    // is held at 0.001 and y becomes 0.025 + 0.001.
    EXPECT_FLOAT_EQ(w->GetY(), 0.026f);
    controlPanel->hideInfoText();
    EXPECT_EQ(controlPanel->infoText(), nullptr);
    // A second hide finds no window and must simply return.
    controlPanel->hideInfoText();
}

// ---------------------------------------------------------------- the button sets

const char* const kPanelSet[] = {"LockButton", "ModeButton", "SmartCam", "GoStop", "Menu", "ICam", "PrevCam",
                                 "Nav_InOut", "Nav_Pivot", "NextCam", "R4411", "R4412", "R4413"};

// A button counts only when it is both enabled and shown, so one that is merely visible or merely
// enabled is missing from the result.
std::set<std::string> enabledButtons() {
    std::set<std::string> out;
    for (const char* b : kPanelSet)
        if (KxUIManager::GetButton(b)->IsEnabled() && KxUIManager::GetButton(b)->IsShown()) out.insert(b);
    return out;
}

TEST_F(Panel, EachModeShowsItsOwnButtonsAndLights) {
    struct Case {
        const char* what;
        bool editorAllowed, editor, selected, running, smartCam;
        std::set<std::string> shown;
        int menuLight, goStopLight;
    };
    // The mode button is added when the editor is allowed, even in game mode. The lock button
    // needs editor mode and a selected unit as well. A running puzzle takes both away, whatever
    // the editor flags say.
    const std::set<std::string> stopped{"SmartCam", "GoStop", "Menu", "PrevCam", "Nav_InOut", "Nav_Pivot", "NextCam"};
    std::set<std::string> editorStopped = stopped, editorSelected = stopped;
    editorStopped.insert("ModeButton");
    editorSelected.insert({"ModeButton", "LockButton"});
    const Case cases[] = {
        {"game, stopped", false, false, false, false, true, stopped, 1, 1},
        {"game, stopped, a unit selected", false, false, true, false, true, stopped, 1, 1},
        {"running, smart camera", false, false, false, true, true, {"SmartCam", "GoStop", "ICam", "R4411", "R4413"}, 0, 2},
        {"running, fixed camera", false, false, false, true, false,
         {"SmartCam", "GoStop", "PrevCam", "Nav_InOut", "Nav_Pivot", "NextCam"}, 0, 2},
        {"editor, nothing selected", true, true, false, false, true, editorStopped, 1, 1},
        {"editor, a unit selected", true, true, true, false, true, editorSelected, 1, 1},
        {"editor allowed, game mode, selected", true, false, true, false, true, editorStopped, 1, 1},
        {"editor allowed, running", true, true, true, true, true, {"SmartCam", "GoStop", "ICam", "R4411", "R4413"}, 0, 2},
    };
    start();
    controlPanel->show();
    // Crew buttons appear only while the puzzle runs with the smart camera on, and R4412, which is
    // not in this list, stays away even then.
    crewTypeList = {"R4411", "R4413", "R4499"};  // the last has no button: skipped
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same hidden state, so no button left from the case before can
        // pass for one shown by this case.
        hidePanelButtons();
        EXPECT_EQ(enabledButtons(), (std::set<std::string>{"SmartCam"})) << "hiding leaves SmartCam in sight";
        EXPECT_FALSE(button("SmartCam")->IsClickable());
        EXPECT_EQ(controlPanel->menuLight(), 0);
        EXPECT_EQ(controlPanel->goStopLight(), 0);
        // showPanelButtons takes no arguments and reads the mode from these globals, so all of
        // them have to be set before the call.
        puzzleEditorEnabled = c.editorAllowed;
        editorMode = c.editor;
        selectedActor = c.selected ? actor_.get() : nullptr;
        puzzleRunning = c.running;
        smartCamOn = c.smartCam;
        showPanelButtons();
        EXPECT_EQ(enabledButtons(), c.shown);
        EXPECT_TRUE(button("SmartCam")->IsClickable());
        EXPECT_EQ(controlPanel->menuLight(), c.menuLight);
        EXPECT_EQ(controlPanel->goStopLight(), c.goStopLight);
        EXPECT_TRUE(panelButtonsShown);
    }
    // TearDown does not touch these globals. Without the reset, later tests would start in the
    // last case's mode with this test's actor still selected.
    puzzleEditorEnabled = editorMode = puzzleRunning = false;
    smartCamOn = true;
    selectedActor = nullptr;
    crewTypeList.clear();
}

TEST_F(Panel, TheCrewButtonsFollowTheCrewListAndTheListReadsSafely) {
    start();
    // R4499 has no button and stands in the middle, so skipping it must not end the walk before
    // R4416.
    crewTypeList = {"R4412", "R4499", "R4416"};
    setCrewButtons(true);
    for (const char* b : {"R4411", "R4413", "R4414", "R4415"}) EXPECT_FALSE(button(b)->IsEnabled()) << b;
    EXPECT_TRUE(button("R4412")->IsEnabled());
    EXPECT_TRUE(button("R4416")->IsEnabled());
    // The list and the buttons are cleared together, so a later show cannot bring back the crew of
    // an earlier puzzle.
    clearCrewButtons();
    EXPECT_TRUE(crewTypeList.empty());
    for (const char* b : {"R4412", "R4416"}) {
        EXPECT_FALSE(button(b)->IsEnabled()) << b;
        EXPECT_FALSE(button(b)->IsShown()) << b;
    }
    const std::vector<std::string> list{"a", "b"};
    EXPECT_EQ(stringListAt(list, 0), "a");
    EXPECT_EQ(stringListAt(list, 1), "b");
    // An index below zero or equal to the size gives an empty string, and so does any index into
    // an empty list; callers need no range check of their own.
    EXPECT_EQ(stringListAt(list, -1), "");
    EXPECT_EQ(stringListAt(list, 2), "");
    EXPECT_EQ(stringListAt({}, 0), "");
}

// A full-screen scene hides the whole panel and its cursor; afterwards the buttons come
// back only when they were shown before it.
TEST_F(Panel, TheWholePanelGoesAroundAToolAndComesBackAsItWas) {
    start();
    controlPanel->show();
    KxUIManager::EnableCursor("Cursor_Drag");
    showPanelButtons();
    setPanelHidden(true);
    EXPECT_FALSE(controlPanel->isShown());
    EXPECT_TRUE(enabledButtons().empty());
    // Here even SmartCam goes, which hidePanelButtons leaves in sight.
    EXPECT_FALSE(button("SmartCam")->IsShown());
    EXPECT_STREQ(KxUIManager::GetCursorName(), "");
    // The cursor's name is kept in this global while the panel is hidden, since the cursor manager
    // then has an empty one and could not tell what to restore.
    EXPECT_EQ(savedPanelCursor, "Cursor_Drag");
    setPanelHidden(false);
    EXPECT_TRUE(controlPanel->isShown());
    // The set is that of a stopped puzzle in the plain game: the buttons are chosen again from the
    // current mode globals, which must be at their defaults here.
    EXPECT_EQ(enabledButtons(),
              (std::set<std::string>{"SmartCam", "GoStop", "Menu", "PrevCam", "Nav_InOut", "Nav_Pivot", "NextCam"}));
    EXPECT_STREQ(KxUIManager::GetCursorName(), "Cursor_Drag");

    // A menu that took the buttons stays in charge of them after the scene.
    hidePanelButtons();
    // The buttons were already put away before the scene, so coming back restores the frame and
    // SmartCam but leaves the other buttons hidden.
    setPanelHidden(true);
    setPanelHidden(false);
    EXPECT_EQ(enabledButtons(), (std::set<std::string>{"SmartCam"}));
    EXPECT_TRUE(controlPanel->isShown());
}

}  // namespace
