// Space loading, the run snapshot and the default lights, with the game flow's code linked
// in, on the game-flow actor of a host game: a space loads in its stages behind the loading
// screen, its actors are prepared and hear their attributes, the old space's actors end, the
// solved layout plays back, the portal door leads on, Stop's poll puts every unit back, and
// bad levels are reported and survived.
#include "GameFlowScene.h"

#include <map>

#include "ni/NiTriShape.h"

using namespace gameflow_test_support;

namespace {

// ---------------------------------------------------------------- the levels

// The workshop: a floor, a shelf with a box on its seat, a belt between them, a crew member
// and the door to the yard; every unit listens.
const char* kWorkshop =
    "space MainSpace\n"
    "option Training 0\n"
    "actor TESTENV floor -\nend\n"
    "actor TESTUNIT shelf listener\n  at 10 0 0\n  attr Kind s shelf\n  attr Size i 2\nend\n"
    "actor TESTUNIT box listener\n  at 0 0 5\n  attr Weight i 3\n  carrier shelf seat\nend\n"
    "actor CN6901 belt1 listener\n  attr Actor1 s shelf\n  attr Actor2 s box\nend\n"
    "actor R4411 crew1 listener\n  at 50 0 0\nend\n"
    "actor TESTUNIT door listener\n  at 0 -150 0\n  attr Tagname s door\n  attr UI_Select s Portal_gf_yard\nend\n";
// A second, smaller level with two listening units, no environment, no crew and no door. Tests
// recognise it by its actor list crate1, crate2, both after the flight through the workshop's door
// and after a failed read that must leave the old space alone.
const char* kYard =
    "space MainSpace\n"
    "actor TESTUNIT crate1 listener\n  at 20 0 0\n  attr Weight i 5\nend\n"
    "actor TESTUNIT crate2 listener\nend\n";

// Fixture for the tests that load spaces. It adds ready-made levels to the base scene, so a test
// can name one at once; GoStop is an alias of it and MousePick derives from it, so those tests
// find the same levels.
class SpaceLoad : public GameFlowScene {
protected:
    // The base scene is set up before the levels are registered. Some tests call TearDown and
    // SetUp themselves between cases, so whatever is added here has to work when run several times
    // within one test.
    void SetUp() override {
        GameFlowScene::SetUp();
        level("gf_workshop", kWorkshop);
        level("gf_yard", kYard);
        // A level with a space and no actor records. It serves as the neutral state in which live
        // counts are compared, and as an empty stage for tests that insert their own actors.
        level("gf_empty", "space MainSpace\n");
    }
};

// ---------------------------------------------------------------- the staged load

TEST_F(SpaceLoad, ASpaceLoadsOneRecordPerUpdateBehindTheLoadingScreen) {
    start();
    TraceText trace({.guards = false});
    // The level name is put in the configuration before event 18 is sent, because the event itself
    // carries no name. Drain then delivers the queued event, so the state can be checked without
    // an update in between.
    KxInfo::Set(ConfigState, "AutoLoadPuzzle", "gf_workshop");
    KxEventManager::SendEvent(flow_, new KxEvent(18));
    KxEventManager::Drain();
    ASSERT_STREQ(flowState(), "PuzzleLoadingState");
    // The wait, the fade-out and the stages run until the layout is read.
    for (int updates = 0; spaceLoadStep != kLayoutRead && updates < 200; ++updates) step();
    // The loop above gives up after 200 updates, so a load that never gets as far as kLayoutRead
    // fails here instead of hanging the test run.
    ASSERT_EQ(spaceLoadStep, kLayoutRead);
    EXPECT_TRUE(messageWindow->shown) << "the loading screen is up";
    // One update empties the space and holds it; then each update brings in one record.
    step();
    // From here spaceLoadStep counts the work done: 0 after the old space is emptied, then one
    // more for each record. The workshop's six records bring it to 6 and the solved layout's step
    // to 7, which is the value checked further down.
    EXPECT_EQ(spaceLoadStep, 0);
    EXPECT_TRUE(currentSpace->holdFlag);
    EXPECT_TRUE(currentSpace->GetAppCulled());
    EXPECT_EQ(currentSpace->GetNumActors(), 0);
    for (int records = 1; records <= 6; ++records) {
        step();
        ASSERT_EQ(currentSpace->GetNumActors(), records);
        // The position is passed through a variable of its own so that the loop counter stays
        // untouched. With three records in, it is 2 and the call yields the third actor, which is
        // the one this update brought.
        int it = records - 1;
        KxActor* latest = currentSpace->GetNextActor(nullptr, it);
        EXPECT_TRUE(latest->GetAppCulled()) << latest->GetInstanceName() << " waits hidden";
        EXPECT_EQ(snapshotOf(latest), nullptr) << "prepared only at the end";
    }
    EXPECT_EQ(g_polls["shelf"], 0) << "the held space stands still";
    EXPECT_TRUE(g_heard.empty()) << "nothing is told before the end";
    step();  // the solved layout's step: not a mission, nothing read
    EXPECT_EQ(spaceLoadStep, 7);
    step();  // the end: shown, prepared, told; then play
    EXPECT_STREQ(flowState(), "PlayIdleState");
    EXPECT_FALSE(currentSpace->holdFlag);
    EXPECT_FALSE(currentSpace->GetAppCulled());
    EXPECT_FALSE(messageWindow->shown);
    EXPECT_TRUE(controlPanel->isShown());
    for (const std::string& name : actorNames()) {
        EXPECT_FALSE(actor(name.c_str())->GetAppCulled()) << name;
        EXPECT_TRUE(snapshotOf(actor(name.c_str()))) << name;
    }
    // The actors stand in the order of the level's records. Several later tests rest on that
    // order, for example the lookups that return the first match and the unit cycling that wraps
    // from the last to the first.
    EXPECT_EQ(actorNames(), (std::vector<std::string>{"floor", "shelf", "box", "belt1", "crew1", "door"}));
    EXPECT_EQ(crewTypeList, std::vector<std::string>{"R4411"});
    // The level was requested as gf_workshop, but the current name is kept in capitals. Code that
    // compares currentSpaceName or builds a file name from it has to use the upper-case form.
    EXPECT_EQ(currentSpaceName, "GF_WORKSHOP");
    // The level gives this option the value 0 and it still counts as set, so IsOption tests
    // whether the option is present and not what it says.
    EXPECT_TRUE(currentSpace->IsOption("Training"));

    // The trace of the road: what the screen did, in order.
    const Lines expected{
        "enter PuzzleLoadingState",
        "director fadeout screen 2 0 0 0",
        "director faded screen",
        "director background view 0 0 0",
        "ui text MessageText \"[color 1 1 0][color 1 1 1]GF_WORKSHOP\"",
        "director fadein screen 0.0199999996 0 0 0",
        "director faded screen",
        "exit PuzzleLoadingState",
        "send * @94",
        "director viewport view 0 1 1 0.191666663",
        "enter PlayIdleState",
        "enter PlayIdleState",  // 94: the space is no mission, so play begins again at once
    };
    Lines got;
    // The trace holds far more than the screen's doings, so the lines are filtered by kind before
    // they are compared. rfind with position 0 can match only at the start of the line, which
    // makes it a prefix test.
    for (const std::string& l : trace.Lines())
        if (l == "enter PuzzleLoadingState" || l == "exit PuzzleLoadingState" || l == "enter PlayIdleState" ||
            l == "send * @94" || l.rfind("director", 0) == 0 || l.rfind("ui text MessageText", 0) == 0)
            got.push_back(l);
    // The whole list is compared, so both a missing and an additional step fail, as does a changed
    // order. In the viewport line, 0.191666663 of a screen 480 high is 92, which leaves the 388
    // that the camera ray test further down uses for the viewport with the panel showing.
    EXPECT_EQ(got, expected);
}

// The game's own space runs in the host's update beside the start level: its actors are
// polled, the clock and the timer advance once per update, and a held space stands still.
TEST_F(SpaceLoad, TheGamesSpaceRunsInTheHostsUpdateAndStandsStillWhileHeld) {
    start();
    loadFirst("gf_yard");
    // The load itself has already polled actors, so the counts are emptied here. After that a
    // count equals the number of updates in which the actor was polled.
    g_polls.clear();
    TraceText trace({.guards = false});
    const float clock = KxDirector::instance()->clock;
    step(30);
    // Thirty updates make one second on the clock, so one update lasts a thirtieth of a second.
    // Event 56 goes out ten times in that second, which is once in three updates.
    EXPECT_NEAR(KxDirector::instance()->clock - clock, 1.0f, 1e-4f);
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "send * @56"), 10);
    EXPECT_EQ(g_polls["crate1"], 30);
    // The witness belongs to the start level, not to the space that was loaded. It is the control
    // in this test: when the loaded space is held, crate1 stays at 30 while the witness goes on to
    // 35.
    EXPECT_EQ(g_polls["witness"], 30);
    currentSpace->holdFlag = true;
    const float elapsed = currentSpace->elapsedTime;
    step(5);
    EXPECT_EQ(g_polls["crate1"], 30);
    EXPECT_EQ(g_polls["witness"], 35);
    // Exact equality is meant here. A held space does not add to its elapsed time at all, so the
    // value has to be the very same float and no tolerance is needed.
    EXPECT_EQ(currentSpace->elapsedTime, elapsed);
    currentSpace->holdFlag = false;
    step();
    EXPECT_EQ(g_polls["crate1"], 31);

    // The end of a replay holds the space once; letting it go resumes it though the marks stay.
    currentSpace->replayEnded = true;
    step(2);
    EXPECT_EQ(g_polls["crate1"], 31);
    EXPECT_TRUE(currentSpace->holdFlag);
    currentSpace->holdFlag = false;
    step(2);
    EXPECT_EQ(g_polls["crate1"], 33);
    // An update with the flag down is needed before it is raised again, because the hold follows
    // the change from false to true. That update polls crate1 for the 34th time; the next one sees
    // the new end and holds, so the count stays at 34.
    currentSpace->replayEnded = false;
    step();
    currentSpace->replayEnded = true;
    step();
    EXPECT_EQ(g_polls["crate1"], 34) << "the next replay's end holds again";
}

// Every actor hears each of its attributes exactly once when the load ends.
TEST_F(SpaceLoad, EveryActorOfALoadHearsEachOfItsAttributesOnce) {
    start();
    loadFirst("gf_workshop");
    // The position, the carrier and the listener word of a record are not attributes, so only the
    // attr lines are heard. The blank after the name ends it, so that a longer name with the same
    // start would not match.
    EXPECT_EQ(heard("shelf "), (Lines{"shelf hears Kind", "shelf hears Size"}));
    EXPECT_EQ(heard("box "), (Lines{"box hears Weight"}));
    EXPECT_EQ(heard("belt1 "), (Lines{"belt1 hears Actor1", "belt1 hears Actor2"}));
    EXPECT_EQ(heard("door "), (Lines{"door hears Tagname", "door hears UI_Select"}));
    EXPECT_TRUE(heard("crew1 ").empty());
    step(10);
    // Seven is the sum over the level: two for shelf, one for box, two for belt1, two for door.
    // crew1 has no attributes. Ten more updates must not add to it, or listeners would take an old
    // value for a new change.
    EXPECT_EQ(g_heard.size(), 7u) << "and nothing more afterwards";
}

// The record of a prepared actor: its own box (not what hangs on it) and a clean pose.
TEST_F(SpaceLoad, APreparedActorCarriesItsOwnBoxAndAnEmptyPose) {
    start();
    loadFirst("gf_workshop");
    // The record is made when the load ends. Its actor count takes in the box that rides on the
    // shelf and is therefore 2, while its bounds describe the shelf alone: 20 by 20 across and 20
    // high, standing on its origin.
    const ActorSnapshotData* shelf = snapshotOf(actor("shelf"));
    ASSERT_TRUE(shelf);
    EXPECT_EQ(shelf->stats.boundMin, NiPoint3(-10, -10, 0));
    EXPECT_EQ(shelf->stats.boundMax, NiPoint3(10, 10, 20)) << "the box on its seat is not its own";
    EXPECT_EQ(shelf->stats.volumes, 1);
    EXPECT_EQ(shelf->stats.actors, 2);
    EXPECT_EQ(shelf->stats.nodes, 16);
    EXPECT_FALSE(shelf->atSolutionPose);
    // A zero carrier means that no carrier is recorded. Preparing an actor leaves the carrier
    // fields empty; SaveUnitPoses fills them when a run starts.
    EXPECT_EQ(shelf->carrierActor, 0u);
    EXPECT_EQ(shelf->carrierNode, nullptr);
    EXPECT_FALSE(shelf->nestedSelected);
    EXPECT_EQ(shelf->selectionBox.get(), nullptr);
    EXPECT_TRUE(snapshotOf(actor("belt1"))) << "connections too";

    // A nameless actor gets a name; a second preparation keeps the record it has.
    NiPointer<KxActor> nameless = new KxActor("TESTUNIT", "");
    // The instance name is already empty, and the node name is taken away as well, so that
    // preparation really meets an actor without any name. It then has to supply one that begins
    // with Actor.
    nameless->SetName(nullptr);
    prepareActor(nameless, currentSpace);
    EXPECT_EQ(std::string(nameless->GetName()).rfind("Actor", 0), 0u);
    // The pointer is kept for comparison after a second preparation. The same address and an extra
    // data count of 1 together show that the record is neither replaced nor added twice, so
    // pointers others hold to it stay valid.
    ActorSnapshotData* first = snapshotOf(nameless);
    prepareActor(nameless, currentSpace);
    EXPECT_EQ(snapshotOf(nameless), first);
    EXPECT_EQ(nameless->GetExtraDataCount(), 1u);
}

