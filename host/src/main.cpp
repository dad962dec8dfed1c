// kxhost: the headless game host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/JsonTrace.h"
#include "host/PluginLibrary.h"
#include "ni/NiRefObject.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "statecore/Statecore.h"

namespace {

const char* kUsage =
    "usage: kxhost plugin FILE --behaviour NAME [--events CODE,CODE,...] [--trace FILE] [--detailed]\n"
    "\n"
    "  plugin    load one behaviour plug-in, give its behaviour to one actor, deliver the\n"
    "            events in order (each drained before the next), then remove the actor and\n"
    "            unload; the trace is written as JSON Lines (stdout unless --trace)\n"
    "\n"
    "exit status: 0 success, 1 a run-time failure (load, missing behaviour, looping queue,\n"
    "             dropped events), 2 bad usage\n";

int usage(const char* problem) {
    if (problem) std::fprintf(stderr, "kxhost: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

bool parseCodes(const char* text, std::vector<int>& codes) {
    std::string s = text;
    size_t start = 0;
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        long v = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
        codes.push_back(static_cast<int>(v));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

int runPlugin(int argc, char** argv) {
    const char* file = nullptr;
    const char* behaviour = nullptr;
    const char* tracePath = nullptr;
    bool detailed = false;
    std::vector<int> codes;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--behaviour") {
            if (!(behaviour = value())) return usage("--behaviour needs a name");
        } else if (a == "--events") {
            const char* v = value();
            if (!v || !parseCodes(v, codes)) return usage("--events needs codes such as 1001,1002");
        } else if (a == "--trace") {
            if (!(tracePath = value())) return usage("--trace needs a file");
        } else if (a == "--detailed") {
            detailed = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else if (!file) {
            file = argv[i];
        } else {
            return usage("one plug-in file only");
        }
    }
    if (!file) return usage("plugin needs a FILE");
    if (!behaviour) return usage("plugin needs --behaviour NAME");

    std::FILE* out = stdout;
    if (tracePath && !(out = std::fopen(tracePath, "w"))) {
        std::fprintf(stderr, "kxhost: cannot write the trace file %s\n", tracePath);
        return 1;
    }
    int status = 0;
    {
        host::PluginSet plugins;
        std::string error;
        if (!plugins.LoadFile(file, error)) {
            std::fprintf(stderr, "kxhost: %s\n", error.c_str());
            if (out != stdout) std::fclose(out);
            return 1;
        }
        host::JsonTrace trace(out);
        trace.SetDetailed(detailed);
        NiPointer<KxActor> actor = new KxActor("TEST", "actor");
        KxBehavior* b = plugins.CreateBehavior(behaviour);
        if (!b) {
            std::fprintf(stderr, "kxhost: no loaded plug-in has the behaviour \"%s\"\n", behaviour);
            status = 1;
        } else {
            actor->AddBehavior(b);
            KxActorManager::InsertActor(actor);
            actor->StartBehaviors();
            bool ok = KxEventManager::Drain();
            for (size_t i = 0; ok && i < codes.size(); ++i) {
                trace.SetTime(static_cast<double>(i + 1));
                KxEventManager::SendEvent(actor, new KxEvent(codes[i]));
                ok = KxEventManager::Drain();
            }
            KxActorManager::DelActor(actor);
            KxEventManager::Drain();
            if (!ok) {
                std::fprintf(stderr, "kxhost: %s\n", KxEventManager::OverflowMessage().c_str());
                status = 1;
            }
        }
        trace.WriteRaw("done", "\"delivered\":" + std::to_string(KxEventManager::DeliveredCount()) +
                                   ",\"dropped\":" + std::to_string(KxEventManager::DroppedCount()));
        if (KxEventManager::DroppedCount() > 0) status = 1;
    }
    if (out != stdout) std::fclose(out);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(nullptr);
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "plugin") return runPlugin(argc - 2, argv + 2);
    return usage(("unknown command " + command).c_str());
}
