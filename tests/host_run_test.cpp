// A run in the host. The director's pictures (SaveBuffer): a real BMP of what the camera sees,
// read back from the file and checked at chosen pixels; the scene is one block seen from
// straight above. The run's end: the trace says why it ended.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Harness.h"
#include "TraceText.h"
#include "host/Game.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxPicture.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxVisualParams.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = KX_DATA_DIR;

// A BMP as the file holds it: the header's fields and the pixels, top row first.
struct Bmp {
    std::string bytes;
    std::uint32_t U32(std::size_t at) const {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
        return v;
    }
    std::uint32_t U16(std::size_t at) const {
        return static_cast<unsigned char>(bytes.at(at)) | (static_cast<unsigned char>(bytes.at(at + 1)) << 8);
    }
    int Width() const { return static_cast<int>(U32(18)); }
    int Height() const { return static_cast<int>(U32(22)); }
    // (r, g, b) 0-255 of a pixel counted from the top left.
    std::array<int, 3> At(int x, int y) const {
        const std::size_t row = (static_cast<std::size_t>(Width()) * 3 + 3) & ~std::size_t{3};
        const std::size_t at = U32(10) + (static_cast<std::size_t>(Height() - 1 - y)) * row + static_cast<std::size_t>(x) * 3;
        return {static_cast<unsigned char>(bytes.at(at + 2)), static_cast<unsigned char>(bytes.at(at + 1)),
                static_cast<unsigned char>(bytes.at(at))};
    }
};

Bmp readBmp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return Bmp{s.str()};
}

std::array<int, 3> bytesOf(const NiColor& c) {
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::ScratchDir("kxpicture");
        // A block 40 high on its origin, and a station 400 above it looking straight down.
        std::ofstream(dir_ / "block.lvl") << "space MainSpace\n"
                                             "camera 0 0 400 0 0 0\n"
                                             "actor TESTBLOCK block -\n"
                                             "end\n";
        game_ = std::make_unique<host::Game>(host::GameOptions{testing_support::TestPluginDir(), kData, 1.0f / 30.0f, 1});
        std::string error;
        ASSERT_TRUE(game_->LoadLevel((dir_ / "block.lvl").string(), error)) << error;
        ASSERT_TRUE(game_->Run(error)) << error;
        KxDirector* d = KxDirector::instance();
        ASSERT_EQ(d->GetNumCameraBases(), 1);
        d->SelectCameraBase(0, 0.0f);
    }
    void TearDown() override {
        game_.reset();
        KxDirector::instance()->Reset();
        KxVisualParams::Reset();
        fs::remove_all(dir_);
    }
    Bmp shot(const char* name) {
        const fs::path file = dir_ / name;
        EXPECT_TRUE(KxDirector::instance()->SaveBuffer(file.c_str(), 0));
        return readBmp(file);
    }
    fs::path dir_;
    std::unique_ptr<host::Game> game_;
};

TEST_F(Pictures, ABoxSeenFromAboveShowsItsTopInItsColourOnTheGround) {
    const Bmp bmp = shot("above.bmp");
    ASSERT_EQ(bmp.bytes.size(), 54u + 640u * 480u * 3u);
    EXPECT_EQ(bmp.bytes.substr(0, 2), "BM");
    EXPECT_EQ(bmp.U32(2), bmp.bytes.size());
    EXPECT_EQ(bmp.U32(10), 54u);
    EXPECT_EQ(bmp.Width(), 640);
    EXPECT_EQ(bmp.Height(), 480);
    EXPECT_EQ(bmp.U16(26), 1u);
    EXPECT_EQ(bmp.U16(28), 24u);
    EXPECT_EQ(bmp.U32(30), 0u) << "uncompressed";

    // The top (40 wide, 360 below the camera: about 62 pixels across) in the block's own
    // colour, at full light; beyond its edges the ground's squares around the origin.
    const auto block = bytesOf(KxPictures::ActorColour("block"));
    EXPECT_EQ(bmp.At(320, 240), block);
    EXPECT_EQ(bmp.At(295, 215), block);
    EXPECT_EQ(bmp.At(345, 265), block);
    EXPECT_EQ(bmp.At(250, 200), bytesOf(KxPictures::kGroundDark)) << "left of the origin: x < 0, y >= 0";
    EXPECT_EQ(bmp.At(390, 200), bytesOf(KxPictures::kGroundLight)) << "right and up: x >= 0, y >= 0";
    EXPECT_EQ(bmp.At(390, 280), bytesOf(KxPictures::kGroundDark)) << "right and down: x >= 0, y < 0";
    EXPECT_NE(KxPictures::ActorColour("block"), KxPictures::ActorColour("rider")) << "actors differ";
}