TEST_F(SpaceLoad, ALayoutWithoutActorsTakesThreeSteps) {
    start();
    // The layout is read directly and the stages are called by hand, without the flow or the
    // loading screen. LoadSpace returns false while there is more to do. With no records the count
    // is unload, solved layout and end; the workshop's six records would make it nine.
    ASSERT_TRUE(ReadSpacePuzInfo("gf_empty"));
    EXPECT_FALSE(LoadSpace());  // the unload
    EXPECT_FALSE(LoadSpace());  // the solved layout
    EXPECT_TRUE(LoadSpace());   // the end
    // Calling again after the end is harmless and reports completion once more, so a caller that
    // polls once too often does not start another load.
    EXPECT_TRUE(LoadSpace()) << "the last step repeats";
}

// The old space's actors leave one by one (24 for each), the held ones end once the new
// layout is in, the next space loads in the same run, and at the end of it all nothing the
// loads made is left.
TEST_F(SpaceLoad, TheOldSpaceEndsAndTheNextLoadsInTheSameRunLeavingNothing) {
    start();
    // A space keeps its collision and dynamics caches from its first updates with actors on;
    // the counts are taken once they exist.
    loadFirst("gf_yard");
    // The empty level is loaded before the counts are taken and once more at the end of the test.
    // Both measurements are thus made in the same kind of space, and a difference can only come
    // from the loads in between.
    loadNext("gf_empty");
    const long objects = NiRefObject::LiveCount(), events = KxEvent::LiveCount();
    const long records = KxHFSM::LiveRecordCount(), behaviours = KxBehavior::LiveCount();
    loadNext("gf_workshop");
    // The floor is the one actor of the workshop declared without a listener, so the level's six
    // actors add five behaviours.
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours + 5) << "the five listening actors";
    // The search also fills portalRecord. The target is what follows the first seven characters of
    // the door's UI_Select, so Portal_gf_yard gives gf_yard, the level that has to be in place
    // after the flight.
    ASSERT_TRUE(FindPortalDoor(currentSpace));
    EXPECT_EQ(portalRecord.targetSpace, "gf_yard");

    g_heard.clear();
    TraceText trace({.guards = false});
    KxEventManager::SendEvent(flow_, new KxEvent(50105));
    KxEventManager::Drain();
    // The step counter still stands at the end of the last load, so the loop runs until the new
    // load has emptied the space. Stopping at 0 catches the moment between the unload and the
    // first new record, when the old actors are out but still held.
    for (int i = 0; i < 300 && spaceLoadStep != 0; ++i) step();
    ASSERT_EQ(spaceLoadStep, 0);
    // The unload: every actor announced, the connection gone, the others held for reuse.
    EXPECT_EQ(heard("gone "), (Lines{"gone floor", "gone shelf", "gone box", "gone belt1", "gone crew1", "gone door"}));
    // Of the six actors five are kept; belt1 is a connection and is not. Only four behaviours
    // remain with them, since the floor never had one.
    EXPECT_EQ(reusableActors.size(), 5u);
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours + 4) << "the belt ended with its last reference";
    // The rest of the load runs under its own limit of 100 updates. Leaving PuzzleLoadingState for
    // any reason ends the loop, so the state after it is checked separately.
    for (int i = 0; i < 100 && std::strcmp(flowState(), "PuzzleLoadingState") == 0; ++i) step();
    EXPECT_STREQ(flowState(), "PlayIdleState");
    // The holding list must be empty by the end. An actor left in it would keep its behaviour
    // alive and show up in the counts below, which allow for just the two listening crates.
    EXPECT_TRUE(reusableActors.empty());
    EXPECT_EQ(actorNames(), (std::vector<std::string>{"crate1", "crate2"}));
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours + 2) << "the held ones ended";
    // The yard has no crew member, so the R4411 entry from the workshop has to be gone. The list
    // is rebuilt by a load and not added to.
    EXPECT_TRUE(crewTypeList.empty());
    Lines flight;
    for (const std::string& l : trace.Lines())
        if (l.rfind("director camera", 0) == 0 || l.rfind("director align", 0) == 0) flight.push_back(l);
    // The door stands at 0 -150 0 and the camera is sent to a point 10 above it. The portal cases
    // below show the same lift: a door at 5 6 0 yields the position 5 6 10.
    EXPECT_EQ(flight, (Lines{"director align camera 0 -150 10 3"})) << "the camera flew to the door";

    loadNext("gf_empty");
    EXPECT_EQ(currentSpace->GetNumActors(), 0);
    // All the live counts have to return exactly to the values taken earlier. An actor, event,
    // machine record or behaviour that survives its space would make one of them larger.
    EXPECT_EQ(NiRefObject::LiveCount(), objects);
    EXPECT_EQ(KxEvent::LiveCount(), events);
    EXPECT_EQ(KxHFSM::LiveRecordCount(), records);
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours);
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

// ---------------------------------------------------------------- solution playback

TEST_F(SpaceLoad, AMissionPlaysItsSolvedLayoutBackInTwoSteps) {
    // Two layouts that differ in ways the playback can show: the solved one moves the lever from 0
    // to 30, changes its Tilt and adds a spring that the mission itself does not have.
    level("M1010", "space MainSpace\nactor TESTUNIT lever listener\n  at 0 0 0\n  attr Tilt i 0\nend\n");
    level("M1010_SOLVED",
          "space MainSpace\nactor TESTUNIT lever listener\n  at 30 0 0\n  attr Tilt i 1\nend\n"
          "actor TESTUNIT spring listener\n  at 0 40 0\nend\n");
    start();
    loadFirst("M1010");
    // The solved layout was already read during the load but only stored. The space still shows
    // the unsolved lever at the origin until playback is asked for.
    ASSERT_EQ(solvedPuzInfo.actors.size(), 2u);
    EXPECT_EQ(actor("lever")->GetTranslate(), NiPoint3(0, 0, 0));

    g_heard.clear();
    TraceText trace({.guards = false});
    // The first call only clears the space and keeps the lever for reuse. The second half is left
    // to the next update, so code that runs in between sees a space without actors.
    loadSolutionStep(flow_);
    EXPECT_EQ(stagedLoadState, 1);
    EXPECT_EQ(currentSpace->GetNumActors(), 0) << "the old actors are out";
    EXPECT_EQ(reusableActors.size(), 1u);
    step();  // the input machine's poll takes the second step
    EXPECT_EQ(stagedLoadState, 2);
    EXPECT_TRUE(reusableActors.empty());
    EXPECT_EQ(actorNames(), (std::vector<std::string>{"lever", "spring"}));
    EXPECT_EQ(actor("lever")->GetTranslate(), NiPoint3(30, 0, 0));
    for (const char* name : {"lever", "spring"}) {
        ASSERT_TRUE(snapshotOf(actor(name))) << name;
        // An actor from an ordinary load carries false here, as the shelf's record showed. The
        // mark therefore tells units that came from a solved layout from those of the mission
        // itself.
        EXPECT_TRUE(snapshotOf(actor(name))->atSolutionPose) << name;
    }
    EXPECT_EQ(heard("lever "), (Lines{"lever hears Tilt"}));
    // Playback announces its space with 94, the same event as a normal load. The flow tells the
    // two apart by stagedLoadState, which is why the state stays at 2 here and is cleared by the
    // guard that receives the event.
    EXPECT_EQ(std::count(trace.Lines().begin(), trace.Lines().end(), "send * @94"), 1);
    loadSolutionStep(flow_);
    EXPECT_EQ(stagedLoadState, 2) << "played back: nothing more";
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

TEST_F(SpaceLoad, OnlyAMissionCodeReadsASolvedLayout) {
    struct Case {
        const char* name;
        bool reads;
    };
    // A mission code is a capital M and exactly four digits. The refused names each break one part
    // of that: too short, another letter, a letter among the digits, one character too many.
    const Case cases[] = {{"M2040", true}, {"M204", false}, {"X2040", false}, {"M20a0", false}, {"M2040x", false}};
    start();
    for (const Case& c : cases) {
        level(c.name, "space MainSpace\n");
        // A solved layout is supplied for every case, so a refusal comes from the name and not
        // from an absent file. Its name is written in capitals to match the way the current space
        // name is kept.
        level(std::string(ToUpper(c.name)) + "_SOLVED", "space MainSpace\nactor TESTUNIT ghost -\nend\n");
        loadDirectly(c.name);
        EXPECT_EQ(solvedPuzInfo.actors.size(), c.reads ? 1u : 0u) << c.name;
        loadSolutionStep(flow_);
        EXPECT_EQ(stagedLoadState, c.reads ? 1 : 0) << c.name;
        // An accepted case leaves the playback half done at 1. It is put back to 0 so that the
        // next name starts from a space with no playback under way.
        stagedLoadState = 0;
    }
}

TEST_F(SpaceLoad, ABrokenSolvedLayoutIsReportedAndLeavesNoPlayback) {
    level("M1020", "space MainSpace\nactor TESTUNIT lever -\nend\n");
    level("M1020_SOLVED", "space MainSpace\nactor TESTUNIT lever -\n  at 1 2\nend\n");
    start();
    TraceText trace({.guards = false});
    loadDirectly("M1020");
    // A layout that fails halfway leaves no actors behind. The playback step tests for this and
    // stays at 0, so it does not empty the space for a layout it cannot supply.
    EXPECT_TRUE(solvedPuzInfo.actors.empty());
    const Lines& lines = trace.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("M1020_SOLVED.lvl:3: at X Y Z") != std::string::npos;
    }));
    loadSolutionStep(flow_);
    EXPECT_EQ(stagedLoadState, 0);
}

// ---------------------------------------------------------------- the portal and the next unit

TEST_F(SpaceLoad, ThePortalDoorNamesTheNextSpaceOnlyWhenItReadsAsOne) {
    struct Case {
        const char* tag;
        const char* select;
        bool found;
        const char* target;
    };
    // The tag has to be door in lower case and the select text has to begin with Portal, also by
    // exact case. The character after that word is dropped whatever it is, so Portal_gf_yard and
    // Portal M2040 both give a name, while Portal_ and Portal are found with an empty target.
    const Case cases[] = {
        {"door", "Portal_gf_yard", true, "gf_yard"}, {"door", "Portal M2040", true, "M2040"},
        {"door", "Portal_", true, ""},               {"door", "Portal", true, ""},
        {"door", "Port", false, ""},                 {"door", "portal_gf_yard", false, ""},
        {"Door", "Portal_gf_yard", false, ""},       {nullptr, "Portal_gf_yard", false, ""},
        {"door", nullptr, false, ""},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag ? c.tag : "-") + " " + (c.select ? c.select : "-"));
        std::string door = "space MainSpace\nactor TESTUNIT exit -\n  at 5 6 0\n";
        if (c.tag) door += std::string("  attr Tagname s ") + c.tag + "\n";
        // The text is quoted because one of the cases contains a blank. A null tag or select
        // leaves the whole attribute out, which is a different case from an attribute with the
        // wrong value.
        if (c.select) door += std::string("  attr UI_Select s \"") + c.select + "\"\n";
        level("gf_door", door + "end\n");
        loadDirectly("gf_door");
        portalRecord = PortalRecord();
        // The marker shows that a failed search writes nothing. Without it, a search that cleared
        // the record would look the same as one that left it alone.
        portalRecord.targetSpace = "untouched";
        EXPECT_EQ(FindPortalDoor(currentSpace), c.found);
        EXPECT_EQ(portalRecord.targetSpace, c.found ? c.target : "untouched");
        EXPECT_EQ(portalRecord.portalExitPending, c.found);
        if (c.found) {
            EXPECT_EQ(portalRecord.doorPosition, NiPoint3(5, 6, 10));
        }
    }
}

TEST_F(SpaceLoad, NextUnitWalksTheEnvironmentAndTheUnitsBothWays) {
    start();
    level("gf_units", "space MainSpace\nactor TESTENV floor -\nend\nactor TESTUNIT a -\nend\nactor TESTUNIT b -\nend\n");
    loadDirectly("gf_units");
    KxActor *floor = actor("floor"), *a = actor("a"), *b = actor("b");
    struct Case {
        KxActor* selected;
        bool forward;
        KxActor* next;
    };
    // The actors form a ring of floor, a and b. Without a selection forward begins at the first
    // and backward at the last. The flow's own actor is not in this space, and going forward from
    // it also starts at the floor.
    const Case cases[] = {{nullptr, true, floor}, {floor, true, a}, {b, true, floor},  {nullptr, false, b},
                          {floor, false, b},      {a, false, floor}, {flow_, true, floor}};
    for (const Case& c : cases) {
        selectedActor = c.selected;
        EXPECT_EQ(NextUnit(c.forward, currentSpace), c.next);
    }
    level("gf_floor", "space MainSpace\nactor TESTENV floor -\nend\n");
    loadDirectly("gf_floor");
    selectedActor = actor("floor");
    // With one actor the ring closes on itself, so both directions return the selected one. Null
    // is returned only for the empty space below, and a caller has to be ready for it.
    EXPECT_EQ(NextUnit(true, currentSpace), actor("floor"));
    EXPECT_EQ(NextUnit(false, currentSpace), actor("floor"));
    selectedActor = nullptr;
    loadDirectly("gf_empty");
    EXPECT_EQ(NextUnit(true, currentSpace), nullptr);
}

// ---------------------------------------------------------------- the run snapshot

