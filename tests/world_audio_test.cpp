// The audio object (Mk9999, "audioobject") through its real plug-in and the game host: the
// attributes it takes, the sound it makes on the third poll from them, hiding, and letting
// the sound go at shutdown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AudioObjectRecord.h"
#include "UnitScene.h"
#include "stagecore/KxInfo.h"

namespace {

using namespace unit_test_support;
using Record = audio_object::AudioObjectRecord;

// Fixture for the audio tests. The setting and the sound file are added after the base SetUp, and
// the setting is dropped before the base TearDown. No test needs to create "hum" unless it wants
// the file somewhere else.
class Audio : public UnitScene {
protected:
    Audio() : UnitScene("Mk9999.so", {}) {}
    void SetUp() override {
        UnitScene::SetUp();
        std::filesystem::create_directories(dir_ / "audio");
        std::ofstream(dir_ / "audio" / "hum.kxs") << "length 2\n";
        KxInfo::Set(ConfigState, "AudioDir", "audio");
    }
    void TearDown() override {
        // Called without a value, Set clears the entry, so the folder does not carry over into the
        // next test. FileCase rows use the same call to run without an audio folder.
        KxInfo::Set(ConfigState, "AudioDir");
        UnitScene::TearDown();
    }
    // A level of one audio object with the given attribute lines, announced as the game flow's
    // space loading does.
    void loadSound(const std::string& attrs) {
        // The attribute lines are pasted between the actor line and its end, so each must bring
        // its own newline. An empty string gives an object with its defaults.
        load("space Sounds\nactor MK9999 sound1\n" + attrs + "end\n");
    }
    Record* rec() { return record<Record>("sound1"); }
    void setAttr(const char* name, const char* value) {
        // The true flag announces the change as an event, and Drain delivers it before returning.
        // No step runs, so a test can change an attribute between two polls without adding to the
        // poll count.
        actor("sound1")->SetAttribute(name, value, true);
        KxEventManager::Drain();
    }
};

Lines soundLines(const Lines& all) {
    Lines out;
    // With start position 0, rfind can match only at the beginning, so this keeps lines that start
    // with "sound " and leaves their order alone.
    for (const std::string& l : all)
        if (l.rfind("sound ", 0) == 0) out.push_back(l);
    return out;
}

// ---------------------------------------------------------------- a typical life
TEST_F(Audio, MakesItsSoundOnTheThirdPollAndLetsItGoAtShutdown) {
    // Each number differs from its default (volume 1, minDist 25, maxDist 125000, falloff 1), so
    // the values traced below can only have come from these attributes.
    loadSound("  attr audio s hum\n  attr volume f 0.5\n  attr minDist f 10\n  attr maxDist f 900\n  attr falloff f 2\n");
    const auto trace = newTrace();
    // Two polls must make nothing. Each Take hands back only what was traced since the one before,
    // so the lines after the next step belong to the third poll alone.
    steps(2);
    EXPECT_UNIT_TRACE(soundLines(trace->Take()), {});
    EXPECT_EQ(rec()->source, nullptr);
    steps(1);
    EXPECT_UNIT_TRACE(soundLines(trace->Take()), {
        "sound distance hum 10 900",
        "sound falloff hum 2",
        "sound gain hum 0.5",
        "sound load hum audio/hum.kxs",
        "sound play hum gain 0.5 loop",
    });
    NiA3dSource* source = rec()->source;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetParent(), actor("sound1"));
    EXPECT_EQ(source->IsAmbient(), 0);
    EXPECT_EQ(source->looping, 1);
    EXPECT_TRUE(source->IsPlaying());
    // It plays on through Go and Stop; one sound only.
    everyone(kx::EV_GO);
    everyone(kx::EV_RESET);
    steps(5);
    EXPECT_UNIT_TRACE(soundLines(trace->Take()), {});
    EXPECT_EQ(rec()->source, source);

