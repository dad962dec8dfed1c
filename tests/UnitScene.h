#pragma once
// The fixture of the run-over units' tests (direction tile, levitator, trampoline): a game
// over one real unit plug-in, in a scratch data directory of the project's models and the
// test's own, with crew-like actors that only catch what the unit sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Harness.h"
#include "TraceText.h"
#include "frame/Frame.h"
#include "host/Game.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxCollision.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxSpace.h"
#include "statecore/Statecore.h"

namespace unit_test_support {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

inline const std::string kData = KX_DATA_DIR;

// Models every scene has besides the project's: crew-like actors without a behaviour, one
// that trigger spheres never see (the tests send it their hits) and one with a small sphere
// at its feet; and a prop that is no crew member.
struct ExtraModel {
    const char* type;
    const char* text;
};
inline const ExtraModel kSceneModels[] = {
    {"R4490", "class unit\n"},
    {"R4491", "class unit\nnode feet - at 0 0 1 sphere 1\nskill creep 1 loop speed 0.01\n"},
    {"W7990", "class unit\n"},
};

// What a unit sent to an actor: the hit events, with their sender and point.
struct Caught {
    int code;
    std::string from;
    NiPoint3 point;
    bool withObject;
    std::string object;  // the scene object's name; empty without one
};

// A behaviour that notes every hit event its actor takes.
class Catcher : public KxBehavior {
public:
    explicit Catcher(std::vector<Caught>& caught) : caught_(caught) { setName("catcher"); }
    void processEvent(KxEvent* e) override {
        if (const auto* hit = KxEventCast<KxHitEvent>(e))
            caught_.push_back({e->GetCode(), hit->GetActor() ? hit->GetActor()->GetInstanceName() : "",
                               hit->GetPoint(), hit->GetObject() != nullptr,
                               hit->GetObject() ? hit->GetObject()->GetName() : ""});
    }

private:
    std::vector<Caught>& caught_;
};

// A behaviour that notes each logical event its actor takes as "actor code on|off" (rope
// partners' answers, which the trace shows without their flag).
class LogicalNotes : public KxBehavior {
public:
    explicit LogicalNotes(std::vector<std::string>& notes) : notes_(notes) { setName("logical_notes"); }
    void processEvent(KxEvent* e) override {
        if (const auto* l = KxEventCast<KxLogicalEvent>(e))
            notes_.push_back(std::string(GetInstanceName()) + " " + std::to_string(e->GetCode()) + (l->GetFlag() ? " on" : " off"));
    }

private:
    std::vector<std::string>& notes_;
};

class UnitScene : public ::testing::Test {
public:
    // alsoLoaded: further plug-ins the scene needs, from the plug-in or the test plug-in directory.
    UnitScene(const char* plugin, std::vector<ExtraModel> models, std::vector<std::string> alsoLoaded = {})
        : plugin_(plugin), models_(std::move(models)), alsoLoaded_(std::move(alsoLoaded)) {}

protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("kxunit-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "models");
        for (const auto& e : fs::directory_iterator(kData + "/models"))
            fs::copy_file(e.path(), dir_ / "models" / e.path().filename(), fs::copy_options::overwrite_existing);
        for (const ExtraModel& m : kSceneModels) std::ofstream(dir_ / "models" / m.type) << m.text;
        for (const ExtraModel& m : models_) std::ofstream(dir_ / "models" / m.type) << m.text;
        host::GameOptions options;
        options.pluginDir = testing_support::PluginDir();
        options.dataDir = dir_.string();
        options.frameTime = 1.0f / 30.0f;
        game_ = std::make_unique<host::Game>(options);
        std::string error;
        ASSERT_TRUE(game_->Plugins().LoadFile(testing_support::PluginDir() + "/" + plugin_, error)) << error;
        for (const std::string& lib : alsoLoaded_) {
            std::string path = testing_support::PluginDir() + "/" + lib;
            if (!fs::exists(path)) path = testing_support::TestPluginDir() + "/" + lib;
            ASSERT_TRUE(game_->Plugins().LoadFile(path, error)) << error;
        }
    }
    void TearDown() override {
        if (game_) game_->Shutdown();
        // Nothing may ever be sent to an actor that is gone, on any path, shutdown included.
        EXPECT_EQ(KxEventManager::DroppedCount(), 0);
        game_.reset();
        fs::remove_all(dir_);
    }