// Go records every unit's pose and carrier; the run moves, turns, drops and hangs units; the
// first poll after Stop puts each back on the node it hung on and has it hear its attributes.
TEST_F(SpaceLoad, TheFirstPollAfterStopPutsEveryUnitBackAndRetellsItsAttributes) {
    level("gf_run",
          "space MainSpace\n"
          "actor TESTENV floor -\n  attr Sky s blue\nend\n"
          "actor TESTUNIT shelf listener\n  at 10 0 0\nend\n"
          "actor TESTUNIT box listener\n  at 0 0 5\n  rotate 0 0 1 1.5\n  attr Weight i 3\n  carrier shelf seat\nend\n"
          "actor TESTUNIT ball listener\n  at -30 0 0\nend\n"
          "actor TESTUNIT hook listener\n  at 60 0 0\nend\n");
    start();
    loadFirst("gf_run");
    KxActor *shelf = actor("shelf"), *box = actor("box"), *ball = actor("ball"), *hook = actor("hook");
    ASSERT_EQ(box->attachedTo, shelf);
    // The turn is copied out before the run, since the level gives it as an axis and an angle. The
    // restored matrix is compared with this copy element by element.
    const NiMatrix3 boxTurn = box->GetRotate();
    SaveUnitPoses(currentSpace);  // Go
    // The carrier is recorded by its serial number and not by a pointer, so a carrier that is
    // deleted during the run can be recognised as gone. The node it hung on is recorded as well,
    // because an actor can carry units in more than one place.
    ASSERT_EQ(snapshotOf(box)->carrierActor, shelf->GetSerial());
    EXPECT_EQ(snapshotOf(box)->carrierNode, shelf->GetObjectByName("seat"));
    EXPECT_EQ(snapshotOf(ball)->carrierActor, 0u);

    // The run: the box falls off, the ball is moved and turned, the ball ends up hanging on
    // the hook, and a unit that came during the run has no pose.
    shelf->DetachActor(box);
    box->SetTranslate(NiPoint3(100, 100, 0));
    ball->SetTranslate(NiPoint3(1, 2, 3));
    ball->SetRotate(NiMatrix3(5, 0.7f));
    hook->AttachActor(ball, nullptr, true);
    // This unit is added after the poses were saved, so its snapshot holds none to return to. The
    // restore has to leave it at 7 7 7 and not send it to some default position.
    KxActor* late = currentSpace->AddActor("TESTUNIT", "late");
    late->SetTranslate(NiPoint3(7, 7, 7));
    // The attaching, detaching and adding above may have queued events. They are delivered before
    // the list of heard attributes is emptied, so that what is heard afterwards comes from the
    // restore alone.
    KxEventManager::Drain();

    g_heard.clear();
    // Setting the flag is all that Stop contributes here; the work is done by the following
    // update. This test can thus exercise the restore without going through the rest of Stop.
    record().poseRestorePending = true;  // Stop
    TraceText trace({.guards = false});
    step();
    EXPECT_FALSE(record().poseRestorePending);
    EXPECT_EQ(box->attachedTo, shelf);
    // Being attached to the right actor is not enough. The box has to be under the seat node
    // again, since its saved translation is relative to that node and would mean another place
    // under a different parent.
    EXPECT_EQ(box->GetParent(), shelf->GetObjectByName("seat"));
    EXPECT_EQ(box->GetTranslate(), NiPoint3(0, 0, 5));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(box->GetRotate().m[r][c], boxTurn.m[r][c]);
    EXPECT_EQ(ball->GetTranslate(), NiPoint3(-30, 0, 0));
    EXPECT_TRUE(ball->GetRotate().m[0][0] == 1.0f && ball->GetRotate().m[0][1] == 0.0f);
    EXPECT_EQ(ball->attachedTo, nullptr) << "it hung on nothing at Go: it comes off the hook";
    EXPECT_EQ(ball->GetWorldTranslate(), NiPoint3(-30, 0, 0)) << "where the player left it";
    EXPECT_EQ(ball->GetParent(), currentSpace.get());
    EXPECT_EQ(late->GetTranslate(), NiPoint3(7, 7, 7)) << "no pose: it stays";
    // The world position is the shelf's 10 plus the box's own 0 in x. It can only come out right
    // if the parent and the local pose were both restored.
    EXPECT_NEAR(box->GetWorldTranslate().x, 10.0f, 1e-4f);

    Lines sends;
    for (const std::string& l : trace.Lines())
        if (l.rfind("send", 0) == 0 && l.find("@25") != std::string::npos) sends.push_back(l);
    // Only actors with attributes get the event, so shelf, ball and hook do not appear. The floor
    // is sent one too but has no listener, which is why the list of what was heard holds just the
    // box's Weight.
    EXPECT_EQ(sends, (Lines{"send box @25", "send floor @25"})) << "every unit, then the environment";
    EXPECT_EQ(g_heard, (Lines{"box hears Weight"}));

    step();
    EXPECT_EQ(g_heard.size(), 1u) << "the restore runs once";
}

// A unit that changed carriers during the run hangs where it hung at Go again, at its pose.
TEST_F(SpaceLoad, AUnitMovedToAnotherCarrierDuringTheRunComesBackToItsOwn) {
    level("gf_run", "space MainSpace\nactor TESTUNIT shelf listener\n  at 10 0 0\nend\n"
                    "actor TESTUNIT box listener\n  at 0 0 5\n  carrier shelf seat\nend\n"
                    "actor TESTUNIT hook listener\n  at 60 0 0\nend\n");
    start();
    loadFirst("gf_run");
    KxActor *shelf = actor("shelf"), *box = actor("box"), *hook = actor("hook");
    // The world position at Go is taken as a second reference. Local translation and parent could
    // both look right while the result was still off, and this comparison would show it.
    const NiPoint3 atGo = box->GetWorldTranslate();
    SaveUnitPoses(currentSpace);
    // The box is hung on the hook without being taken off the shelf first. The restore therefore
    // meets a unit that already has a carrier, just the wrong one, and has to move it from there.
    hook->AttachActor(box, nullptr, true);
    box->SetTranslate(NiPoint3(3, 3, 3));
    record().poseRestorePending = true;
    step();
    EXPECT_EQ(box->attachedTo, shelf);
    EXPECT_EQ(box->GetParent(), shelf->GetObjectByName("seat"));
    EXPECT_EQ(box->GetTranslate(), NiPoint3(0, 0, 5));
    EXPECT_NEAR((box->GetWorldTranslate() - atGo).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

TEST_F(SpaceLoad, AUnitWhoseCarrierLeftDuringTheRunStaysWhereItIs) {
    level("gf_run", "space MainSpace\nactor TESTUNIT shelf listener\nend\n"
                    "actor TESTUNIT box listener\n  at 0 0 5\n  carrier shelf seat\nend\n");
    start();
    loadFirst("gf_run");
    KxActor* box = actor("box");
    SaveUnitPoses(currentSpace);
    actor("shelf")->DetachActor(box);  // it fell off, then its carrier went
    DeleteActor(actor("shelf"), currentSpace);
    // The deletion is not finished by the call itself; an update has to pass first. The next line
    // makes sure the shelf is really gone before the restore is asked for, otherwise the case
    // would not be tested.
    step();
    ASSERT_FALSE(actor("shelf"));
    record().poseRestorePending = true;
    step();
    EXPECT_EQ(box->attachedTo, nullptr);
    EXPECT_EQ(box->GetTranslate(), NiPoint3(0, 0, 5));
    // The box's record still names the shelf's serial number. The restore has to notice that
    // nobody has that number any more and send nothing to it, which the dropped count confirms.
    EXPECT_EQ(KxEventManager::DroppedCount(), 0);
}

// ---------------------------------------------------------------- the default lights

TEST_F(SpaceLoad, ThreeDefaultLightsLightASpaceWithoutLightsOfItsOwn) {
    start();
    struct Light {
        const char* name;
        int type;
        NiPoint3 direction;
    };
    // The length of the vector 0.9, 1, 1.5: the squares add up to 4.06 and the root is about
    // 2.015. The expected directions are divided by it because the lights hold unit vectors; the
    // second one points exactly against the first.
    const float len = std::sqrt(0.81f + 1.0f + 2.25f);
    const Light lights[] = {{"DefaultInf1", NiLight::DIRECTIONAL, NiPoint3(-0.9f, 1.0f, -1.5f) / len},
                            {"DefaultInf2", NiLight::DIRECTIONAL, NiPoint3(0.9f, -1.0f, 1.5f) / len},
                            {"DefaultAmbient", NiLight::AMBIENT, NiPoint3::ZERO}};
    for (int i = 0; i < 3; ++i) {
        NiLight* l = defaultLights[i];
        ASSERT_TRUE(l);
        EXPECT_STREQ(l->GetName(), lights[i].name);
        EXPECT_EQ(l->GetLightType(), lights[i].type);
        EXPECT_NEAR((l->GetDirection() - lights[i].direction).Length(), 0.0f, 1e-6f);
        EXPECT_EQ(l->GetAmbientColor(), NiColor(0.1f, 0.1f, 0.1f));
        EXPECT_EQ(l->GetDiffuseColor(), NiColor(1, 1, 1));
        EXPECT_EQ(l->GetSpecularColor(), NiColor(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(l->GetParent(), currentSpace.get());
        // The lights hang under the current space but also light the scene root, so what stands
        // outside the space is lit by them as well.
        EXPECT_TRUE(l->Illuminates(KxDirector::instance()->GetSceneRoot()));
        EXPECT_TRUE(l->GetSwitch());
    }
    // A load keeps them on while the environment brings no lights (UseEnvLights or not).
    loadFirst("gf_workshop");
    for (auto& l : defaultLights) EXPECT_TRUE(l->GetSwitch());
}

TEST_F(SpaceLoad, AnEnvironmentWithLightsSwitchesTheDefaultsOffUntilItLeaves) {
    struct Case {
        bool useEnvLights, envHasLight;
        bool defaultsOnAfterPrepare;
    };
    // The defaults go off in one case only: the setting allows the environment's lights and the
    // environment really has one. If either is missing the defaults stay on, so a space is not
    // left dark.
    const Case cases[] = {{true, true, false}, {true, false, true}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.useEnvLights) + " " + std::to_string(c.envHasLight));
        // The setting is written before start, so that the scene comes up with it. Each round
        // therefore needs a scene of its own, which is why the loop rebuilds the fixture at its
        // end.
        KxInfo::Set(ConfigState, "UseEnvLights", c.useEnvLights);
        start();
        level("gf_lit", "space MainSpace\nactor TESTENV floor -\nend\n");
        ASSERT_TRUE(ReadSpacePuzInfo("gf_lit"));
        while (spaceLoadStep < 2) LoadSpace();  // the floor is in, not prepared yet
        KxActor* floor = actor("floor");
        // The test keeps its own reference to the light, so the light outlives the floor it hangs
        // on and can still be asked after the removal. In the case without an environment light it
        // is never attached and stays switched off, as it was created.
        NiPointer<NiLight> own = new NiLight("sun");
        if (c.envHasLight) floor->AttachChild(own);
        // This is the end step, the one that prepares the actors and looks for lights. The light
        // had to be attached before it, after the floor's record and the solved layout's step had
        // brought the counter to 2.
        LoadSpace();
        EXPECT_EQ(defaultLights[0]->GetSwitch(), c.defaultsOnAfterPrepare);
        EXPECT_EQ(defaultLights[2]->GetSwitch(), c.defaultsOnAfterPrepare);
        // The sun is the opposite of the defaults. When the setting refuses the environment's
        // lights, the light found there is switched off, so the two sets do not shine together.
        EXPECT_EQ(own->GetSwitch(), !c.defaultsOnAfterPrepare);
        EXPECT_EQ(own->Illuminates(currentSpace), !c.defaultsOnAfterPrepare);
        removeActor(floor, currentSpace, false);
        KxEventManager::Drain();
        EXPECT_TRUE(defaultLights[1]->GetSwitch()) << "on again once the lights have gone";
        EXPECT_FALSE(own->Illuminates(currentSpace));
        // The fixture is taken down and set up again by hand. The last round also ends with a
        // fresh set-up, which the test framework's own TearDown then closes, so the calls stay in
        // pairs.
        TearDown();
        SetUp();
    }
}

// The backdrop is a node of the environment's model; the player's setting hides it in every
// space that loads, the second scenery object stays.
TEST_F(SpaceLoad, ASpaceLoadsWithItsBackdropHiddenUnlessThePlayerHasItOn) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "backdrop on" : "backdrop off");
        start();
        // The setting is changed before the load, because it is applied while the space comes in.
        // Both values are tried, so a backdrop that is hidden or shown regardless would fail one
        // round.
        backdropEnabled = on;
        level("gf_sky", "space MainSpace\nactor TESTSKY sky -\nend\n");
        loadFirst("gf_sky");
        ASSERT_TRUE(currentSpace->backdrop);
        ASSERT_TRUE(currentSpace->scenery);
        // The space's backdrop is a reference to a node inside the sky actor's model and not a
        // separate object. That is why it has to be cleared when the actor leaves, as checked
        // below.
        EXPECT_EQ(currentSpace->backdrop.get(), actor("sky")->GetObjectByName("Backdrop"));
        EXPECT_EQ(currentSpace->backdrop->GetAppCulled(), !on);
        EXPECT_FALSE(currentSpace->scenery->GetAppCulled());
        removeActor(actor("sky"), currentSpace, false);
        KxEventManager::Drain();
        EXPECT_FALSE(currentSpace->backdrop) << "it left with its environment";
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------- bad levels

// A space that cannot be read ends the load after the fade-in: a message names the file
// (and the line), the old space stays and play resumes with the panel back.
TEST_F(SpaceLoad, ALevelThatCannotBeReadIsReportedAndTheOldSpaceStays) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        const char* message;
    };
    // Three kinds of failure: no such file, a fault on the fourth line of the text, and a name
    // that is refused before a file is looked for. The last one stays refused although a level
    // called gf_workshop exists.
    const Case cases[] = {
        {"gf_missing", nullptr, "gf_missing.lvl: cannot be read"},
        {"gf_broken", "space MainSpace\nactor TESTUNIT a -\n  at 1 2 3\n  spin 4\nend\n", "gf_broken.lvl:4: at, rotate"},
        {"../gf_workshop", nullptr, "\"../gf_workshop\" is not a level name"},
    };
    start();
    loadFirst("gf_yard");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) level(c.name, c.text);
        TraceText trace({.guards = false});
        // The whole flow is used here and not LoadSpace alone, because the point is what the
        // player is left with: play resumed, the panel back, the message gone and the yard's two
        // crates still there.
        loadNext(c.name);
        EXPECT_STREQ(flowState(), "PlayIdleState");
        EXPECT_EQ(actorNames(), (std::vector<std::string>{"crate1", "crate2"}));
        EXPECT_FALSE(currentSpace->GetAppCulled());
        EXPECT_TRUE(controlPanel->isShown());
        EXPECT_FALSE(messageWindow->shown);
        const Lines& lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(c.message) != std::string::npos;
        })) << c.message;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "send * @94"), 0) << "no space was loaded";
        EXPECT_EQ(spaceLoadStep, kNothingToLoad);
        // After a failed read the first call already reports completion. A caller that keeps
        // calling until true would otherwise wait for a load that does not exist.
        EXPECT_TRUE(LoadSpace()) << "a failed read leaves nothing to load";
    }
}

