// Played through the host: a crew member holding the end of a rope from a winch runs on Go,
// the rope's course sweeps into a cutter's upright blade and is cut; both ends are told, and
// Stop lays the rope again.
#include <string>

#include "Play.h"
#include "gadgetcore/KxConnLogic.h"
#include "stagecore/KxActor.h"

namespace {

using testing_support::TimeOf;

class PlayRopeCut : public testing_support::PlayTest {};


TEST_F(PlayRopeCut, TheRunningRopeEndDrawsTheRopeAcrossTheBladeAndItIsCut) {
    Play("play_rope_cut.lvl", "play_rope_cut.script");
    Until(7.0f);
    ASSERT_EQ(Matching({"rope1: fire UnconnectedState>AttachedState @25"}).size(), 1u);
    const auto running = Matching({"ropeman: fire RestState>RunningState @43"});
    ASSERT_EQ(running.size(), 1u);
    // Laid clear of the blade, the rope is cut only once its end has run.
    const auto cut = Matching({"rope1: fire MainState>BrokenEntry @67"});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_GT(TimeOf(cut[0]), TimeOf(running[0]));
    EXPECT_EQ(Matching({"rope1: enter BrokenState"}).size(), 1u);
    for (const char* unit : {"winch1", "ropeman"}) {
        SCOPED_TRACE(unit);
        const auto told = Matching({"rope1: send ", unit, " @36"});
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(TimeOf(told[0]), TimeOf(cut[0]));
    }
    // Stop at 6 s lays it again, clear of the blade, and nothing cuts it.
    const auto mended = Matching({"rope1: fire MainState>AttachedEntry @59"});
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_GE(TimeOf(mended[0]), 6.0f);
    KxActor* rope = Actor("rope1");
    ASSERT_TRUE(rope);
    ASSERT_TRUE(KxConnGeom::Of(rope));
    EXPECT_EQ(Matching({"send rope1 @67"}).size(), 1u);
}

}  // namespace
