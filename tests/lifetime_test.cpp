// What the platform keeps of what is gone: a source attached to an actor, the sounds of a
// layout loaded again. Both once piled up for as long as the process ran, one copy per actor
// or per load (found by the behaviour fuzzer, tests/fuzz/behaviour_fuzz.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "ni/NiA3dSound.h"
#include "stagecore/KxActor.h"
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