TEST_F(SpaceLoad, AnActorWhoseTypeHasNoModelIsReportedAndTheRestLoads) {
    // The unknown type stands on the fourth line of the text, between two sound records. The
    // second unit must still load and hear its attribute, so the fault may not end the load.
    level("gf_odd", "space MainSpace\nactor TESTUNIT a listener\nend\nactor NOSUCHTYPE ghost -\nend\n"
                    "actor TESTUNIT b listener\n  attr Colour s red\nend\n");
    start();
    TraceText trace({.guards = false});
    loadFirst("gf_odd");
    EXPECT_EQ(actorNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(heard("b "), (Lines{"b hears Colour"}));
    const Lines& lines = trace.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("gf_odd.lvl:4: a known type code") != std::string::npos;
    }));
    // The record without a model uses up a step like the others: three records bring the counter
    // to 3 and the solved layout's step to 4. The counter therefore follows the records and not
    // the number of actors in the space.
    EXPECT_EQ(spaceLoadStep, 4) << "three records and the solved step, then the end";
}


// ---------------------------------------------------------------- Go and Stop

// The road's traffic of one code, as "send <to> @<code>" lines.
Lines sendsOf(const TraceText& trace, int code) {
    // Returns the matching send lines in trace order. The code is compared at the end of the line
    // together with the blank and the at sign, so 94 does not match a send of 50094.
    Lines out;
    const std::string tail = " @" + std::to_string(code);
    for (const std::string& l : trace.Lines())
        if (l.rfind("send", 0) == 0 && l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0)
            out.push_back(l);
    return out;
}

using GoStop = SpaceLoad;

TEST_F(GoStop, GoRecordsPosesAndTheCameraStopResetsAndTheNextPollRestores) {
    start();
    loadFirst("gf_workshop");
    ASSERT_STREQ(flowState(), "PlayIdleState");
    KxDirector* d = KxDirector::instance();
    // A position that no default would produce is given to the camera, so that finding it in the
    // record, and later back in the director, shows it was really saved and restored.
    d->cameraPosition = NiPoint3(1, 2, 3);
    KxActor* box = actor("box");

    TraceText trace({.guards = false});
    // The same call is both Go and Stop. It starts a run when none is on and ends the one that is,
    // so the tests below count their calls to know which of the two they are making.
    go();
    EXPECT_TRUE(puzzleRunning);
    EXPECT_TRUE(currentSpace->running);
    EXPECT_TRUE(d->smartCamFollow);
    EXPECT_FALSE(sendsOf(trace, 43).empty()) << "Go starts every actor of the space";
    EXPECT_TRUE(sendsOf(trace, 59).empty());
    // The saved translation is the box's position relative to the seat, not its place in the
    // world. It has to be read together with the carrier recorded beside it.
    EXPECT_EQ(snapshotOf(box)->savedTranslation, NiPoint3(0, 0, 5));
    EXPECT_EQ(record().savedCameraPosition, NiPoint3(1, 2, 3));
    EXPECT_FALSE(record().replayMode);
    EXPECT_EQ(controlPanel->goStopLight(), 2);
    EXPECT_EQ(controlPanel->menuLight(), 0);
    EXPECT_FALSE(KxUIManager::GetButton("Menu")->IsEnabled());

    actor("shelf")->DetachActor(box);
    box->SetTranslate(NiPoint3(40, 40, 0));
    TraceText stopTrace({.guards = false});
    go();
    EXPECT_FALSE(puzzleRunning);
    EXPECT_FALSE(currentSpace->running);
    EXPECT_FALSE(d->smartCamFollow);
    EXPECT_FALSE(sendsOf(stopTrace, 59).empty()) << "Stop resets every actor of the space";
    // Stop merely raises these two flags. The box is still at 40 40 0 right after it, and an
    // update is needed before units and camera return, so code that runs between the two sees the
    // poses of the run.
    EXPECT_TRUE(record().poseRestorePending);
    EXPECT_TRUE(record().cameraRestorePending);
    EXPECT_EQ(controlPanel->goStopLight(), 1);
    EXPECT_TRUE(KxUIManager::GetButton("Menu")->IsEnabled());
    EXPECT_EQ(box->GetTranslate(), NiPoint3(40, 40, 0)) << "not before the poll";
    // The camera is moved after Stop so that the restore has something to undo. Had it stayed at 1
    // 2 3, the check below would pass even if nothing was done.
    d->cameraPosition = NiPoint3(7, 7, 7);
    step();
    EXPECT_EQ(box->GetTranslate(), NiPoint3(0, 0, 5));
    EXPECT_EQ(box->attachedTo, actor("shelf"));
    EXPECT_EQ(d->cameraPosition, NiPoint3(1, 2, 3)) << "the camera goes back to the camera at Go";
    EXPECT_FALSE(record().cameraRestorePending);
}

TEST_F(GoStop, AReplayKeepsTheCameraAtGoAndItsStopOpensTheRewardMenu) {
    start();
    loadFirst("gf_workshop");
    KxDirector::instance()->cameraPosition = NiPoint3(4, 5, 6);
    go();
    go();
    // This update uses up the restore left over from the first Stop. If it were still pending, the
    // next update would carry the camera away from the new position set below.
    step();
    KxDirector::instance()->cameraPosition = NiPoint3(9, 9, 9);
    record().replayRequested = true;
    go();
    // The request is turned into the mode and cleared in the same Go, so one request starts one
    // replay. A later Go without a request is an ordinary run again.
    EXPECT_TRUE(record().replayMode);
    EXPECT_FALSE(record().replayRequested);
    EXPECT_EQ(record().savedCameraPosition, NiPoint3(4, 5, 6)) << "the camera at the first Go is kept";

    TraceText trace({.guards = false});
    go();
    // Ending a replay differs from Stop: the actors are not reset and the run flag stays on. The
    // flow receives 50094 instead, and replayEnded is what makes the space hold on its next
    // update.
    EXPECT_TRUE(sendsOf(trace, 59).empty());
    EXPECT_EQ(sendsOf(trace, 50094), (Lines{"send flow @50094"}));
    EXPECT_TRUE(currentSpace->replayEnded);
    EXPECT_TRUE(puzzleRunning) << "the reward menu decides what follows";
}

TEST_F(GoStop, AStopByTheEditorsFileKeysLeavesTheUnitsWhereTheyAre) {
    start();
    loadFirst("gf_workshop");
    go();
    // The flag is set between Go and Stop and is used up by that Stop. The next one restores units
    // and camera again without anyone having to clear it.
    keepPosesOnStop = true;
    go();
    EXPECT_FALSE(record().poseRestorePending);
    EXPECT_FALSE(record().cameraRestorePending);
    EXPECT_FALSE(keepPosesOnStop) << "only the one Stop";
}

TEST_F(GoStop, GoalAndMishapCountOnlyInAnOrdinaryRun) {
    start();
    struct Case {
        bool running, demo, editor, sequence, accepted;
    };
    // The first case is the ordinary run. The others change one flag at a time, so each of them is
    // shown to be enough on its own to refuse both the goal and the mishap.
    const Case cases[] = {
        {true, false, false, false, true},  {false, false, false, false, false}, {true, true, false, false, false},
        {true, false, true, false, false},  {true, false, false, true, false},
    };
    for (const Case& c : cases) {
        puzzleRunning = c.running;
        demoRunning = c.demo;
        editorMode = c.editor;
        sequenceActive = c.sequence;
        SCOPED_TRACE(::testing::Message() << c.running << c.demo << c.editor << c.sequence);
        EXPECT_EQ(acceptsGoal(record(), behaviour(), 90), c.accepted);
        EXPECT_EQ(acceptsMishap(record(), behaviour(), 91), c.accepted);
    }
    puzzleRunning = false;
    // Each guard judges its own code. The goal's guard lets 91 through even with no run on, so a
    // state that listens for several events is not blocked by it.
    EXPECT_TRUE(acceptsGoal(record(), behaviour(), 91)) << "other codes pass";
    demoRunning = editorMode = sequenceActive = false;

    // Outside a run 90 changes nothing: the flow stays in play.
    KxEventManager::SendEvent(flow_, new KxEvent(90));
    KxEventManager::Drain();
    EXPECT_STRNE(flowState(), "GoalState");
}

TEST_F(GoStop, TheGoalRaisesHighSpaceAsTextAndContinuesBehindTheDoor) {
    start();
    loadFirst("gf_workshop");  // it has the door to gf_yard
    struct Case {
        const char* high;
        const char* space;
        const char* after;
    };
    // HighSpace is compared as text and only goes up. M2040 beats M1030 whichever comes first, an
    // empty value loses to anything, and GF_WORKSHOP does not replace M1030 because G comes before
    // M.
    const Case cases[] = {
        {"M2040", "M1030", "M2040"}, {"M1030", "M2040", "M2040"}, {"", "M1010", "M1010"},
        {"M1030", "M1030", "M1030"}, {"M1030", "GF_WORKSHOP", "M1030"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space);
        KxInfo::Set(GameState, "HighSpace", std::string(c.high));
        SetCurrentSlot(0);
        ClearProgressSlot(0);
        // Only the name is changed; the space itself is still the workshop with its door to
        // gf_yard. That is why the slot receives gf_yard for the mission names, while under the
        // workshop's own name the cleared slot stays empty.
        currentSpaceName = c.space;
        record().replayMode = true;
        recordGoalProgress(record(), behaviour());
        EXPECT_FALSE(record().replayMode);
        std::string high;
        KxInfo::Get(GameState, "HighSpace", high);
        EXPECT_EQ(high, c.after);
        std::string slotSpace;
        ReadProgressSlot(0, slotSpace);
        EXPECT_EQ(slotSpace, std::string(c.space) == "GF_WORKSHOP" ? "" : "gf_yard");
    }
    // No slot is selected again. The current slot is shared state that the choice after a goal
    // also reads, so a value left here could change another test's branch.
    SetCurrentSlot(-1);
}

TEST_F(GoStop, TheChoiceAfterALoadFollowsTheLevelsOptions) {
    start();
    struct Case {
        std::vector<std::pair<const char*, const char*>> options;
        const char* name;
        bool editor, selectMission;
        const char* branch;
        bool running;
        int hints;
    };
    // The editor sets GoMode, HQ and Credits aside, and a mission name then leads to the
    // fly-through and another name to ToJustLoaded. Hints are 3 unless HintCount is a usable
    // number: 7 is taken, x7 and 99999 are not. The menu and credits branches do not touch the
    // count.
    const Case cases[] = {
        {{}, "GF_X", false, false, "ToJustLoaded", false, 3},
        {{}, "M1010", false, false, "ToFlyThrough", false, 3},
        {{{"GoMode", ""}}, "M1010", false, false, "ToFlyThrough", true, 3},
        {{{"GoMode", ""}}, "GF_X", true, false, "ToJustLoaded", false, 3},
        {{{"HQ", ""}}, "GF_X", false, false, "GameMenuUp", false, -1},
        {{{"HQ", ""}}, "GF_X", false, true, "SM_MenuUp", false, -1},
        {{{"HQ", ""}}, "M1010", true, false, "ToFlyThrough", false, 3},
        {{{"Credits", ""}}, "GF_X", false, false, "ToCredits", false, -1},
        {{{"Credits", ""}}, "GF_X", true, false, "ToJustLoaded", false, 3},
        {{{"HintCount", "7"}}, "GF_X", false, false, "ToJustLoaded", false, 7},
        {{{"HintCount", "x7"}}, "GF_X", false, false, "ToJustLoaded", false, 3},
        {{{"HintCount", "99999"}}, "GF_X", false, false, "ToJustLoaded", false, 3},
    };
    // The real space is held here while the cases put bare spaces in its place. Without this
    // reference it could be destroyed as soon as the first case replaces it.
    NiPointer<KxSpace> kept = currentSpace;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.branch << " " << c.name);
        NiPointer<KxSpace> space = new KxSpace();
        for (const auto& [name, value] : c.options) space->SetOption(name, value);
        currentSpace = space;
        currentSpaceName = c.name;
        editorMode = c.editor;
        record().selectMissionOnLoad = c.selectMission;
        record().showButtonsPending = false;
        // Minus one is a value the choice does not produce itself, so finding it afterwards shows
        // that the branch left the hint count alone.
        hintsLeft = -1;
        EXPECT_STREQ(chooseSpaceLoaded(record(), behaviour()), c.branch);
        EXPECT_EQ(puzzleRunning, c.running);
        EXPECT_EQ(space->running, false) << "the space's run flag is Go's alone";
        EXPECT_TRUE(smartCamOn);
        // The request to open the mission choice is used up by this load whether or not the branch
        // taken made use of it, so it cannot surface at a later one.
        EXPECT_FALSE(record().selectMissionOnLoad);
        EXPECT_EQ(hintsLeft, c.hints);
        puzzleRunning = false;
    }
    editorMode = false;
    currentSpace = kept;
}