    // A reference of the test's own keeps the source alive once the record drops its pointer;
    // without it the GetParent check below could read a freed object. It also shows that the
    // "deref" line marks the release, not the destruction.
    NiPointer<NiA3dSource> kept = source;
    send(actor("sound1"), new KxEvent(kx::EV_SHUTDOWN));
    EXPECT_UNIT_TRACE(soundLines(trace->Take()), {"sound deref hum"});
    EXPECT_EQ(state("sound1"), "DormantState");
    EXPECT_EQ(rec()->source, nullptr);
    EXPECT_EQ(kept->GetParent(), nullptr);
    // Dormant: a second shutdown, polls and attributes change nothing.
    send(actor("sound1"), new KxEvent(kx::EV_SHUTDOWN));
    setAttr("audio", "other");
    // Four polls are more than the three a new object needs, so a poll count that started again
    // after shutdown would show up as a new sound.
    steps(4);
    EXPECT_EQ(state("sound1"), "DormantState");
    EXPECT_EQ(rec()->audio, "hum");
    EXPECT_UNIT_TRACE(soundLines(trace->Take()), {});
}

// ---------------------------------------------------------------- attributes
struct AttrCase {
    const char* name;
    const char* attrs;  // level attribute lines
    float volume, minDist, maxDist, falloff;
    bool loop, ambient, maxMute;
    const char* audio;
    // Lets a row move a value off its default first. After 0.4, a refused -0.1 must leave 0.4,
    // neither 0 nor the default 1; after 0.2, an accepted 1 can be told from the default 1.
    std::vector<std::pair<const char*, const char*>> later = {};  // announced afterwards, in order
};
// Text that is no number acts differently by type: "loud" leaves the float volume at 0.7, while
// "often" turns loop from its default true to false.
const AttrCase kAttrs[] = {
    {"TheDefaults", "", 1, 25, 125000, 1, true, false, false, ""},
    {"AVolumeAbove1IsRefused", "  attr volume f 1.5\n", 1, 25, 125000, 1, true, false, false, ""},
    {"ANegativeVolumeIsRefused", "  attr volume f 0.4\n", 0.4f, 25, 125000, 1, true, false, false, "", {{"volume", "-0.1"}}},
    {"AVolumeOf0IsTaken", "  attr volume f 0\n", 0, 25, 125000, 1, true, false, false, ""},
    {"AVolumeOf1IsTaken", "  attr volume f 0.2\n", 1, 25, 125000, 1, true, false, false, "", {{"volume", "1"}}},
    {"AMinDistOf0IsTaken", "  attr minDist f 0\n", 1, 0, 125000, 1, true, false, false, ""},
    {"ANegativeMaxDistIsRefused", "  attr maxDist f -5\n", 1, 25, 125000, 1, true, false, false, ""},
    {"ANegativeFalloffIsRefused", "  attr falloff f -1\n", 1, 25, 125000, 1, true, false, false, ""},
    {"AFalloffIsTaken", "  attr falloff f 2.5\n", 1, 25, 125000, 2.5f, true, false, false, ""},
    {"KeysMatchInAnyCase", "  attr Volume f 0.3\n  attr AUDIO s drone\n  attr MAXDIST f 50\n", 0.3f, 25, 50, 1, true, false, false, "drone"},
    {"ALoopOf0Clears", "  attr loop i 0\n", 1, 25, 125000, 1, false, false, false, ""},
    {"ALoopThatIsNoNumberClears", "  attr loop s often\n", 1, 25, 125000, 1, false, false, false, ""},
    {"AmbientAndMaxMuteTakeAnyNon0", "  attr ambient i 2\n  attr maxMute i -1\n", 1, 25, 125000, 1, true, true, true, ""},
    {"AValueThatIsNoNumberLeavesAFloat", "  attr volume f 0.7\n", 0.7f, 25, 125000, 1, true, false, false, "", {{"volume", "loud"}}},
    // A sound name from the level names a file in the audio folder only.
    {"AnAudioNameWithAFolderIsRefused", "  attr audio s hum\n", 1, 25, 125000, 1, true, false, false, "hum", {{"audio", "../secret"}}},
    {"AnAudioNameWithADriveIsRefused", "  attr audio s C:hum\n", 1, 25, 125000, 1, true, false, false, ""},
    {"AnAudioNameWithABackslashIsRefused", "  attr audio s \"sub\\\\hum\"\n", 1, 25, 125000, 1, true, false, false, ""},
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of its raw bytes.
void PrintTo(const AttrCase& c, std::ostream* os) { *os << c.name; }
class AudioAttrs : public Audio, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(AudioAttrs, TakesEachAnnouncedAttributeWithinItsRange) {
    const AttrCase& c = GetParam();
    loadSound(c.attrs);
    for (const auto& [key, value] : c.later) setAttr(key, value);
    // No step has run by now, so the record must take attributes as they are announced, not when
    // it polls.
    const Record* r = rec();
    EXPECT_FLOAT_EQ(r->volume, c.volume);
    EXPECT_FLOAT_EQ(r->minDist, c.minDist);
    EXPECT_FLOAT_EQ(r->maxDist, c.maxDist);
    EXPECT_FLOAT_EQ(r->falloff, c.falloff);
    EXPECT_EQ(r->loop, c.loop);
    EXPECT_EQ(r->ambient, c.ambient);
    EXPECT_EQ(r->maxMute, c.maxMute);
    EXPECT_EQ(r->audio, c.audio);
}
// The row names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, AudioAttrs, ::testing::ValuesIn(kAttrs), [](const auto& i) { return std::string(i.param.name); });

struct HideCase {
    const char* name;
    const char* value;  // "invisible" as a level attribute field pair
    bool culled;
};
// Text is read as a number here too: "3" hides like any non-zero value, and "yes" counts as 0 and
// shows.
const HideCase kHides[] = {
    {"Invisible1Hides", "i 1", true},
    {"Invisible0Shows", "i 0", false},
    {"AnInvisibleThatIsNoNumberShows", "s yes", false},
    {"InvisibleAsANumberTextHides", "s 3", true},
};
void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }
class AudioHides : public Audio, public ::testing::WithParamInterface<HideCase> {};