    // Loads a level text; every actor without a behaviour of its own catches hit events.
    void load(const std::string& text) {
        const std::string path = (dir_ / "level.lvl").string();
        std::ofstream(path) << text;
        std::string error;
        ASSERT_TRUE(game_->LoadLevel(path, error)) << error;
        int it = 0;
        while (KxActor* a = space()->GetNextActor(nullptr, it))
            if (a->GetNumBehaviors() == 0) a->AddBehavior(new Catcher(caught_));
        KxEventManager::Drain();
    }
    KxSpace* space() { return game_->Space(); }
    KxActor* actor(const char* name) { return space()->GetActorByInstanceName(name); }
    void steps(int n) {
        std::string error;
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step(error)) << error;
    }
    // One framework event, run to completion.
    void send(KxActor* to, KxEvent* e) {
        KxEventManager::SendEvent(to, e);
        KxEventManager::Drain();
    }
    void everyone(int code) { send(nullptr, new KxEvent(code)); }
    void remove(const char* name) {
        space()->DelActor(actor(name));
        KxEventManager::Drain();
    }
    // Puts the actor at a world position, turned about Z by the angle (radians).
    void place(const char* name, const NiPoint3& p, float turn = 0.0f) {
        KxActor* a = actor(name);
        a->SetTranslate(p);
        a->SetRotate(NiMatrix3(5, turn));
        a->Update();
    }
    // What the sphere raises for an actor in it.
    void sphereHit(const char* unit, const char* who) {
        send(actor(unit), new KxSphereHitEvent(who ? actor(who) : nullptr, nullptr, nullptr));
    }
    // machine: its place in the behaviour (a behaviour of several machines). The forms on an
    // actor read one that may have left the space.
    static std::string stateOf(KxActor* a, int machine = 0) {
        KxBehavior* b = a ? a->GetBehavior(0) : nullptr;
        KxParent* s = b ? b->GetActiveState(b->GetMachine(machine)) : nullptr;
        return s ? s->getName() : "(none)";
    }
    template <class R>
    static R* recordOf(KxActor* a, int machine = 0) {
        KxBehavior* b = a ? a->GetBehavior(0) : nullptr;
        return b ? static_cast<frame::Machine<R>*>(b->GetMachine(machine))->lookupRecord(b) : nullptr;
    }
    std::string state(const char* name, int machine = 0) { return stateOf(actor(name), machine); }
    template <class R>
    R* record(const char* name, int machine = 0) {
        return recordOf<R>(actor(name), machine);
    }
    // The caught events, taken.
    std::vector<Caught> take() {
        std::vector<Caught> out;
        out.swap(caught_);
        return out;
    }

    std::string plugin_;
    std::vector<ExtraModel> models_;
    std::vector<std::string> alsoLoaded_;
    fs::path dir_;
    std::unique_ptr<host::Game> game_;
    std::vector<Caught> caught_;
};

inline std::string dump(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "        \"" + l + "\",\n";
    return s;
}
// A trace compared whole; on a difference the trace got is printed as it would be written.
#define EXPECT_UNIT_TRACE(got, ...)                                        \
    do {                                                                   \
        const Lines got_ = got;                                            \
        const Lines want_ = __VA_ARGS__;                                   \
        EXPECT_EQ(got_, want_) << "trace got:\n" << unit_test_support::dump(got_); \
    } while (0)

// The trace of one actor, its name cut off, without the lines of its fellows.
inline Lines linesOf(const Lines& all, const char* actor) {
    Lines out;
    const std::string prefix = std::string(actor) + ": ";
    for (const std::string& l : all)
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

inline std::unique_ptr<testing_support::TraceText> newTrace() {
    return std::make_unique<testing_support::TraceText>(testing_support::TraceOptions{.guards = false, .actor = true});
}

inline bool nearly(const NiPoint3& a, const NiPoint3& b, float tolerance = 1e-3f) { return (a - b).Length() <= tolerance; }

}  // namespace unit_test_support
