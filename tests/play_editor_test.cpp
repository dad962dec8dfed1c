// The puzzle editor as a player uses it, through the host with every real plug-in: the
// access code switches the editor on, the toolbox gives an eject seat by drag, the bike's
// unit menu starts the connection tool that lays a belt to the seat, and the puzzle is saved
// and loaded again. Nothing is sent by the test. The game plays from a copy of the data
// folder, so that the saved puzzle lands there.
#include <filesystem>
#include <string>

#include "Play.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxSpace.h"

namespace fs = std::filesystem;

namespace {

class Editor : public testing_support::PlayTest {
protected:
    void SetUp() override { data_ = DataCopy("kxeditor"); }
    // The first actor of the space of that type, null when none.
    KxActor* firstOfType(const char* type) const {
        KxSpace* s = Space();
        if (!s) return nullptr;
        int it = 0;
        while (KxActor* a = s->GetNextActor(nullptr, it))
            if (std::string(a->GetTypeName()) == type) return a;
        return nullptr;
    }
    static std::string attribute(const KxActor* a, const char* name) {
        std::string value;
        return a && a->GetAttribute(name, value) ? value : "(none)";
    }
    fs::path data_;
};

TEST_F(Editor, AUnitFromTheToolboxABeltFromTheUnitMenuAndThePuzzleSavedAndLoadedAgain) {
    Play("play_editor.lvl", "play_editor.script", data_.string());

    // The eject seat dragged out of its cell stands on the floor beside the bike.
    Until(8.4f);
    EXPECT_FALSE(Matching({"ui drag TBDragBut12"}).empty()) << "a drag out of the cell";
    KxActor* seat = firstOfType("W7201");
    ASSERT_TRUE(seat) << "the toolbox gave the cell's unit";
    const NiPoint3 placed = seat->GetWorldTranslate();
    EXPECT_NEAR(placed.z, -72.0f, 0.01f) << "on the floor";
    EXPECT_NEAR(placed.x, 280.0f, 30.0f);
    EXPECT_NEAR(placed.y, -80.0f, 30.0f);
    EXPECT_FALSE(Matching({"flow: send flow @50019"}).empty()) << "dropped";

    // The bike's unit menu shows its belt point; the connection tool lays a belt to the seat.
    Until(12.5f);
    EXPECT_FALSE(Matching({"ui show UnitMenu"}).empty());
    EXPECT_FALSE(Matching({"ui show BeltSource"}).empty());
    EXPECT_FALSE(Matching({"flow: send flow @50084"}).empty()) << "the connection-point button";
    KxActor* belt = firstOfType("CN6901");
    ASSERT_TRUE(belt) << "the belt was laid";
    const std::string seatName = seat->GetInstanceName();
    EXPECT_EQ(attribute(belt, "Actor1"), "bike1-BeltNode");
    EXPECT_EQ(attribute(belt, "Actor2"), seatName + "-BeltNode");

    // Save As "EDITED": the puzzle file holds the bike, the seat and the belt.
    Until(16.0f);
    EXPECT_FALSE(Matching({"Save successful."}).empty());
    PuzInfo saved;
    ASSERT_EQ(KxSpace::ReadPuzInfoFile((data_ / "levels" / "EDITED.lvl").string(), saved), 0) << KxSpace::LastError();
    std::vector<std::string> types;
    for (const PuzActorRecord& r : saved.actors) types.push_back(r.typeCode);
    EXPECT_EQ(types, (std::vector<std::string>{"TESTSTEP", "W7175", "W7201", "CN6901"}));

    // The puzzle browser loads it again: the same units, joined by the belt.
    Until(22.0f);
    EXPECT_FALSE(Matching({"Now loading: [color 1 1 1]EDITED"}).empty());
    KxActor* loadedSeat = Actor(seatName.c_str());
    KxActor* loadedBelt = firstOfType("CN6901");
    ASSERT_TRUE(loadedSeat && loadedBelt && Actor("bike1")) << "the saved puzzle is loaded";
    EXPECT_NE(loadedSeat, seat) << "a new space";
    EXPECT_NEAR((loadedSeat->GetWorldTranslate() - placed).Length(), 0.0f, 0.01f);
    EXPECT_EQ(attribute(loadedBelt, "Actor1"), "bike1-BeltNode");
    EXPECT_EQ(attribute(loadedBelt, "Actor2"), seatName + "-BeltNode");
}

}  // namespace