TEST_P(AudioHides, HidesOrShowsTheObjectAtOnce) {
    const HideCase& c = GetParam();
    load("space Sounds\nactor MK9999 sound1\n  attr Invisible " + std::string(c.value) + "\nend\n");
    // Starts from the opposite look, so a handler that did nothing would fail. For "i 0" the
    // object is culled first and must come back into view.
    actor("sound1")->SetAppCulled(!c.culled);
    actor("sound1")->SendAttributeEvents();  // "Invisible" once more, against the opposite look
    KxEventManager::Drain();
    EXPECT_EQ(actor("sound1")->GetAppCulled(), c.culled);
}
INSTANTIATE_TEST_SUITE_P(Table, AudioHides, ::testing::ValuesIn(kHides), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- when and what is made
TEST_F(Audio, WithoutAnAudioNameItKeepsPollingUntilOneArrives) {
    loadSound("");
    const auto trace = newTrace();
    // Ten polls go well past the third. The single step after the name arrives is then enough, so
    // the wait for three polls does not start over.
    steps(10);
    EXPECT_EQ(rec()->source, nullptr);
    setAttr("audio", "hum");
    steps(1);
    EXPECT_NE(rec()->source, nullptr);
    const Lines lines = soundLines(trace->Take());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "sound play hum gain 1 loop");
}

