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
