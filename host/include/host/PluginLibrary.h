#pragma once
// The host's side of the plug-in boundary: load a library, resolve its three exports,
// create behaviour objects, unload.
#include <memory>
#include <string>
#include <vector>

#include "statecore/KxPluginExports.h"

class KxBehavior;

namespace host {

class PluginLibrary {
public:
    // Null, with a message in error, for a file that cannot be loaded or lacks an export.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string& error);
    // Unloads the library: every behaviour object it made must be destroyed first.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& Path() const { return path_; }
    int NumBehaviors() const { return numBehaviors_(); }
    // Null when the plug-in refuses (another index, a failed allocation).
    KxBehavior* CreateBehavior(int index) const { return getBehavior_(index); }
    // Null when the name is not the plug-in's behaviour name.
    KxBehavior* CreateBehavior(const char* name) const { return getBehaviorByName_(name); }

private:
    PluginLibrary() = default;
    void* handle_ = nullptr;
    std::string path_;
    GetNumBehaviorsFn numBehaviors_ = nullptr;
    GetBehaviorFn getBehavior_ = nullptr;
    GetBehaviorByNameFn getBehaviorByName_ = nullptr;
};

// Every plug-in of a directory (files ending in ".so"), loaded in name order.
class PluginSet {
public:
    // Loads what it can; each failure adds a message to errors. False when the directory
    // cannot be read.
    bool LoadDirectory(const std::string& dir, std::vector<std::string>& errors);
    bool LoadFile(const std::string& path, std::string& error);
    // Asks the plug-ins by name; null when no plug-in has the behaviour.
    KxBehavior* CreateBehavior(const char* name) const;
    const std::vector<std::unique_ptr<PluginLibrary>>& Libraries() const { return libraries_; }
    // Unloads in reverse load order.
    void UnloadAll();
    ~PluginSet() { UnloadAll(); }

private:
    std::vector<std::unique_ptr<PluginLibrary>> libraries_;
};

}  // namespace host