TEST_F(Audio, TheSoundIsMadeFromTheRecordOfTheThirdPollAndNeverChangedAfter) {
    loadSound("  attr audio s hum\n");
    steps(1);
    setAttr("loop", "0");  // read as an integer from its text
    // Passed as an integer, where setAttr passes text; the record has to accept both. Both changes
    // fall between the first and third polls, so they still shape the sound.
    actor("sound1")->SetAttribute("ambient", 1, true);
    KxEventManager::Drain();
    steps(2);
    NiA3dSource* source = rec()->source;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->looping, 0);
    EXPECT_EQ(source->IsAmbient(), 1);
    const auto trace = newTrace();
    setAttr("audio", "other");
    actor("sound1")->SetAttribute("volume", 0.1f, true);
    KxEventManager::Drain();
    steps(3);
    EXPECT_EQ(rec()->source, source);
    EXPECT_STREQ(source->GetName(), "hum");
    // The record goes on taking attributes after the sound exists; only the source stays as it was
    // made, which the empty trace confirms.
    EXPECT_FLOAT_EQ(rec()->volume, 0.1f);
    EXPECT_UNIT_TRACE(soundLines(trace->Take()), {});
}

// Where the file is looked for, and a file that is missing: the object plays regardless.
struct FileCase {
    const char* name;
    bool audioDir;
    const char* fileAt;  // relative to the data directory; null: no file
    Lines lines;         // the load and play records
};
// In the last row SetUp's audio/hum.kxs still exists, but with the folder setting cleared the path
// is just hum.kxs, which nobody wrote. That makes the file missing.
const FileCase kFiles[] = {
    {"InTheAudioFolder", true, "audio/hum.kxs", {"sound load hum audio/hum.kxs", "sound play hum gain 1 loop"}},
    {"WithoutAnAudioFolderTheStemAlone", false, "hum.kxs", {"sound load hum hum.kxs", "sound play hum gain 1 loop"}},
    {"AMissingFileStillAttachesAndPlays", false, nullptr, {"sound missing hum hum.kxs", "sound silent hum hum.kxs"}},
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
class AudioFiles : public Audio, public ::testing::WithParamInterface<FileCase> {};

TEST_P(AudioFiles, LoadsTheStemFromTheAudioFolder) {
    const FileCase& c = GetParam();
    // Undoes what SetUp configured, and has to come before the third poll, when the path is put
    // together.
    if (!c.audioDir) KxInfo::Set(ConfigState, "AudioDir");
    if (c.fileAt) std::ofstream(dir_ / c.fileAt) << "length 1\n";
    loadSound("  attr audio s hum\n");
    const auto trace = newTrace();
    steps(3);
    // The distance, falloff and gain lines are dropped, so the rows compare only how the file was
    // found and whether it played.
    Lines got;
    for (const std::string& l : soundLines(trace->Take()))
        if (l.find(" load ") != std::string::npos || l.find(" missing ") != std::string::npos ||
            l.find(" play ") != std::string::npos || l.find(" silent ") != std::string::npos)
            got.push_back(l);
    EXPECT_UNIT_TRACE(got, c.lines);
    ASSERT_NE(rec()->source, nullptr);
    EXPECT_EQ(rec()->source->GetParent(), actor("sound1"));
}
INSTANTIATE_TEST_SUITE_P(Table, AudioFiles, ::testing::ValuesIn(kFiles), [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- endings
TEST_F(Audio, RemovingThePlayingObjectIsClean) {
    loadSound("  attr audio s hum\n");
    steps(3);
    remove("sound1");
    // The object goes while its sound is playing. Stepping on afterwards gives anything still
    // pointing at it a chance to fail inside this test.
    steps(2);
    EXPECT_EQ(actor("sound1"), nullptr);
}

TEST_F(Audio, TheHostsShutdownLetsThePlayingSoundGo) {
    loadSound("  attr audio s hum\n");
    steps(3);
    // Tracing starts once the sound is playing, so the list holds only what shutdown causes. Here
    // the whole host shuts down, where the first test sends the event to the object directly.
    const auto trace = newTrace();
    game_->Shutdown();
    EXPECT_UNIT_TRACE(soundLines(trace->Take()), {"sound deref hum"});
}

}  // namespace