TEST_F(Pictures, CulledNodesTheViewportAndTheInterfaceShape) {
    KxActor* block = game_->Space()->GetActorByInstanceName("block");
    ASSERT_TRUE(block);
    block->SetAppCulled(true);
    EXPECT_EQ(shot("culled.bmp").At(330, 230), bytesOf(KxPictures::kGroundLight)) << "a culled actor is left out";
    block->SetAppCulled(false);

    // The 3D view keeps to the viewport: below it only the background.
    KxDirector* d = KxDirector::instance();
    d->SetViewPort(0.0f, 1.0f, 1.0f, 0.5f);
    d->setBackgroundColor(NiColor(0.0f, 0.0f, 1.0f));
    KxUIButton* button = KxUIManager::AddButton("Shot", 0.25f, 0.1f, 0.5f, 0.1f);
    ASSERT_TRUE(button);
    button->Enable();
    const Bmp bmp = shot("viewport.bmp");
    EXPECT_EQ(bmp.At(320, 120), bytesOf(KxPictures::ActorColour("block"))) << "the view's centre, now higher";
    EXPECT_EQ(bmp.At(320, 400), (std::array<int, 3>{0, 0, 255})) << "under the viewport";
    // The button's outline (from 0.25 to 0.75 across, 0.1 to 0.2 up) with nothing inside.
    const std::array<int, 3> inside = bmp.At(320, 408), edge = bmp.At(320, 384);
    EXPECT_EQ(inside, (std::array<int, 3>{0, 0, 255}));
    EXPECT_NE(edge, inside) << "its top edge";
    EXPECT_NE(bmp.At(160, 408), inside) << "its left edge";
    button->Disable();
    KxUIManager::Shutdown();
}

TEST_F(Pictures, AFileThatCannotBeWrittenIsAFailedSave) {
    EXPECT_FALSE(KxDirector::instance()->SaveBuffer((dir_ / "no-such-dir" / "x.bmp").c_str(), 0));
    EXPECT_FALSE(KxDirector::instance()->SaveBuffer("", 0));
    EXPECT_FALSE(fs::exists(dir_ / "no-such-dir"));
}

// The game asks its host to end the run (the director's exit flag): the run stops after that
// update, and the trace says so; a run that uses its updates ends for the time.
TEST_F(Pictures, ARunEndsWhenTheGameAsksOrItsUpdatesAreDone) {
    struct Case {
        bool exit;
        int updates;
        const char* line;
    };
    const Case cases[] = {
        {false, 3, "run ended time after 3 updates of 0.0333333351 s"},
        {true, 3, "run ended exit the game asked to end after 1 updates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        game_.reset();
        game_ = std::make_unique<host::Game>(host::GameOptions{testing_support::TestPluginDir(), kData, 1.0f / 30.0f, c.updates});
        std::string error;
        ASSERT_TRUE(game_->LoadLevel((dir_ / "block.lvl").string(), error)) << error;
        KxDirector::instance()->exitRequested = c.exit;
        testing_support::TraceText trace;
        ASSERT_TRUE(game_->Run(error)) << error;
        EXPECT_EQ(game_->UpdatesDone(), c.exit ? 1 : c.updates);
        ASSERT_FALSE(trace.Lines().empty());
        EXPECT_EQ(trace.Lines().back(), c.line);
    }
}

}  // namespace
