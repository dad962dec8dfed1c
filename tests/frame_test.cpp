// The plug-in frame through the real exports of a plug-in built with the kit.
#include <gtest/gtest.h>

#include "Harness.h"
#include "TraceText.h"
#include "host/PluginLibrary.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxEventManager.h"
#include "statecore/Statecore.h"

using testing_support::Harness;
using testing_support::TestPluginDir;
using testing_support::TraceText;

namespace {

std::unique_ptr<host::PluginLibrary> loadTestMachine() {
    std::string error;
    auto lib = host::PluginLibrary::Load(TestPluginDir() + "/test_machine.so", error);
    // A fatal assertion cannot be used in a function that returns a value, so a failed load is
    // recorded here and null goes back. Callers assert on the pointer before using it.
    EXPECT_TRUE(lib) << error;
    return lib;
}

TEST(Exports, OnlyIndexZeroAndTheExactNameCreateABehaviour) {
    auto lib = loadTestMachine();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->NumBehaviors(), 1);
    struct Case {
        const char* what;
        KxBehavior* made;
        bool expected;
    };
    // The initialiser makes all the behaviours up front, so the one from index 0 and the one from
    // the exact name are alive together before the loop checks either.
    const Case cases[] = {
        {"index 0", lib->CreateBehavior(0), true},
        {"index 1", lib->CreateBehavior(1), false},
        {"index -1", lib->CreateBehavior(-1), false},
        {"exact name", lib->CreateBehavior("test_machine"), true},
        {"another case", lib->CreateBehavior("Test_Machine"), false},
        {"a prefix", lib->CreateBehavior("test_machin"), false},
        {"longer", lib->CreateBehavior("test_machine "), false},
        {"null name", lib->CreateBehavior(static_cast<const char*>(nullptr)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.made != nullptr, c.expected) << c.what;
        if (c.made) {
            EXPECT_STREQ(c.made->getName(), "test_machine") << c.what;
        }
        // The expectations above are not fatal, so this is reached even when a case fails, and a
        // behaviour made against expectation is still freed. Deleting null does nothing.
        delete c.made;
    }
}

TEST(Exports, SecondBehaviourAddsTheSameMachinesWithoutRebuilding) {
    auto lib = loadTestMachine();
    ASSERT_TRUE(lib);
    KxBehavior* first = lib->CreateBehavior(0);
    ASSERT_TRUE(first);
    // Taken after the first behaviour exists, so building the machines is already in the count and
    // a rebuild for the second would raise it.
    const long nodesAfterFirst = KxParent::LiveCount();
    KxBehavior* second = lib->CreateBehavior(0);
    ASSERT_TRUE(second);
    EXPECT_EQ(KxParent::LiveCount(), nodesAfterFirst);
    ASSERT_EQ(first->GetNumMachines(), 2);
    ASSERT_EQ(second->GetNumMachines(), 2);
    // Compares addresses, not names: both behaviours must hold the very same machine objects.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(first->GetMachine(i), second->GetMachine(i));
    EXPECT_STREQ(first->GetMachine(0)->getName(), "TestMachine");
    EXPECT_STREQ(first->GetMachine(1)->getName(), "EchoMachine");
    delete first;
    delete second;
}

TEST(Exports, BrokenLayoutCreatesNothing) {
    std::string error;
    auto lib = host::PluginLibrary::Load(TestPluginDir() + "/bad_layout.so", error);
    // The library itself has to load; the layout is refused only when a behaviour is asked for.
    ASSERT_TRUE(lib) << error;
    // Has to exist before the two calls below, as it collects the lines they trace.
    TraceText trace;
    EXPECT_EQ(lib->CreateBehavior(0), nullptr);
    EXPECT_EQ(lib->CreateBehavior("bad_layout"), nullptr);
    ASSERT_FALSE(trace.Lines().empty());
    EXPECT_NE(trace.Lines()[0].find("layout of BadMachine: no target node Missing"), std::string::npos);
}

TEST(Records, TwoActorsKeepSeparateRecordsAndHistory) {
    Harness h("test_machine.so");
    KxActor* a = h.Spawn("a", "test_machine");
    KxActor* b = h.Spawn("b", "test_machine");
    h.Drain();
    KxHFSM* machine = a->GetBehavior(0)->GetMachine(0);
    for (int code : {1001, 1042, 1030}) h.Send(a, code);  // a leaves Outer from B
    // The same code 1001 takes b to A but brings a back to B, so a history shared between the
    // actors would show up as b in B.
    h.Send(b, 1001);                                      // b is in A
    h.Send(a, 1001);                                      // a resumes B
    EXPECT_STREQ(a->GetBehavior(0)->GetActiveState(machine)->getName(), "B");
    // The machine was fetched through a, yet it serves as the key for b too, because behaviours
    // from one library share their machines. Only the records differ.
    EXPECT_STREQ(b->GetBehavior(0)->GetActiveState(machine)->getName(), "A");
}

TEST(Records, RemoveRecordTwiceFreesOnce) {
    Harness h("test_machine.so");
    KxActor* a = h.Spawn("a", "test_machine");
    h.Drain();
    KxBehavior* b = a->GetBehavior(0);
    KxHFSM* machine = b->GetMachine(0);
    const long before = KxHFSM::LiveRecordCount();
    machine->removeRecord(b);
    // The behaviour has two machines, but only this machine's record goes, hence a drop of one and
    // not two.
    EXPECT_EQ(KxHFSM::LiveRecordCount(), before - 1);
    machine->removeRecord(b);
    // The second call finds no record for the behaviour, so the count stays at before - 1 instead
    // of falling to before - 2.
    EXPECT_EQ(KxHFSM::LiveRecordCount(), before - 1);
}

TEST(Unload, NothingIsLeftAfterTheLastActorAndTheLibraryGo) {
    // The baselines are read before the harness exists, and the checks compare against them
    // instead of zero, so objects already alive in the process do not matter.
    const long nodes = KxParent::LiveCount();
    const long records = KxHFSM::LiveRecordCount();
    const long behaviours = KxBehavior::LiveCount();
    const long events = KxEvent::LiveCount();
    const long objects = NiRefObject::LiveCount();
    {
        Harness h("test_machine.so");
        KxActor* a = h.Spawn("a", "test_machine");
        h.Spawn("b", "test_machine");
        for (int code : {1001, 1010, 1070, 1074}) h.Send(a, code);
        // Shows that the counter does see the plug-in's nodes; without it the equality at the end
        // could hold for a count that never moved.
        EXPECT_GT(KxParent::LiveCount(), nodes);
        // Two actors with two machines each make 2 x 2 = 4 records.
        EXPECT_EQ(KxHFSM::LiveRecordCount(), records + 4);
        h.Remove(a);
        // Removing a frees its two records and leaves the two of b, which go only when the harness
        // is destroyed at the end of the block.
        EXPECT_EQ(KxHFSM::LiveRecordCount(), records + 2);
    }
    EXPECT_EQ(KxParent::LiveCount(), nodes);
    EXPECT_EQ(KxHFSM::LiveRecordCount(), records);
    EXPECT_EQ(KxBehavior::LiveCount(), behaviours);
    EXPECT_EQ(KxEvent::LiveCount(), events);
    EXPECT_EQ(NiRefObject::LiveCount(), objects);
}

}  // namespace