TEST_F(GoStop, PlaybacksOwn94TheNextOneLoads) {
    start();
    for (int staged : {0, 1, 2}) {
        stagedLoadState = staged;
        // The guard lets 94 pass only with no playback under way and clears the state in either
        // case. After a playback has reached 2, its own 94 is refused and the next one, from a
        // real load, is accepted.
        EXPECT_EQ(spaceLoadedGuard(record(), behaviour(), 94), staged == 0);
        EXPECT_EQ(stagedLoadState, 0);
    }
}

TEST_F(GoStop, TheRootChoicesAndGuardsReadTheirFlags) {
    start();
    heldKeys[HELD_SHIFT] = true;
    EXPECT_STREQ(chooseGameOver(record(), behaviour()), "ToGameOver");
    heldKeys[HELD_SHIFT] = false;
    EXPECT_STREQ(chooseGameOver(record(), behaviour()), "ToYesNoMenu");

    struct Goal {
        bool endGame, slot, autoPlay;
        const char* branch;
    };
    // The end of the game needs the level's option and, besides it, either a chosen slot or
    // automatic play. The last two rows take away one side each and fall back to the reward menu.
    const Goal goals[] = {{true, true, false, "EndGame"},     {true, false, true, "EndGame"},
                          {true, false, false, "RewardMenu"}, {false, true, true, "RewardMenu"}};
    NiPointer<KxSpace> kept = currentSpace;
    for (const Goal& g : goals) {
        NiPointer<KxSpace> space = new KxSpace();
        if (g.endGame) space->SetOption("EndGame", "");
        currentSpace = space;
        SetCurrentSlot(g.slot ? 2 : -1);
        autoPlayMode = g.autoPlay;
        EXPECT_STREQ(chooseAfterGoal(record(), behaviour()), g.branch);
    }
    currentSpace = kept;
    SetCurrentSlot(-1);
    autoPlayMode = false;

    KxDirector* d = KxDirector::instance();
    for (int mask = 0; mask < 8; ++mask) {
        // The bits of the mask become the three flags, so the loop covers all eight combinations.
        // Mask 5, for instance, sets the first and the third flag and is refused; 7 sets all of
        // them and passes.
        for (int i = 0; i < 3; ++i) d->dragFlags[i] = (mask >> i) & 1;
        EXPECT_EQ(dragFlagsGuard(record(), behaviour(), 0), mask == 7) << mask;
    }
}

TEST_F(GoStop, ACrewButtonNamesTheCrewAndHandsTheCameraToItWhenPresent) {
    start();
    loadFirst("gf_workshop");  // crew1 is an R4411
    iCamActorType.clear();
    KxEventManager::SendEvent(flow_, new KxEvent(50004));
    KxEventManager::Drain();
    // The choice is recorded even when no such crew member is in the space, but the camera's type
    // is changed only when one is there. Event 50004 asks for R4413 and 50002 for R4411, which the
    // workshop has as crew1.
    EXPECT_EQ(record().orientationValue, "R4413");
    EXPECT_EQ(iCamActorType, "") << "no R4413 here";
    KxEventManager::SendEvent(flow_, new KxEvent(50002));
    KxEventManager::Drain();
    EXPECT_EQ(record().orientationValue, "R4411");
    EXPECT_EQ(iCamActorType, "R4411");
}


// ---------------------------------------------------------------- shared operations

