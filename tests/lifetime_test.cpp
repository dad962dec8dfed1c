// What the platform keeps of what is gone: a source attached to an actor, the sounds of a
// layout loaded again, the input routes of actors that are gone. Each once piled up for as
// long as the process ran, one copy per actor or per load (found by the behaviour fuzzer,
// tests/fuzz/behaviour_fuzz.cpp; the routes also made every new route slower to set). And a
// machine's records when one of them holds the last reference to another actor of the
// machine (found by the fuzzer too: a record left behind, another freed twice).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Harness.h"
#include "frame/Frame.h"
#include "ni/NiA3dSound.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxUI.h"

namespace {

TEST(SoundAttachments, GoWithTheActor) {
    NiPointer<NiA3dSource> source = new NiA3dSource();
    {
        NiPointer<KxActor> actor = new KxActor("TEST", "holder");
        Sound_Attach(actor, source);
        EXPECT_EQ(source->GetParent(), actor.get());
    }
    // Only this test's reference is left: the attachment went with its actor.
    EXPECT_EQ(source->GetRefCount(), 1u);
    EXPECT_EQ(source->GetParent(), nullptr);
}

TEST(SoundAttachments, AnotherActorsStayWhenOneGoes) {
    NiPointer<NiA3dSource> kept = new NiA3dSource(), gone = new NiA3dSource();
    NiPointer<KxActor> stays = new KxActor("TEST", "stays");
    Sound_Attach(stays, kept);
    {
        NiPointer<KxActor> leaves = new KxActor("TEST", "leaves");
        Sound_Attach(leaves, gone);
    }
    EXPECT_EQ(gone->GetRefCount(), 1u);
    EXPECT_EQ(kept->GetParent(), stays.get());
    const unsigned held = kept->GetRefCount();
    Sound_DetachAll(stays);
    EXPECT_LT(kept->GetRefCount(), held);  // the attachment was still there to let go of
}

TEST(InputRoutes, ThoseOfActorsThatAreGoneDoNotPileUp) {
    KxMouse::Reset();
    KxKeyboard::Reset();
    for (int i = 0; i < 10; ++i) {
        NiPointer<KxActor> gone = new KxActor("TEST", "gone");
        KxMouse::SetMoveRoute(gone, 10);
        KxMouse::SetButtonRoute(1, gone, 10);
        KxKeyboard::SetKeyRoute(0, gone, 10);
    }
    NiPointer<KxActor> stays = new KxActor("TEST", "stays");
    KxMouse::SetMoveRoute(stays, 10);
    KxMouse::SetButtonRoute(1, stays, 10);
    KxKeyboard::SetKeyRoute(0, stays, 10);
    EXPECT_EQ(KxMouse::RouteCount(), 2u);
    EXPECT_EQ(KxKeyboard::RouteCount(), 1u);
    EXPECT_EQ(KxKeyboard::RouteFor('A'), stays.get());
    // A removed actor that still lives keeps its routes: they take nothing while it is removed.
    NiPointer<KxActor> removed = new KxActor("TEST", "removed");
    KxKeyboard::SetKeyRoute('B', removed, 20);
    removed->RemoveBehaviors();
    KxKeyboard::SetKeyRoute('C', stays, 10);
    EXPECT_EQ(KxKeyboard::RouteCount(), 3u);
    EXPECT_EQ(KxKeyboard::RouteFor('B'), stays.get());
    KxMouse::Reset();
    KxKeyboard::Reset();
}

// A machine whose record may hold another actor: the last reference to it, as a unit's record
// holds a rider or a rope.
struct HoldingRecord {
    NiPointer<KxActor> held;
};
// clang-format off
const frame::Layout<HoldingRecord> kHoldingLayout{
    "HoldingMachine",
    "Idle",
    {frame::Rows<HoldingRecord>::state("Idle", frame::Top)},
    {},
};
// clang-format on
class HoldingMachine final : public frame::Machine<HoldingRecord> {
public:
    HoldingMachine() : Machine(kHoldingLayout) {}
};
class HoldingBehavior final : public frame::Behavior<HoldingMachine> {
public:
    HoldingBehavior() : Behavior("holding") {}
};

HoldingRecord* recordOf(KxActor* a) {
    KxBehavior* b = a->GetBehavior(0);
    return static_cast<HoldingMachine*>(b->GetMachine(0))->lookupRecord(b);
}

TEST(MachineRecords, ARecordThatFreesAnotherActorOfItsMachineLeavesTheOtherRecordsWhole) {
    const long before = KxHFSM::LiveRecordCount();
    std::vector<NiPointer<KxActor>> actors;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        NiPointer<KxActor> a = new KxActor("TEST", name);
        a->AddBehavior(new HoldingBehavior());
        a->StartBehaviors();
        actors.push_back(a);
    }
    ASSERT_EQ(KxHFSM::LiveRecordCount(), before + 5);
    // In the machine's order: the keeper's record comes after the held actor's and before others.
    std::sort(actors.begin(), actors.end(), [](KxActor* x, KxActor* y) { return x->GetBehavior(0) < y->GetBehavior(0); });
    recordOf(actors[2])->held = actors[0];
    actors.erase(actors.begin());  // the keeper's record holds the only reference now
    actors.erase(actors.begin() + 1);  // the keeper goes, and the held actor with its record
    EXPECT_EQ(KxHFSM::LiveRecordCount(), before + 3);
    actors.clear();
    EXPECT_EQ(KxHFSM::LiveRecordCount(), before);
}

class LayoutSounds : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxlifetime");
        std::filesystem::create_directories(dir_ / "ui");
        std::ofstream(dir_ / "click.snd") << "length 0.5\n";
        std::ofstream(dir_ / "ui" / "Layout.txt") << "sound Click click.snd\nsound Other click.snd\n";
        KxUIManager::SetDirectory((dir_ / "ui").string());
        NiA3dSoundSystem::SetDirectory(dir_.string());
    }
    void TearDown() override {
        KxUIManager::Shutdown();
        KxStreamingAudioManager::Reset();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(LayoutSounds, ALayoutLoadedAgainLeavesOneSourcePerSound) {
    ASSERT_TRUE(KxUIManager::LoadUIFile("Layout.txt"));
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), 2);
    NiPointer<NiA3dSource> first = KxUIManager::GetSound("Click");
    ASSERT_TRUE(first);
    ASSERT_TRUE(KxUIManager::LoadUIFile("Layout.txt"));
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), 2);
    NiA3dSource* second = KxUIManager::GetSound("Click");
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.get());
    EXPECT_FALSE(KxStreamingAudioManager::FilesOf(second).empty());
    EXPECT_TRUE(KxStreamingAudioManager::FilesOf(first).empty());  // the manager let it go
    KxUIManager::Shutdown();
    EXPECT_EQ(KxStreamingAudioManager::GetNumSources(), 0);
}

}  // namespace
