#pragma once
// Drives real plug-ins through the host's loader and the platform: actors with behaviours,
// events injected and drained as the update loop would.
#include <filesystem>
#include <string>
#include <vector>

#include "host/PluginLibrary.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"

namespace testing_support {

// The directories the build puts plug-ins in.
std::string PluginDir();
std::string TestPluginDir();
// A fresh directory for the running test: <temp>/<prefix>-<pid>-<test name>, created.
std::filesystem::path ScratchDir(const char* prefix);

// Puts rider on seat at node, as the unit drag's drop does, and drains: the platform seats a
// rider whose type the seat's list names (74). A stand-in type that the list does not name is
// told 74 by hand, as a test of the seat's own machine may.
void PutOnSeat(KxActor* seat, KxActor* rider, NiNode* node);

class Harness {
public:
    // Loads one plug-in file from the test plug-in directory (e.g. "test_machine.so").
    explicit Harness(const std::string& testPlugin);
    ~Harness();

    // An actor with the named behaviour, inserted; started unless start is false.
    KxActor* Spawn(const char* instance, const char* behaviour, bool start = true);
    // Sends a plain event to the actor (null: every actor) and drains.
    void Send(KxActor* actor, int code);
    void Drain();
    void Remove(KxActor* actor);
    host::PluginSet& Plugins() { return plugins_; }
    const std::string& LoadError() const { return error_; }

private:
    host::PluginSet plugins_;
    std::vector<NiPointer<KxActor>> actors_;
    std::string error_;
};

}  // namespace testing_support
