/*
 * Loads behaviour plug-ins as shared objects and creates behaviours from them by name. A
 * PluginLibrary owns one dlopen handle and the three entry points looked up in it; PluginSet keeps
 * the libraries in load order, and that order decides which one answers a name that several offer.
 * Code and data of a behaviour live in its library, so behaviours must be gone before the library
 * is unloaded.
 */
#include "host/PluginLibrary.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>

#include "statecore/Statecore.h"

namespace host {

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here instead of at its first call during a run;
    // RTLD_LOCAL keeps the equal export names of different plug-ins apart.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = "cannot load plug-in " + path + ": " + (why ? why : "unknown reason");
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> lib(new PluginLibrary());
    lib->handle_ = handle;
    lib->path_ = path;
    lib->numBehaviors_ = reinterpret_cast<GetNumBehaviorsFn>(dlsym(handle, "getNumBehaviors"));
    lib->getBehavior_ = reinterpret_cast<GetBehaviorFn>(dlsym(handle, "getBehavior"));
    lib->getBehaviorByName_ = reinterpret_cast<GetBehaviorByNameFn>(dlsym(handle, "getBehaviorByName"));
    const char* missing = !lib->numBehaviors_ ? "getNumBehaviors"
                          : !lib->getBehavior_ ? "getBehavior"
                          : !lib->getBehaviorByName_ ? "getBehaviorByName"
                                                       : nullptr;
    if (missing) {
        error = "not a behaviour plug-in: " + path + " lacks the export " + missing;
        return nullptr;  // the destructor unloads it
    }
    if (lib->numBehaviors_() < 1) {
        error = "plug-in " + path + " offers no behaviour";
        return nullptr;
    }
    return lib;
}

PluginLibrary::~PluginLibrary() {
    if (handle_) dlclose(handle_);
}

bool PluginSet::LoadFile(const std::string& path, std::string& error) {
    auto lib = PluginLibrary::Load(path, error);
    if (!lib) return false;
    libraries_.push_back(std::move(lib));
    return true;
}

// False means the directory itself could not be read; a plug-in that fails adds a message to
// errors and the rest still load.
bool PluginSet::LoadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        errors.push_back("cannot read the plug-in directory " + dir);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) names.push_back(n);
    }
    closedir(d);
    // readdir gives no fixed order, so sorting keeps the precedence between plug-ins the same on
    // every machine.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string error;
        if (!LoadFile(dir + "/" + n, error)) errors.push_back(error);
    }
    return true;
}

KxBehavior* PluginSet::CreateBehavior(const char* name) const {
    for (const auto& lib : libraries_)
        if (KxBehavior* b = lib->CreateBehavior(name)) return b;
    return nullptr;
}

// Unloads the newest library first.
void PluginSet::UnloadAll() {
    while (!libraries_.empty()) libraries_.pop_back();
}

}  // namespace host
