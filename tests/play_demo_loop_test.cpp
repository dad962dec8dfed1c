// The start-up's demo loop as the game plays it on its own: the logos pass, the "Demo" spaces
// load one after the other and run. Turning from one space to the next removes every actor
// of the old one while events for them are still queued: none may be dropped.
#include <filesystem>
#include <fstream>

#include "Play.h"

namespace fs = std::filesystem;

namespace {

class DemoLoop : public testing_support::PlayTest {
protected:
    void SetUp() override {
        dir_ = DataCopy("kxdemoloop");
        fs::copy_file(dir_ / "levels/M1010.lvl", dir_ / "levels/Demo01.lvl", fs::copy_options::overwrite_existing);
        fs::copy_file(dir_ / "levels/M1020.lvl", dir_ / "levels/Demo02.lvl", fs::copy_options::overwrite_existing);
        std::ofstream(dir_ / "levels/start.lvl") << "space Boot\noption LoadRequest\nactor TESTIDLE flow GV3107\nend\n";
    }
    fs::path dir_;
};

TEST_F(DemoLoop, TurnsFromSpaceToSpaceDroppingNothing) {
    Play("start.lvl", {}, dir_.string());
    Until(120.0f);
    EXPECT_GE(Matching({"flow: send * @94"}).size(), 3u) << "the loop came back to a space it played";
    EXPECT_FALSE(Matching({"seat1: send rider @38"}).empty()) << "the road's seat launched in the demo";
    EXPECT_FALSE(Matching({"belt1: enter DeletedState"}).empty()) << "the old space's actors went";
}

}  // namespace
