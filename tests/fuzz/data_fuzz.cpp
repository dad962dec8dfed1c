// Fuzzes the data-file parser and every reader built on it. Each input is read as a data
// file, as a model (and an actor built from it), as a level (and a space built from its
// actors, with the project's models) and as a store file. Besides the sanitizers it checks
// two things a crash would not show: a document written back with the Writer parses to the
// same fields, and every refusal reads "file:line: what was expected".
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "data/DataFile.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"

namespace {

// The readers take paths: the input goes into one in-memory file, rewritten for each input.
int g_fd = -1;
std::string g_path;

[[noreturn]] void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "data_fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

// "file:N: what", N a line number from 1.
void expectFileLine(const std::string& error, const std::string& file) {
    if (error.compare(0, file.size() + 1, file + ":") != 0) fault("a message without its file", error);
    std::size_t i = file.size() + 1;
    const std::size_t digits = i;
    while (i < error.size() && error[i] >= '0' && error[i] <= '9') ++i;
    if (i == digits || error[digits] == '0') fault("a message without a line", error);
    if (error.compare(i, 2, ": ") != 0 || error.size() == i + 2) fault("a message that says nothing", error);
}

// Written back field by field, the document reads the same (a carriage return inside a field
// is written as a blank: a line cannot hold one).
void checkRoundTrip(const kxdata::Document& doc) {
    kxdata::Writer w;
    for (const kxdata::Line& l : doc.Lines()) w.Add(l.fields);
    kxdata::Document back;
    std::string error;
    if (!back.Parse(w.Text(), "written", error)) fault("the written document does not parse", error);
    if (back.Lines().size() != doc.Lines().size()) fault("the written document has other lines", w.Text());
    for (std::size_t i = 0; i < doc.Lines().size(); ++i) {
        const auto& a = doc.Lines()[i].fields;
        const auto& b = back.Lines()[i].fields;
        if (a.size() != b.size()) fault("a written line has other fields", w.Text());
        for (std::size_t k = 0; k < a.size(); ++k) {
            std::string expected = a[k];
            for (char& c : expected)
                if (c == '\r') c = ' ';
            if (expected != b[k]) fault("a written field reads back otherwise", expected + " / " + b[k]);
        }
    }
}

void readModel(const kxdata::Document& doc) {
    KxModel model;
    std::string error;
    if (!KxModel::FromDocument(doc, "FUZZ", model, error)) {
        expectFileLine(error, doc.Name());
        return;
    }
    NiPointer<KxActor> actor = new KxActor("FUZZ", "fuzz");
    actor->ApplyModel(model);
    actor->Update();
    // Every skill plays a while, its motion and poses with it; a second, faster, stops early.
    int it = 0;
    while (const KxSkillInfo* s = actor->GetNextSkill(it)) {
        NiPointer<KxSkill> once = actor->AddSkill(s->name.c_str(), 4);
        NiPointer<KxSkill> held = actor->AddSkill(s->name.c_str(), 0);
        if (held) held->skillFactor = 3.0f;
        for (int k = 0; k < 8; ++k) actor->AdvanceActivities(0.25f, 0.0f);
        actor->RemoveActivity(held);
        actor->RemoveActivity(once);
    }
    KxEventManager::Clear();
}

// Builds the level's actors as the host does (no plug-ins: only actors without a behaviour
// load), then ends the space as the host does.
void buildSpace(PuzInfo& info) {
    NiPointer<KxSpace> space = new KxSpace();
    space->LoadPuzMisc(info);
    for (int i = 0; i < static_cast<int>(info.actors.size()); ++i) {
        if (!space->LoadPuzActor(info, i)) {
            expectFileLine(KxSpace::LastError(), info.file);
            break;
        }
    }
    space->Update();
    KxEventManager::Drain();
    while (space->GetNumActors() > 0) {
        int it = 0;
        space->DelActor(space->GetNextActor(nullptr, it));
        KxEventManager::Drain();
    }
    KxActorManager::ReleaseHeld();
    KxActorManager::RemoveAllBehaviors();
    KxEventManager::Drain();
    KxEventManager::Clear();
}

bool writeInput(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(g_fd, 0) != 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(g_fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KxModelLibrary::SetDirectory(KX_DATA_DIR "/models");
    KxSpace::SetBehaviorFactory(nullptr, nullptr);
    g_fd = ::memfd_create("kxfuzz", 0);
    if (g_fd < 0) {
        char name[] = "/tmp/kxfuzz-XXXXXX";
        g_fd = ::mkstemp(name);
        if (g_fd >= 0) ::unlink(name);  // the descriptor keeps the file; /proc names it
    }
    if (g_fd < 0) {
        std::perror("data_fuzz: no file for the inputs");
        std::exit(1);
    }
    g_path = "/proc/self/fd/" + std::to_string(g_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;

    kxdata::Document doc;
    if (doc.Parse(text, "input", error)) {
        checkRoundTrip(doc);
        readModel(doc);
    } else {
        expectFileLine(error, "input");
    }

    if (!writeInput(data, size)) fault("cannot write the input file", g_path);
    PuzInfo info;
    if (KxSpace::ReadPuzInfoFile(g_path, info) == 0) buildSpace(info);
    else expectFileLine(KxSpace::LastError(), g_path);

    error.clear();
    if (!KxInfo::Load(ConfigState, g_path, error)) expectFileLine(error, g_path);
    KxInfo::Clear(ConfigState);
    return 0;
}