TEST_F(GoStop, LockedAndConnectionTestsFollowTheTypeFamilies) {
    start();
    struct Case {
        const char* type;
        bool lockedAttribute;
        bool locked, connection;
    };
    // Crew and environment count as locked without any attribute, and a plain unit only with it.
    // CN6901 and CN6903 are connections, and a Locked attribute does not make CN6901 locked.
    // CN6999 shares their prefix but belongs to neither group.
    const Case cases[] = {
        {"CN6901", true, false, true},  {"CN6903", false, false, true}, {"CN6999", true, false, false},
        {"W7101", true, true, false},   {"W7101", false, false, false}, {"R4411", false, true, false},
        {"TESTENV", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        NiPointer<KxActor> a = new KxUnit(c.type, "a");
        // The attribute is set with 0 and the W7101 still counts as locked. The test asks whether
        // the attribute exists and not what its value is.
        if (c.lockedAttribute) a->SetAttribute("Locked", 0, false);
        EXPECT_EQ(isActorLocked(a), c.locked);
        EXPECT_EQ(isConnectionActor(a), c.connection);
    }
    EXPECT_FALSE(isActorLocked(nullptr));
    EXPECT_FALSE(isConnectionActor(nullptr));
}

TEST_F(GoStop, LookupsByTypeAndByAttributeWalkTheSpaceInOrder) {
    start();
    loadFirst("gf_workshop");
    EXPECT_EQ(findActorByName("R4411"), actor("crew1"));
    EXPECT_EQ(findActorByName("R4499"), nullptr);
    EXPECT_EQ(findActorWithAttribute("Weight", ""), actor("box"));
    // Both names are tried on one actor before the next is looked at. The shelf has Kind and comes
    // first, so it wins; a search of the whole space for Weight before trying Kind would give the
    // box.
    EXPECT_EQ(findActorWithAttribute("Weight", "Kind"), actor("shelf")) << "both are tested on each actor";
    EXPECT_EQ(findActorWithAttribute("Nothing", ""), nullptr);
    EXPECT_EQ(findActorWithAttribute("Nothing", "UI_Select"), actor("door"));

    TraceText trace({.guards = false});
    sendEventToSubActors(actor("shelf"), 47);
    // A null actor is accepted and sends nothing. The comparison that follows takes in the sends
    // of both calls, so anything sent here would appear as an additional line.
    sendEventToSubActors(nullptr, 47);
    EXPECT_EQ(sendsOf(trace, 47), (Lines{"send shelf @47", "send box @47"})) << "the box rides on the shelf";
}

TEST_F(GoStop, HeadingAndClampedSineReadTheVerticalTurn) {
    // The angles cover all four quadrants, so a result that lost the sign or folded at a quarter
    // turn would fail. The last one stays just below half a turn, because there the same heading
    // can also be read as minus half a turn.
    for (float angle : {0.0f, 0.5f, -1.2f, 1.5707964f, 2.5f, -2.9f, 3.1415925f}) {
        NiPointer<KxActor> a = new KxUnit("W7101", "a");
        a->SetRotate(NiMatrix3(5, angle));
        EXPECT_NEAR(getActorHeading(a), angle, 1e-5f) << angle;
    }
    EXPECT_EQ(getActorHeading(nullptr), 0.0f);
    struct Case {
        float x, expected;
    };
    // Values outside -1 to 1 have no arcsine and would give NaN. They are taken to the nearer end,
    // so -2 gives minus a quarter turn and 7 gives a quarter turn. Rounding in a caller's division
    // can easily produce such values.
    for (const Case& c : {Case{-2.0f, -NI_PI / 2}, Case{-1.0f, -NI_PI / 2}, Case{0.5f, std::asin(0.5f)}, Case{1.0f, NI_PI / 2},
                          Case{7.0f, NI_PI / 2}})
        EXPECT_FLOAT_EQ(asinClamped(c.x), c.expected) << c.x;
}

TEST_F(GoStop, PlacingTheCameraJumpsOrMovesWithAVelocity) {
    KxDirector* d = KxDirector::instance();
    // The velocity is the distance divided by the frame time. With half a second to go, the way to
    // 2 4 6 becomes a velocity of 4 8 12, which brings the camera there within the frame.
    d->frameTime = 0.5f;
    d->cameraPosition = NiPoint3(0, 0, 0);
    const NiPoint3 to{2, 4, 6};
    placeCamera(&to, nullptr, false);
    EXPECT_EQ(d->cameraVelocity, NiPoint3(4, 8, 12));
    placeCamera(nullptr, nullptr, false);
    EXPECT_EQ(d->cameraVelocity, NiPoint3::ZERO) << "neither: it stops";
    const NiPoint3 back{1, 1, 1};
    const NiMatrix3 turn(5, 1.0f);
    placeCamera(&back, &turn, true);
    EXPECT_EQ(d->cameraPosition, back);
    // A jump sets the position at once and also clears the velocity. Otherwise the motion left
    // from an earlier call would carry the camera on from its new place.
    EXPECT_EQ(d->cameraVelocity, NiPoint3::ZERO);
    EXPECT_FLOAT_EQ(d->cameraRotation.m[0][1], turn.m[0][1]);
    d->frameTime = 0.0f;
    placeCamera(&to, nullptr, false);
    EXPECT_EQ(d->cameraVelocity, NiPoint3::ZERO) << "no frame time, no velocity";
    // The director is one object shared by all tests, so the frame time is put back to a thirtieth
    // of a second, the length of an update that the other tests count on.
    d->frameTime = 1.0f / 30.0f;
}

// ---------------------------------------------------------------- camera stations

class Stations : public ::testing::Test {
protected:
    // These tests work on the director without a scene around them. Both the director and the
    // current station index outlive a test, so they are reset here for the next one.
    void TearDown() override {
        KxDirector::instance()->Reset();
        currentCameraBase = 0;
    }
    // Stations along x, marked where the mask says, facing along y.
    void make(const std::vector<bool>& marked) {
        KxDirector* d = KxDirector::instance();
        d->cameraBases.clear();
        for (std::size_t i = 0; i < marked.size(); ++i) {
            KxCameraBase b;
            b.position = NiPoint3(100.0f * static_cast<float>(i), 0, 0);
            if (marked[i]) b.attributes.emplace_back("DOOR_CAM", "1");
            d->cameraBases.push_back(b);
        }
    }
};

TEST_F(Stations, CyclingNextPreviousFirstAndByIndex) {
    struct Case {
        std::vector<bool> marked;
        int current, code;
        bool skip;
        int expected;
    };
    // Next and previous wrap round, and with skipping on they pass over marked stations: from 0
    // past a marked 1 to 2. A plain number is held within the list, so with four stations 7 gives
    // 3 and -9 gives 0. If all are marked, asking for the first still gives 0.
    const Case cases[] = {
        {{false, false, false}, 2, kCameraNext, true, 0},
        {{false, true, true}, 0, kCameraNext, true, 0},  // nothing else qualifies: it stays
        {{false, true, false}, 0, kCameraNext, true, 2},
        {{false, true, false}, 0, kCameraNext, false, 1},
        {{false, true, false}, 2, kCameraPrevious, true, 0},
        {{false, true, false}, 0, kCameraPrevious, true, 2},
        {{false, true, false}, 2, kCameraPrevious, false, 1},
        {{false, false, false, false}, 1, 7, true, 3},
        {{false, false, false, false}, 2, -9, true, 0},
        {{true, true, true}, 2, kCameraFirst, true, 0},
        {{true, false, true}, 2, kCameraFirst, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.current << " code " << c.code << " skip " << c.skip);
        make(c.marked);
        currentCameraBase = c.current;
        // The camera starts away from all stations. Its position afterwards then shows that
        // choosing a station also moved the camera there and did not just change the index.
        KxDirector::instance()->cameraPosition = NiPoint3(-1, -1, -1);
        selectCamera(c.code, 0.5f, c.skip);
        EXPECT_EQ(currentCameraBase, c.expected);
        if (c.expected != c.current) {
            EXPECT_EQ(KxDirector::instance()->cameraPosition, KxDirector::instance()->GetCameraBase(c.expected)->position);
        }
    }
    KxDirector::instance()->cameraBases.clear();
    currentCameraBase = 0;
    selectCamera(kCameraNext, 0.5f, true);
    EXPECT_EQ(currentCameraBase, 0) << "no stations: nothing happens";
}

TEST_F(Stations, TheSideStepPrefersTheWantedTurningSide) {
    KxDirector* d = KxDirector::instance();
    d->cameraBases.clear();
    // The camera looks along x from far away. Station 0 faces the camera's way (its y axis
    // along x); station 1 faces 170 degrees away, turned clockwise.
    KxCameraBase same, back;
    // A turn of minus 90 degrees about the vertical takes the station's y axis onto x, the way the
    // camera looks. A station faces along its y axis while the camera looks along its own x, so
    // the two have to be compared with this in mind.
    same.rotation = NiMatrix3(5, -NI_PI / 2);
    back.rotation = NiMatrix3(5, -NI_PI / 2 - 170.0f * NI_PI / 180.0f);
    same.position = NiPoint3(0, 500, 0);
    back.position = NiPoint3(0, -500, 0);
    d->cameraBases = {same, back};
    d->cameraPosition = NiPoint3(1000, 1000, 0);
    d->cameraRotation = NiMatrix3();
    // The index points at no existing station, so neither of the two is the current one when the
    // search starts and the first result cannot be a leftover.
    currentCameraBase = 5;
    NearestCameraBase(false, true);
    EXPECT_EQ(currentCameraBase, 0);
    NearestCameraBase(true, true);
    EXPECT_EQ(currentCameraBase, 1);
}

TEST_F(Stations, TheNearestSkipsMarkedAndAttributesAreFoundByName) {
    make({true, false, false});
    KxDirector::instance()->cameraPosition = NiPoint3(10, 0, 0);
    // The camera at x 10 is 10 from station 0, 90 from station 1 and 190 from station 2. Station 0
    // is marked, so skipping marked ones gives 1 and not skipping gives 0.
    EXPECT_EQ(findNearestCameraBase(true), 1);
    EXPECT_EQ(findNearestCameraBase(false), 0);
    EXPECT_EQ(findCameraBaseByAttribute("DOOR_CAM"), 0);
    EXPECT_EQ(findCameraBaseByAttribute("REWARD_CAM"), -1);
    KxDirector::instance()->cameraBases.clear();
    // The two searches report failure differently. The attribute search gives -1, but the nearest
    // search gives 0 even for an empty list, so its result alone does not prove that there is a
    // station to use.
    EXPECT_EQ(findNearestCameraBase(true), 0);
}


// The smart camera on a unit of radius 5 along x: far away it comes to three radii from the
// centre, close by it backs off; off returns to the camera it took the view from.
TEST_F(GoStop, TheSmartCameraSwingsOntoTheSelectedUnitAndBack) {
    start();
    KxDirector* d = KxDirector::instance();
    KxActor* unit = new KxUnit("W7101", "unit");
    NiCollisionVolume ball;
    ball.type = NiCollisionVolume::SPHERE;
    ball.radius = 5;
    unit->SetCollisionVolume(ball);
    unit->SetTranslate(NiPoint3(100, 0, 0));
    currentSpace->InsertActor(unit);
    // The unit was placed and inserted by hand, so its world position is brought up to date here.
    // The camera is aimed from world coordinates and would otherwise look for the unit in the
    // wrong place.
    unit->Update();
    struct Case {
        float cameraX, expectedX;
    };
    // The unit's radius of 5 puts the usual distance at 15, so from 0 and from -200 the camera
    // stops at 85. Starting at 80, only 20 away, it ends at 70 and so moves back instead of in.
    for (const Case c : {Case{0, 85}, Case{80, 70}, Case{-200, 85}}) {
        SCOPED_TRACE(c.cameraX);
        // A slight turn is given to the camera beforehand, so that switching off has a rotation to
        // bring back and not just a position.
        const NiMatrix3 before(5, 0.3f);
        d->cameraPosition = NiPoint3(c.cameraX, 0, 0);
        d->cameraRotation = before;
        selectedActor = nullptr;
        smartCamToggle(true, false);
        EXPECT_EQ(d->cameraPosition.x, c.cameraX) << "nothing selected: the camera stays";
        selectedActor = unit;
        smartCamToggle(true, false);
        EXPECT_NEAR(d->cameraPosition.x, c.expectedX, 1e-3f);
        EXPECT_NEAR(d->cameraRotation.GetCol(0).x, 1.0f, 1e-5f) << "looking at the unit";
        EXPECT_NEAR(d->cameraRotation.GetCol(1).z, 1.0f, 1e-5f) << "upright";
        NiPoint3 origin, top, right;
        // The matrix columns alone would not show a mirrored picture. Rays through the top and the
        // right edge of the screen settle it: looking along x with z up, the right-hand side has
        // to be towards negative y.
        ASSERT_TRUE(d->ScreenPointToRay(0.5f, 1.0f, origin, top));
        ASSERT_TRUE(d->ScreenPointToRay(1.0f, 0.5f, origin, right));
        EXPECT_GT(top.z, 0.0f) << "the screen's top looks up";
        EXPECT_LT(right.y, 0.0f) << "looking along x, the screen's right is -y";
        smartCamToggle(false, false);
        EXPECT_EQ(d->cameraPosition, NiPoint3(c.cameraX, 0, 0));
        EXPECT_EQ(d->cameraRotation, before);
        smartCamToggle(false, false);
        EXPECT_EQ(d->cameraPosition, NiPoint3(c.cameraX, 0, 0)) << "given back once";
    }
    // Forgetting drops the camera to return to: off then moves nothing.
    smartCamToggle(true, false);
    // The second argument drops the remembered view. The camera was last at -200 and now stands at
    // 85, and with nothing to return to it has to stay there when the smart camera is switched
    // off.
    smartCamToggle(true, true);
    smartCamToggle(false, false);
    EXPECT_NEAR(d->cameraPosition.x, 85, 1e-3f);
    selectedActor = nullptr;
}

TEST_F(GoStop, TheRobotGuideHasAStationOfHisOwn) {
    start();
    KxDirector* d = KxDirector::instance();
    KxActor* guide = new KxUnit("R4401", "guide");
    currentSpace->InsertActor(guide);
    selectedActor = guide;
    d->cameraPosition = NiPoint3(1, 2, 3);
    smartCamToggle(true, false);
    EXPECT_EQ(d->cameraPosition, NiPoint3(1, 2, 3)) << "no station marked for him";
    KxCameraBase plain, his;
    plain.position = NiPoint3(0, 0, 50);
    his.position = NiPoint3(0, 300, 80);
    // The station is found by this attribute's name; its value is empty. The unmarked station
    // comes first in the list, so picking simply the first one would fail the check for index 1.
    his.attributes.emplace_back("TINKER_CAM", "");
    d->cameraBases = {plain, his};
    smartCamToggle(true, false);
    EXPECT_EQ(currentCameraBase, 1);
    EXPECT_EQ(d->cameraPosition, his.position);
    // The fixed station is treated like any other smart camera view: the camera from before is
    // remembered and given back when it is switched off.
    smartCamToggle(false, false);
    EXPECT_EQ(d->cameraPosition, NiPoint3(1, 2, 3));
    selectedActor = nullptr;
}

TEST_F(GoStop, CameraInfoNamesTheStationAndItsAttributes) {
    start();
    KxDirector* d = KxDirector::instance();
    const std::string style = "[font Eurostile Bold][size 0.033][color 1.0 1.0 0.7][spacing 0 0.008 -0.005]";
    KxCameraBase plain, marked;
    marked.attributes = {{"DOOR_CAM", "1"}, {"REWARD_CAM", ""}};
    struct Case {
        std::vector<KxCameraBase> stations;
        int current;
        const char* text;
    };
    // An index outside the list reads the same as having no stations, both above the end and below
    // zero. Each attribute becomes an indented line with its name, a semicolon and its value; the
    // semicolon stays when the value is empty, as with REWARD_CAM.
    const Case cases[] = {
        {{}, 0, "No cameras\n"},
        {{plain, marked}, 5, "No cameras\n"},
        {{plain, marked}, -1, "No cameras\n"},
        {{plain, marked}, 0, "Camera 0:  \n"},
        {{plain, marked}, 1, "Camera 1:    DOOR_CAM;1\n  REWARD_CAM;\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        d->cameraBases = c.stations;
        currentCameraBase = c.current;
        showCameraInfo();
        ASSERT_TRUE(messageWindow && messageWindow->text());
        EXPECT_EQ(messageWindow->text()->GetText(), style + c.text);
    }
    currentCameraBase = 0;
}


// ---------------------------------------------------------------- the selection set

TEST_F(GoStop, TheSelectionKeepsItsOrderTellsEachActorAndFollowsTheFocus) {
    start();
    loadFirst("gf_workshop");
    ASSERT_TRUE(selectionManager);
    KxActor *shelf = actor("shelf"), *box = actor("box"), *crew = actor("crew1");
    // Walks the selection through nextSelected, which moves the position forward itself. When the
    // end is reached it returns null and sets the position to -1, so a loop must not go on using
    // the position as an index.
    auto order = [] {
        Lines out;
        int at = 0;
        while (KxActor* a = selectionManager->nextSelected(at)) out.emplace_back(a->GetInstanceName());
        EXPECT_EQ(at, -1);
        return out;
    };
    TraceText trace({.guards = false});
    selectionManager->select(box);
    selectionManager->select(crew);
    selectionManager->select(box);  // again: to the end, focused again, told again
    // Selecting the box again moves it behind crew1 and does not add a second entry. The order
    // matters because the last entry is the one that gets the focus when the focused actor is
    // deselected.
    EXPECT_EQ(order(), (Lines{"crew1", "box"}));
    EXPECT_EQ(selectedActor, box);
    EXPECT_EQ(sendsOf(trace, 27), (Lines{"send box @27", "send crew1 @27", "send box @27"}));

    selectionManager->select(shelf);
    // The mark is set on what rides on a selected carrier, although the box is selected itself
    // too. It has to be cleared when the carrier is deselected, which is checked after the next
    // step.
    EXPECT_TRUE(snapshotOf(box)->nestedSelected) << "its carrier is selected";
    EXPECT_FALSE(snapshotOf(shelf)->nestedSelected);
    EXPECT_TRUE(selectionManager->containsActor(box)) << "inside the shelf's sub-actors";
    EXPECT_FALSE(selectionManager->containsActor(actor("door")));

    selectionManager->deselect(shelf);
    EXPECT_EQ(selectedActor, box) << "the last one left takes the focus";
    EXPECT_FALSE(snapshotOf(box)->nestedSelected);
    selectionManager->deselect(actor("door"));  // not selected: nothing
    // Deselecting the door sent nothing, because it was not in the set. Event 28 therefore reaches
    // only actors that were told 27 before, and clearing the set sends it in selection order.
    EXPECT_EQ(sendsOf(trace, 28), (Lines{"send shelf @28"}));

    selectionManager->clear();
    EXPECT_EQ(selectedActor, nullptr);
    EXPECT_EQ(order(), Lines{});
    EXPECT_EQ(sendsOf(trace, 28), (Lines{"send shelf @28", "send crew1 @28", "send box @28"}));
    // A position past the end of the now empty set is answered with null and -1, like the regular
    // end of a walk. A caller whose position has become stale after a removal is thus stopped
    // cleanly.
    int past = 5;
    EXPECT_EQ(selectionManager->nextSelected(past), nullptr);
    EXPECT_EQ(past, -1);
}


// Gives a node a cube as its collision volume, centred on the node. The size is half an edge, so 5
// makes a cube of 10.
void solid(NiAVObject* o, float half) {
    NiCollisionVolume v;
    v.type = NiCollisionVolume::BOX;
    v.halfExtents = NiPoint3(half, half, half);
    o->SetCollisionVolume(v);
}
// A prepared unit of the current space: a cube of the half size, solid or not.
KxActor* place(const char* type, const char* name, const NiPoint3& at, float half, bool volume) {
    KxActor* a = new KxUnit(type, name);
    // Without a volume the unit itself is not solid. The placement cases use this to put the solid
    // on a child part and see how the part's name is treated.
    if (volume) solid(a, half);
    a->SetTranslate(at);
    currentSpace->InsertActor(a);
    prepareActor(a, currentSpace);
    // The bounds live in the snapshot, so they can be written only after prepareActor has made it.
    // They are set by hand because a unit without a volume of its own would otherwise have no box
    // of the wanted size.
    snapshotOf(a)->stats.boundMin = NiPoint3(-half, -half, -half);
    snapshotOf(a)->stats.boundMax = NiPoint3(half, half, half);
    a->Update();
    return a;
}

// The placement test: a unit of 10 x 10 x 10 at the origin, a second actor set up per case.
TEST_F(GoStop, ThePlacementTestFindsTheActorInTheWayAndSkipsWhatMayTouch) {
    start();
    struct Case {
        const char* what;
        const char* moverType;
        const char* otherType;
        NiPoint3 otherAt;
        const char* part;      // a child part of the other actor holding its solid; null: its own
        const char* partChild; // a child of that part holding the solid instead
        const char* names;     // an attribute of the other actor naming the mover
        bool blocked;
    };
    // Two cubes of 10 overlap when their centres are less than 10 apart: 8 is blocked, 10.2 is
    // free. A connection may touch the unit it names, and movers must not pass for mover. Part
    // names match in any case. The two W7027 meet by their bounds at 9, although the solid lies on
    // a part that is otherwise passed over.
    const Case cases[] = {
        {"apart", "W7101", "W7102", {30, 0, 0}, nullptr, nullptr, nullptr, false},
        {"overlapping", "W7101", "W7102", {8, 0, 0}, nullptr, nullptr, nullptr, true},
        {"just apart", "W7101", "W7102", {10.2f, 0, 0}, nullptr, nullptr, nullptr, false},
        {"a connection naming it", "W7101", "CN6901", {0, 0, 0}, nullptr, nullptr, "mover,2", false},
        {"a connection naming another", "W7101", "CN6901", {0, 0, 0}, nullptr, nullptr, "movers", true},
        {"a nonsolid part", "W7101", "W7102", {8, 0, 0}, "nonsolid_grass", nullptr, nullptr, false},
        {"rocks", "W7101", "W7102", {8, 0, 0}, "nonsolid_rocks", nullptr, nullptr, true},
        {"a tiki below a nonsolid part", "W7101", "W7102", {8, 0, 0}, "NonSolid_hut", "TikiHead", nullptr, true},
        {"a debug part", "W7101", "W7102", {8, 0, 0}, "*DEBUG* Focus", nullptr, nullptr, false},
        {"two teeter-totters by their boxes", "W7027", "W7027", {9, 0, 0}, "nonsolid_grass", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxActor* mover = place(c.moverType, "mover", NiPoint3(0, 0, 0), 5, true);
        KxActor* other = place(c.otherType, "other", c.otherAt, 5, c.part == nullptr);
        if (c.part) {
            NiNode* part = new NiNode(c.part);
            other->AttachChild(part, false);
            if (c.partChild) {
                NiNode* child = new NiNode(c.partChild);
                part->AttachChild(child, false);
                solid(child, 5);
            } else {
                solid(part, 5);
            }
            // The part was attached and given its solid after place had updated the actor, so the
            // actor is updated once more to give the new nodes their world positions.
            other->Update();
        }
        if (c.names) other->SetAttribute("Actor1", c.names, false);
        selectionManager->select(mover);
        // The pointer starts with a value that is neither null nor an actor. Finding null
        // afterwards shows that the test writes its result when the place is free as well. The
        // value must not be followed.
        KxActor* blocker = reinterpret_cast<KxActor*>(1);
        EXPECT_EQ(selectionManager->isPlacementFree(&blocker), !c.blocked);
        EXPECT_EQ(blocker, c.blocked ? other : nullptr);
        // The selection is cleared before the actors are deleted, so the manager holds no actor of
        // a finished case. Drain then lets the deletions take effect before the next pair is
        // placed at the same spot.
        selectionManager->clear();
        currentSpace->DelActor(mover);
        currentSpace->DelActor(other);
        KxEventManager::Drain();
    }
}


// A cube standing on a block: its one support point lies 0.2 above the block's top. Moving
// either away leaves the cube without support, which fails the placement with no blocker.
TEST_F(GoStop, AUnitStandingOnTheSelectionOrUnderItMustKeepItsSupport) {
    start();
    struct Case {
        const char* what;
        bool selectBlock, selectCube;
        NiPoint3 blockMove, cubeMove;
        bool dependent, free;
    };
    // The block's top is at 5 and the cube's point at 10 - 4.8 = 5.2. Moved by 3, the block still
    // covers x from -2 to 8 and so the point at 0; moved by 40 it does not. Lifted by 20, the
    // point is at 25.2, far above the top.
    const Case cases[] = {
        {"the block alone, in place", true, false, {}, {}, true, true},
        {"the block moved from under the cube", true, false, {40, 0, 0}, {}, true, false},
        {"the block moved by less than the cube's edge", true, false, {3, 0, 0}, {}, true, true},
        {"the cube moved off the block", false, true, {}, {40, 0, 0}, true, false},
        {"the cube lifted", false, true, {}, {0, 0, 20}, true, false},
        {"both moved together", true, true, {40, 0, 0}, {40, 0, 0}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxActor* block = place("W7101", "block", NiPoint3(0, 0, 0), 5, true);
        KxActor* cube = place("W7102", "cube", NiPoint3(0, 0, 10), 5, true);
        cube->supportPoints = {NiPoint3(0, 0, -4.8f)};
        KxActor* loose = place("W7103", "loose", NiPoint3(60, 0, 30), 5, true);  // no points: it stands
        if (c.selectBlock) selectionManager->select(block);
        if (c.selectCube) selectionManager->select(cube);
        // The list is drawn up at selection time, while everything still stands in place. That is
        // why it is read before the moves: afterwards the contact between cube and block could no
        // longer be seen.
        const auto& deps = selectionManager->dependents();
        EXPECT_EQ(std::count(deps.begin(), deps.end(), NiPointer<KxActor>(cube)), c.dependent ? 1 : 0);
        EXPECT_EQ(std::count(deps.begin(), deps.end(), NiPointer<KxActor>(loose)), 0);
        block->SetTranslate(block->GetTranslate() + c.blockMove);
        cube->SetTranslate(cube->GetTranslate() + c.cubeMove);
        block->Update();
        cube->Update();
        KxActor* blocker = reinterpret_cast<KxActor*>(1);
        EXPECT_EQ(selectionManager->isPlacementFree(&blocker), c.free);
        // A lost support has no culprit, so false can come with a null blocker. Code that reports
        // what is in the way has to check the pointer even when the placement has failed.
        EXPECT_EQ(blocker, nullptr);
        selectionManager->clear();
        EXPECT_TRUE(selectionManager->dependents().empty());
        for (KxActor* a : {block, cube, loose}) currentSpace->DelActor(a);
        KxEventManager::Drain();
    }
}

TEST_F(GoStop, MovingTheSelectionRoundsTheHeightAndTurningItEndsOnTheGrid) {
    start();
    // A local version that leaves out the solid and the bounds. Within this test it hides the
    // function of the same name above, which takes other arguments.
    auto place = [](const char* name, const NiPoint3& at) {
        KxActor* a = new KxUnit("W7101", name);
        a->SetTranslate(at);
        currentSpace->InsertActor(a);
        prepareActor(a, currentSpace);
        a->Update();
        return a;
    };
    KxActor* unit = place("unit", NiPoint3(0, 0, 10));
    selectionManager->select(unit);
    struct Move {
        float dz, height;
    };
    // The height is rounded to whole units, halves away from zero: 10 + 2.5 = 12.5 becomes 13, and
    // 13 - 25.5 = -12.5 becomes -13. A step of 0.4 gives -12.6, which rounds back to -13, so small
    // moves in height are lost.
    for (const Move& m : {Move{2.5f, 13.0f}, Move{-25.5f, -13.0f}, Move{0.4f, -13.0f}}) {
        moveSelection(NiPoint3(1, 0, m.dz), NiPoint3(0, 0, 0));
        EXPECT_FLOAT_EQ(unit->GetTranslate().z, m.height) << m.dz;
    }
    // The three moves add 1 each in x, so the sideways part is carried over in full, even by the
    // last move, which left the height unchanged.
    EXPECT_FLOAT_EQ(unit->GetTranslate().x, 3.0f);

    // 30 degrees off the grid, a quarter turn asked with a snap of 90: it stops at 90.
    unit->SetRotate(NiMatrix3(5, 30.0f * NI_PI / 180.0f));
    // rotateSelection takes off what it has turned and sets the rest to zero when it is done, so
    // the loop can wait for exact zero. The limit of 100 frames guards against a turn that does
    // not finish.
    float remaining = 90.0f;
    TraceText trace({.guards = false});
    int frames = 0;
    while (remaining != 0.0f && frames < 100) {
        rotateSelection(remaining, 90.0f);
        ++frames;
    }
    EXPECT_NEAR(getActorHeading(unit), NI_PI / 2, 1e-4f);
    // From 30 degrees to the grid line at 90 there are 60 degrees left, ten frames at six each.
    // The full quarter turn asked for would need fifteen and end at 120, so the bound shows that
    // the snap cut it short.
    EXPECT_LT(frames, 15) << "a frame turns six degrees";
    EXPECT_EQ(static_cast<int>(sendsOf(trace, 48).size()), frames);

    // Without a snap the whole turn is made, the last frame taking what is left.
    unit->SetRotate(NiMatrix3(5, 0.0f));
    remaining = -20.0f;
    for (frames = 0; remaining != 0.0f && frames < 100; ++frames) rotateSelection(remaining, 0.0f);
    // Twenty degrees are turned in steps of 6, 6, 6 and 2. The last frame is limited to the
    // remainder, so the turn ends at -20 and does not run over to -24.
    EXPECT_EQ(frames, 4);
    EXPECT_NEAR(getActorHeading(unit), -20.0f * NI_PI / 180.0f, 1e-4f);
    selectionManager->clear();
}


TEST_F(GoStop, AReleaseAfterADragTellsTheDropValidOrNot) {
    start();
    loadFirst("gf_workshop");
    struct Case {
        const char* what;
        const char* selected;
        bool running, moved;
        int drops;
    };
    // A drop is told for a unit that was really moved while no run is on. A plain click, a move
    // during a run, the environment and an empty selection give none, yet the branch taken is the
    // same in all five cases.
    const Case cases[] = {
        {"a dragged unit", "box", false, true, 1},   {"a clicked unit", "box", false, false, 0},
        {"during a run", "box", true, true, 0},      {"the environment", "floor", false, true, 0},
        {"nothing selected", nullptr, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectionManager->clear();
        if (c.selected) selectionManager->select(actor(c.selected));
        // The run flag is set directly, without Go, so no poses are saved and no actors are
        // started. It is cleared again after the loop because it is shared with the following
        // tests.
        puzzleRunning = c.running;
        record().dragMoved = c.moved;
        TraceText trace({.guards = false});
        EXPECT_STREQ(chooseDrop(record(), behaviour()), "ToUnitSelected");
        EXPECT_EQ(static_cast<int>(sendsOf(trace, 50019).size()), c.drops);
    }
    puzzleRunning = false;
    selectionManager->clear();
}


TEST_F(GoStop, BoxesShowForTwoOrMoreAndTheHighlightColoursTheUnits) {
    start();
    loadFirst("gf_workshop");
    KxActor *box = actor("box"), *door = actor("door"), *belt = actor("belt1");
    // Fetches a node's own material, or null if it has none. The result is used unchecked further
    // down, so a null check or an assertion on the frame has to come first.
    auto material = [](NiAVObject* o) { return static_cast<NiMaterialProperty*>(o->GetProperty(NiProperty::MATERIAL)); };
    selectionManager->select(box);
    NiNode* boxFrame = SelectionManager::selectionBoxOf(box);
    // Both a missing frame and a hidden one are accepted here, because either means that nothing
    // is drawn. The frame is only required to exist from the second boxable unit on.
    EXPECT_TRUE(!boxFrame || boxFrame->GetAppCulled()) << "one selected: no box";
    selectionManager->select(belt);
    EXPECT_EQ(SelectionManager::selectionBoxOf(belt), nullptr) << "connections are never boxed";
    selectionManager->select(door);
    boxFrame = SelectionManager::selectionBoxOf(box);
    NiNode* doorFrame = SelectionManager::selectionBoxOf(door);
    ASSERT_TRUE(boxFrame && doorFrame);
    // The frame carries the debug name that the placement test and the mouse picking pass over.
    // Under another name a selected unit's frame would be in the way of its neighbours and catch
    // the mouse.
    EXPECT_STREQ(doorFrame->GetName(), "*DEBUG* Focus");
    EXPECT_EQ(doorFrame->GetParent(), door);
    EXPECT_FALSE(boxFrame->GetAppCulled());
    EXPECT_EQ(material(doorFrame)->diffuse, NiColor(1, 1, 1)) << "the focused one is white";
    EXPECT_EQ(material(boxFrame)->diffuse, NiColor(0.6f, 1, 0.6f));

    // The frame holds the wireframe box: the unit's own box, 5 wider at the sides, from 1
    // above its bottom to 5 above its top, each face two triangles facing out.
    ASSERT_EQ(doorFrame->GetArrayCount(), 1u);
    auto* shape = NiDynamicCast<NiTriShape>(doorFrame->GetAt(0));
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->GetProperty(NiProperty::WIREFRAME));
    EXPECT_TRUE(shape->GetProperty(NiProperty::VERTEX_COLOR));
    const SceneGraphStats& stats = snapshotOf(door)->stats;
    // For a unit whose box runs from -10 to 10 at the sides and from 0 to 20 in height, this gives
    // a frame from -15 to 15 and from 1 to 25.
    const NiPoint3 lo = stats.boundMin + NiPoint3(-5, -5, 1), hi = stats.boundMax + NiPoint3(5, 5, 5);
    const std::vector<NiPoint3>& v = shape->GetVertices();
    ASSERT_EQ(v.size(), 8u);
    for (const NiPoint3& p : v)
        for (int a = 0; a < 3; ++a) EXPECT_TRUE(p[a] == lo[a] || p[a] == hi[a]) << "a corner";
    ASSERT_EQ(shape->GetTriangles().size(), 12u);
    std::map<std::pair<int, int>, int> perFace;  // axis, side: triangles
    for (const NiTriShape::Triangle& t : shape->GetTriangles()) {
        // The cross product of two edges gives the triangle's normal, whose direction depends on
        // the order of the corners. On a face of the box just one component differs from zero, and
        // its sign tells which way the triangle faces.
        const NiPoint3 n = (v[t[1]] - v[t[0]]).Cross(v[t[2]] - v[t[0]]);
        int axis = -1;
        for (int a = 0; a < 3; ++a)
            if (std::fabs(n[a]) > 0.0f && std::fabs(n[(a + 1) % 3]) == 0.0f && std::fabs(n[(a + 2) % 3]) == 0.0f) axis = a;
        ASSERT_GE(axis, 0) << "a triangle on a face";
        // A normal in the positive direction belongs on the high side and a negative one on the
        // low side. If the corners were in the opposite order, the triangle would be looked for on
        // the wrong side and fail.
        const float side = n[axis] > 0 ? hi[axis] : lo[axis];
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v[t[k]][axis], side) << "facing out";
        ++perFace[{axis, n[axis] > 0 ? 1 : 0}];
    }
    EXPECT_EQ(perFace.size(), 6u);
    for (const auto& [face, count] : perFace) EXPECT_EQ(count, 2);

    struct Case {
        int state;
        bool alpha;
        NiColor diffuse;
    };
    // States 1 and 2 replace the unit's look with a half-transparent red or green material. State
    // 0 takes material and transparency away and leaves the vertex colours, the look without a
    // highlight.
    for (const Case& c : {Case{1, true, NiColor(1, 0.2f, 0.2f)}, Case{2, true, NiColor(0.2f, 1, 0.2f)}, Case{0, false, NiColor()}}) {
        selectionManager->setHighlightState(c.state);
        EXPECT_EQ(door->GetProperty(NiProperty::ALPHA) != nullptr, c.alpha) << c.state;
        if (c.alpha) {
            ASSERT_TRUE(material(door));
            EXPECT_EQ(material(door)->diffuse, c.diffuse);
            EXPECT_FLOAT_EQ(material(door)->alpha, 0.5f);
        } else {
            EXPECT_EQ(material(door), nullptr);
            EXPECT_TRUE(door->GetProperty(NiProperty::VERTEX_COLOR));
        }
    }
    selectionManager->setHighlightState(7);
    EXPECT_EQ(door->GetProperty(NiProperty::VERTEX_COLOR), nullptr) << "other states only take it off";
    selectionManager->clear();
    // The frames are hidden and stay attached to their units, so a later selection can show them
    // again. Code that looks for a frame has to test whether it is culled, not merely whether it
    // exists.
    EXPECT_TRUE(doorFrame->GetAppCulled() && boxFrame->GetAppCulled());
}

}  // namespace

// ---------------------------------------------------------------- picking under the mouse

// A ray's direction is the unit vector along the given one.
static void expectAlong(const NiPoint3& direction, const NiPoint3& along) {
    // The given vector is scaled to length 1 before the comparison, so cases can be written as
    // plain offsets per unit of depth. It must not be the zero vector.
    const NiPoint3 want = along * (1.0f / along.Length());
    EXPECT_NEAR(direction.x, want.x, 1e-5f);
    EXPECT_NEAR(direction.y, want.y, 1e-5f);
    EXPECT_NEAR(direction.z, want.z, 1e-5f);
}

TEST(CameraRay, TheRayLeavesTheCameraThroughTheScreenPointOrNotAtAll) {
    KxDirector* d = KxDirector::instance();
    d->Reset();
    d->cameraPosition = NiPoint3(1, 2, 3);
    // Looking along +x with +z up and -y to the right.
    d->cameraRotation = NiMatrix3(1, 0, 0, 0, 0, -1, 0, 1, 0);
    // At distance 1 the view reaches w to either side and h up and down; with 640 by 480 pixels h
    // is three quarters of w. The corner rays are thus simply 1 ahead and w and h across.
    const float w = std::tan(KxDirector::kHorizontalFov * 0.5f);
    const float h = w * 480.0f / 640.0f;
    struct Case {
        const char* what;
        float x, y;
        bool inView;
        NiPoint3 along;  // before normalising
    };
    const Case cases[] = {
        {"the centre", 0.5f, 0.5f, true, {1, 0, 0}},
        {"top right", 1, 1, true, {1, -w, h}},
        {"bottom left", 0, 0, true, {1, w, -h}},
        {"top left", 0, 1, true, {1, w, h}},
        {"left of the screen", -0.01f, 0.5f, false, {}},
        {"above the screen", 0.5f, 1.01f, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NiPoint3 origin(9, 9, 9), direction(9, 9, 9);
        ASSERT_EQ(d->ScreenPointToRay(c.x, c.y, origin, direction), c.inView);
        if (!c.inView) {
            // A point outside the screen leaves the outputs as they were, so a caller must look at
            // the return value before using them.
            EXPECT_EQ(origin, NiPoint3(9, 9, 9));
            continue;
        }
        EXPECT_EQ(origin, d->cameraPosition);
        expectAlong(direction, c.along);
    }
    d->Reset();
}

// With the control panel's view (the projection centre on the crosshair, the viewport above
// the band while it shows) the crosshair looks along the view axis and the viewport's corners
// along the frustum's; the band is no view. Hidden, the view axis stays on the crosshair.
// Each ray maps back to its screen point.
TEST(CameraRay, TheRayHonoursThePanelsProjectionCentreAndViewport) {
    KxDirector* d = KxDirector::instance();
    d->Reset();
    d->cameraPosition = NiPoint3(1, 2, 3);
    d->cameraRotation = NiMatrix3(1, 0, 0, 0, 0, -1, 0, 1, 0);  // along +x, +z up, -y right
    // Making the panel already moves the director's projection centre, which is why the centre is
    // read afterwards. With a band of 92 and a viewport of 388 above it, the middle lies at 92 +
    // 194 = 286 of 480.
    auto panel = std::make_unique<ControlPanel>();
    const float cx = d->projCenterX, cy = d->projCenterY;
    ASSERT_NEAR(cy, 286.0f / 480.0f, 1e-6f) << "the panel centres the projection above its band";
    const float w = std::tan(KxDirector::kHorizontalFov * 0.5f);
    const float shownTop = w * 388.0f / 640.0f;  // the viewport is 640 by 388 pixels
    const float fullTop = w * 480.0f / 640.0f;
    const float band = gameflow::kPanelBand;
    struct Case {
        const char* what;
        bool shown;  // the panel (and its viewport)
        float x, y;
        bool inView;
        NiPoint3 along;  // before normalising
    };
    // The viewport's half height is 194 pixels, so the middle of the screen, 46 below the axis,
    // lies 46/194 of the way to the lower edge. With the panel hidden the axis stays at 286, and
    // the view reaches 286/240 of the usual half height downwards but only 194/240 upwards.
    const Case cases[] = {
        {"the crosshair", true, cx, cy, true, {1, 0, 0}},
        {"the viewport's top right", true, 1, 1, true, {1, -w, shownTop}},
        {"the viewport's bottom left", true, 0, band, true, {1, w, -shownTop}},
        {"the middle of the screen, below the axis", true, 0.5f, 0.5f, true, {1, 0, (0.5f - cy) / (0.5f - band * 0.5f) * shownTop}},
        {"on the band", true, 0.5f, band * 0.5f, false, {}},
        {"hidden: the crosshair", false, cx, cy, true, {1, 0, 0}},
        {"hidden: the screen's bottom right", false, 1, 0, true, {1, -w, -cy / 0.5f * fullTop}},
        {"hidden: the screen's top", false, 0.5f, 1, true, {1, 0, (1 - cy) / 0.5f * fullTop}},
        {"hidden: off the screen", false, 0.5f, -0.01f, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.shown ? panel->show() : panel->Hide();
        NiPoint3 origin(9, 9, 9), direction(9, 9, 9);
        ASSERT_EQ(d->ScreenPointToRay(c.x, c.y, origin, direction), c.inView);
        if (!c.inView) {
            EXPECT_EQ(direction, NiPoint3(9, 9, 9));
            continue;
        }
        EXPECT_EQ(origin, d->cameraPosition);
        expectAlong(direction, c.along);
        float x = -1, y = -1;
        // A point 100 along the ray is projected back and has to land where the ray started on the
        // screen. This ties the two conversions together, so a change to one without the other
        // fails here.
        EXPECT_TRUE(d->WorldPtToScreenPt(origin + direction * 100.0f, x, y));
        EXPECT_NEAR(x, c.x, 1e-5f);
        EXPECT_NEAR(y, c.y, 1e-5f);
    }
    // Below the viewport the point maps to coordinates past -1 across it.
    panel->show();
    float x = 0, y = 0;
    // The point is one and a half times as far below the axis as the viewport's lower edge, so it
    // comes out as -1.5. The call returns false and still writes the coordinates, which here count
    // from -1 to 1 across the viewport and not from 0 to 1.
    EXPECT_FALSE(d->WorldPtToScreenPt(d->cameraPosition + NiPoint3(100, 0, -100 * shownTop * 1.5f), x, y));
    EXPECT_NEAR(y, -1.5f, 1e-4f);
    // The panel is destroyed before the director is reset, so the reset comes last and clears the
    // projection and viewport that the panel had set for the tests that follow.
    panel.reset();
    d->Reset();
}

class MousePick : public GoStop {
protected:
    // A unit with a box of half size 5 on itself or, with a part name, on a child part.
    KxActor* place(const char* name, const NiPoint3& at, const char* part = nullptr) {
        // Unlike the function of the same name above, this leaves the bounds as preparation finds
        // them. The unit is W7101, which does not count as locked unless a test adds the
        // attribute.
        KxActor* a = new KxUnit("W7101", name);
        NiCollisionVolume v;
        v.type = NiCollisionVolume::BOX;
        v.halfExtents = NiPoint3(5, 5, 5);
        if (part) {
            NiNode* p = new NiNode(part);
            p->SetCollisionVolume(v);
            a->AttachChild(p, false);
        } else {
            a->SetCollisionVolume(v);
        }
        a->SetTranslate(at);
        currentSpace->InsertActor(a);
        prepareActor(a, currentSpace);
        a->Update();
        return a;
    }
    void remove(KxActor* a) {
        // The deletion is followed by a drain, so the unit is really out before the next case puts
        // another one with the same name in the same place.
        currentSpace->DelActor(a);
        KxEventManager::Drain();
    }
    // The camera 100 in front of the origin looking along +x.
    void aim() {
        KxDirector* d = KxDirector::instance();
        d->cameraPosition = NiPoint3(-100, 0, 0);
        // The plain matrix looks along +x. From -100 the ray meets a box of half size 5 at the
        // origin on its near face, at x -5.
        d->cameraRotation = NiMatrix3();
    }
};

TEST_F(MousePick, TheNearestActorUnderTheMouseIsPickedPastDebugAndNonsolidParts) {
    start();
    loadFirst("gf_empty");
    aim();
    struct Case {
        const char* what;
        const char* nearPart;  // the near unit's box lies on this part; null: on itself
        float mouseX, mouseY;
        const char* picked;
        NiPoint3 hit;
    };
    // On the crosshair the pointer looks along the view axis.
    const float cx = KxDirector::instance()->projCenterX, cy = KxDirector::instance()->projCenterY;
    // The near unit's face is at -5 and that of the far one at 40 - 5 = 35. When the near box lies
    // on a debug or nonsolid part the ray goes on to the far unit, while a part with an ordinary
    // name yields the unit it belongs to.
    const Case cases[] = {
        {"the nearest", nullptr, cx, cy, "near", {-5, 0, 0}},
        {"past a debug part", "*DEBUG* Focus", cx, cy, "far", {35, 0, 0}},
        {"past a nonsolid part", "NonSolid_hut", cx, cy, "far", {35, 0, 0}},
        {"a plain part belongs to its unit", "wheel", cx, cy, "near", {-5, 0, 0}},
        {"nothing under the mouse", nullptr, 0.0f, 0.0f, nullptr, {}},
        {"the mouse outside the view", nullptr, 1.5f, cy, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxActor* nearUnit = place("near", NiPoint3(0, 0, 0), c.nearPart);
        KxActor* farUnit = place("far", NiPoint3(40, 0, 0));
        KxMouse::SetPosition(c.mouseX, c.mouseY);
        NiPoint3 hit(7, 7, 7);
        KxActor* got = pickActorUnderMouse(currentSpace, &hit);
        // A missing actor is turned into a word, so both sides are valid strings and a failure
        // shows which unit was picked.
        EXPECT_STREQ(got ? got->GetInstanceName() : "none", c.picked ? c.picked : "none");
        if (c.picked) {
            EXPECT_NEAR(hit.x, c.hit.x, 1e-4f);
            EXPECT_NEAR(hit.y, c.hit.y, 1e-4f);
            EXPECT_NEAR(hit.z, c.hit.z, 1e-4f);
        }
        remove(nearUnit);
        remove(farUnit);
    }
    KxMouse::Reset();
}

TEST_F(MousePick, ALeftPressSelectsWhatIsUnderTheMouseAndAnswersALockedUnitWithItsInfo) {
    start();
    loadFirst("gf_empty");
    aim();
    struct Case {
        const char* what;
        bool underMouse, locked, editor, running, isMenuUnit;
        int infos;  // 50016 sent
        bool reopen;
    };
    // The information event goes out for a locked unit when neither the editor nor a run is on.
    // The menu is to reopen for a unit that can be edited, which a locked one is only in the
    // editor, and not when its menu is the one already open.
    const Case cases[] = {
        {"a free unit", true, false, false, false, false, 0, true},
        {"a locked unit", true, true, false, false, false, 1, false},
        {"a locked unit in the editor", true, true, true, false, false, 0, true},
        {"a locked unit during a run", true, true, false, true, false, 0, false},
        {"the unit whose menu is open", true, false, false, false, true, 0, false},
        {"nothing", false, false, false, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxActor* unit = place("unit", NiPoint3(0, 0, 0));
        if (c.locked) unit->SetAttribute("Locked", "1", false);
        // The unit selected beforehand stands off to the side, out of the ray's way. It shows that
        // a press drops the old selection even when nothing is hit.
        KxActor* before = place("before", NiPoint3(0, 50, 0));
        selectionManager->select(before);
        editorMode = c.editor;
        puzzleRunning = c.running;
        record().menuUnit = c.isMenuUnit ? unit : nullptr;
        // The flag starts as the opposite of what is expected. A branch that forgets to set it
        // then fails, whichever of the two results it was meant to give.
        record().reopenUnitMenu = !c.reopen;
        record().dragMoved = true;
        const KxDirector* d = KxDirector::instance();
        KxMouse::SetPosition(c.underMouse ? d->projCenterX : 0.0f, d->projCenterY);
        TraceText trace({.guards = false});
        EXPECT_STREQ(chooseSelect(record(), behaviour()), "DoSelect");
        EXPECT_FALSE(record().dragMoved);
        EXPECT_FALSE(selectionManager->holds(before)) << "a press starts a new selection";
        EXPECT_EQ(selectedActor, c.underMouse ? unit : nullptr);
        if (c.underMouse) {
            EXPECT_EQ(selectionManager->count(), 1);
            // The offset leads from the point that was hit to the unit's position: the ray meets
            // the box at -5 and the unit is at 0, which makes 5 in x. Keeping it lets a drag hold
            // the unit where it was grabbed.
            EXPECT_EQ(record().grabOffset, NiPoint3(5, 0, 0));
        }
        EXPECT_EQ(static_cast<int>(sendsOf(trace, 50016).size()), c.infos);
        EXPECT_EQ(record().reopenUnitMenu, c.reopen);
        selectionManager->clear();
        // The record's pointer to the unit is cleared before the unit is deleted, so the next case
        // does not compare its new unit with one that no longer exists.
        record().menuUnit = nullptr;
        remove(unit);
        remove(before);
    }
    // The cases changed these flags directly. They are shared by the whole program, so they are
    // put back before another test starts.
    editorMode = false;
    puzzleRunning = false;
    KxMouse::Reset();
}
