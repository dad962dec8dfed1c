/*
 * Runs plug-in behaviours on bare actors without a game, draining the event queue after each
 * injected event so that a test sees the results once the call returns. Harness holds a reference
 * to each actor it spawns, and lets go of behaviours, queued events and actors before it unloads
 * the plug-ins.
 */
#include "Harness.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <unistd.h>

#include "stagecore/KxEventManager.h"
#include "rootcore/KxEvent.h"
#include "statecore/Statecore.h"

namespace testing_support {

std::string PluginDir() { return KX_PLUGIN_DIR; }
std::string TestPluginDir() { return KX_TEST_PLUGIN_DIR; }

// Two calls with one prefix in the same test give the same directory, and files already in it
// stay.
std::filesystem::path ScratchDir(const char* prefix) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised test's name holds a slash: one directory, not one inside another.
    std::string name = test ? test->name() : "none";
    std::replace(name.begin(), name.end(), '/', '_');
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::create_directories(dir);
    return dir;
}

void PutOnSeat(KxActor* seat, KxActor* rider, NiNode* node) {
    if (!seat || !rider) return;
    seat->AttachActor(rider, node, false);
    KxEventManager::Drain();
    // When the attach has already seated the rider, a 74 sent by hand would tell the seat a second
    // time.
    if (rider->GetSeat() == seat) return;
    KxEventManager::SendEvent(seat, new KxActorEvent(rider, 74));
    KxEventManager::Drain();
}

Harness::Harness(const std::string& testPlugin) {
    KxEventManager::ResetCounts();
    plugins_.LoadFile(TestPluginDir() + "/" + testPlugin, error_);
}

Harness::~Harness() {
    // The behaviours' code lives in the plug-ins, so their removal and the events still queued
    // must be dealt with before UnloadAll.
    for (auto& a : actors_) a->RemoveBehaviors();
    KxEventManager::Drain();
    KxEventManager::Clear();
    actors_.clear();
    plugins_.UnloadAll();
}

KxActor* Harness::Spawn(const char* instance, const char* behaviour, bool start) {
    NiPointer<KxActor> actor = new KxActor("TEST", instance);
    // A name no plug-in knows gives an actor without a behaviour, not a failure.
    if (KxBehavior* b = plugins_.CreateBehavior(behaviour)) actor->AddBehavior(b);
    if (start) actor->StartBehaviors();
    actors_.push_back(actor);
    return actor;
}

void Harness::Send(KxActor* actor, int code) {
    KxEventManager::SendEvent(actor, new KxEvent(code));
    KxEventManager::Drain();
}

void Harness::Drain() { KxEventManager::Drain(); }

void Harness::Remove(KxActor* actor) { actor->RemoveBehaviors(); }

}  // namespace testing_support
