/*
 * Plays one level from start to teardown by driving the framework's process-wide managers. The
 * constructor points them at the data directory and the plug-in set; the plug-ins must be loaded
 * before the level, whose actors get their behaviours from them. Each step takes the pictures due,
 * feeds in the script lines due, then updates the spaces by one fixed frame. The event queue is
 * drained after each input, so its effects are complete before the next. Shutdown empties the
 * spaces before the destructor unloads the libraries that the behaviours' code lives in.
 */
#include "host/Game.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "crt/KxTime.h"
#include "data/DataFile.h"
#include "rootcore/KxTrace.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/Localize.h"
#include "stagecore/KxUtil.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxUpdate.h"
#include "statecore/Statecore.h"
#include "win32/FileFind.h"

namespace host {

namespace {
// The context is the plug-in set the constructor registered with the factory, so the cast holds
// only as long as both sides agree on that type.
KxBehavior* createFromPlugins(const char* name, void* context) {
    return static_cast<PluginSet*>(context)->CreateBehavior(name);
}

// The level option that makes the host ask the game to load its first space, as the
// framework does once its start level is up.
constexpr const char* kLoadRequestOption = "LoadRequest";
constexpr EventEnum kLoadRequest = 18;
}  // namespace

// The pointers own nothing: they are good only while the scene or space_ holds the spaces, so the
// list is built anew for each use.
std::vector<KxSpace*> Game::Spaces() const {
    std::vector<KxSpace*> out;
    if (space_) out.push_back(space_);
    NiNode* root = KxDirector::instance()->GetSceneRoot();
    for (unsigned i = 0; root && i < root->GetArrayCount(); ++i) {
        auto* s = NiDynamicCast<KxSpace>(root->GetAt(i));
        // The level's space hangs under the same root and is already first in the list; without
        // this test it would be updated twice per step. The cast gives null for empty slots and
        // for nodes that are not spaces.
        if (s && s != space_) out.push_back(s);
    }
    return out;
}

// Nearly everything set here is process-wide, so a second Game made while one is alive would take
// over the first one's directories, clock and behaviour factory.
Game::Game(GameOptions options) : options_(std::move(options)) {
    KxDirector::instance()->Reset();
    if (options_.realClock) kxcrt::UseRealClock();
    else kxcrt::UseFixedClock(static_cast<std::time_t>(options_.clockStart));
    kxcrt::SetSimulatedSeconds(0.0);
    shots_ = options_.shots;
    // takeShotsUntil looks only at the front, so the shots must be in order of time; the stable
    // sort keeps shots of the same time in the order they were given.
    std::stable_sort(shots_.begin(), shots_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    KxEventManager::ResetCounts();
    kxfault::Clear();
    KxModelLibrary::SetDirectory(options_.dataDir + "/models");
    KxSpace::SetLevelDirectory(options_.dataDir + "/levels");
    KxUIManager::SetDirectory(options_.dataDir + "/ui");
    NiA3dSoundSystem::SetDirectory(options_.dataDir);
    // Files the plug-ins name by relative path (streams, folder searches) lie in the data.
    kxwin::ResetCurrentDirectory();
    SetCurrentDirectoryA(options_.dataDir.c_str());
    KxMouse::Reset();
    KxKeyboard::Reset();
    KxSpace::SetBehaviorFactory(createFromPlugins, &plugins_);
}

Game::~Game() {
    Shutdown();
    // The factory holds a pointer to plugins_, which dies with this object.
    KxSpace::SetBehaviorFactory(nullptr, nullptr);
    KxModelLibrary::Clear();
    // Unloading comes after Shutdown, which has removed the behaviours: their code and virtual
    // tables lie in these libraries.
    plugins_.UnloadAll();
    // What a plug-in left in the interface and the sound system goes with the game.
    KxUIManager::Shutdown();
    KxStreamingAudioManager::Reset();
}

bool Game::LoadSettings(std::string& error) {
    KxInfo::Clear(ConfigState);
    KxInfo::Clear(GameState);
    const std::string config = options_.dataDir + "/config/";
    if (!KxInfo::Load(ConfigState, config + "ConfigState.txt", error)) return false;
    if (!KxInfo::Load(GameState, config + "GameState.txt", error)) return false;
    if (!options_.stateFile.empty()) {
        KxInfo::SetFile(GameState, options_.stateFile);
        // The state file is named as the place to save even when it does not exist yet; a
        // modification time of 0 counts as no file, so a first run starts from the GameState read
        // above.
        if (GetModTime(options_.stateFile.c_str()) != 0 && !KxInfo::Load(GameState, options_.stateFile, error))
            return false;
    }
    // The texts and voice files of the installation's language.
    std::string language = "English";
    KxInfo::Get(ConfigState, "Language", language);
    // The language becomes part of a path: "German" reads text/German.txt. Separators and dots are
    // refused, so the name cannot lead out of the text directory, and an empty name would ask for
    // ".txt".
    if (language.empty() || language.find_first_of("/\\.") != std::string::npos) {
        error = config + "ConfigState.txt: Language must be a plain name (not \"" + kxdata::Excerpt(language) + "\")";
        return false;
    }
    Localize::Clear();
    return Localize::Load(options_.dataDir + "/text/" + language + ".txt", error);
}

bool Game::LoadPlugins(std::string& error, std::vector<std::string>* warnings) {
    std::vector<std::string> errors;
    // Only an unreadable directory fails the load. Messages about single libraries go to warnings,
    // replacing what it held, and are dropped when the caller passes none.
    if (!plugins_.LoadDirectory(options_.pluginDir, errors)) {
        error = errors.empty() ? "cannot read " + options_.pluginDir : errors.front();
        return false;
    }
    if (warnings) *warnings = errors;
    return true;
}

// On failure the space stays attached with the actors loaded so far; Shutdown clears it like a
// complete one.
bool Game::LoadLevel(const std::string& path, std::string& error) {
    PuzInfo info;
    if (KxSpace::ReadPuzInfoFile(path, info) != 0) {
        error = KxSpace::LastError();
        return false;
    }
    space_ = new KxSpace();
    space_->SetName("MainSpace");
    space_->LoadPuzMisc(info);
    KxDirector::instance()->GetSceneRoot()->AttachChild(space_);
    for (int i = 0; i < static_cast<int>(info.actors.size()); ++i) {
        if (!space_->LoadPuzActor(info, i)) {
            error = KxSpace::LastError();
            return false;
        }
    }
    // One update and a drained queue let the actors start before they hear any attributes; the
    // announcements below are drained in turn before the load request goes out.
    space_->Update();
    if (!KxEventManager::Drain()) {
        error = KxEventManager::OverflowMessage();
        return false;
    }
    // Every actor of the level announces its attributes, as a space the game loads does:
    // connections attach to their ends, units read their settings.
    int it = 0;
    while (KxActor* a = space_->GetNextActor(nullptr, it)) a->SendAttributeEvents();
    if (!KxEventManager::Drain()) {
        error = KxEventManager::OverflowMessage();
        return false;
    }
    if (space_->IsOption(kLoadRequestOption)) {
        KxEventManager::SendEvent(nullptr, new KxEvent(kLoadRequest));
        if (!KxEventManager::Drain()) {
            error = KxEventManager::OverflowMessage();
            return false;
        }
    }
    return true;
}

namespace {
// The form of each kind of script line, for the message of a bad one.
struct ScriptForm {
    const char* kind;
    std::size_t fields;  // with "at SECONDS"
    const char* form;
};
// A new kind needs a row here, its field checks in LoadScript and a branch in runScriptUntil,
// where a kind without a branch is treated as an event to an actor.
constexpr ScriptForm kScriptForms[] = {
    {"event", 5, "at SECONDS event INSTANCE CODE (an actor's instance name or *, a code from 0 to 1000000)"},
    {"click", 4, "at SECONDS click ELEMENT (a button of the interface)"},
    {"drag", 6, "at SECONDS drag ELEMENT X Y (a button of the interface, screen fractions)"},
    {"press", 4, "at SECONDS press KEY (a virtual-key code from 1 to 254)"},
    {"release", 4, "at SECONDS release KEY (a virtual-key code from 1 to 254)"},
    {"move", 5, "at SECONDS move X Y (screen fractions)"},
    {"down", 6, "at SECONDS down left|right X Y (a mouse button, screen fractions)"},
    {"up", 6, "at SECONDS up left|right X Y (a mouse button, screen fractions)"},
    {"doubleclick", 6, "at SECONDS doubleclick left|right X Y (a mouse button, screen fractions)"},
};
constexpr const char* kScriptGrammar =
    "at SECONDS then event INSTANCE CODE, click ELEMENT, drag ELEMENT X Y, press KEY, release KEY, move X Y, "
    "or down, up or doubleclick left|right X Y";

// The virtual-key codes a keyboard can send: 1 to 254 without the unassigned ones.
bool isKey(long code) {
    // Closed ranges, a single code being given as both ends: 0x3C falls in 0x3A to 0x40 and is
    // refused, 0x41 passes.
    static constexpr std::pair<long, long> kUnassigned[] = {{0x07, 0x07}, {0x0A, 0x0B}, {0x0E, 0x0F}, {0x3A, 0x40},
                                                            {0x5E, 0x5E}, {0x88, 0x8F}, {0x97, 0x9F}, {0xB8, 0xB9},
                                                            {0xC1, 0xDA}, {0xE0, 0xE0}};
    if (code < 1 || code > 254) return false;
    for (const auto& [lo, hi] : kUnassigned)
        if (code >= lo && code <= hi) return false;
    return true;
}
}  // namespace

bool Game::LoadScript(const std::string& path, std::string& error) {
    kxdata::Document doc;
    if (!doc.Load(path, error)) return false;
    scriptName_ = path;
    for (const kxdata::Line& l : doc.Lines()) {
        ScriptEntry e;
        e.line = l.number;
        if (l.key() != "at" || l.size() < 2 || !kxdata::ReadFloat(l.fields[1], e.time) || e.time < 0.0f) {
            error = doc.Error(l, kScriptGrammar);
            return false;
        }
        // A line that ends after its time gets an empty kind, which matches no form and is
        // reported with the whole grammar.
        const std::string kind = l.size() > 2 ? l.fields[2] : "";
        const ScriptForm* form = nullptr;
        for (const ScriptForm& f : kScriptForms)
            if (kind == f.kind) form = &f;
        if (!form) {
            error = doc.Error(l, std::string(kScriptGrammar) + " (not \"" + kxdata::Excerpt(kind) + "\")");
            return false;
        }
        long code = 0;
        // The field count is tested first and each later check depends on it, so no field past the
        // end of a short line is read. "at 1.5 click" has 3 fields where click needs 4, and fails
        // here.
        bool ok = l.size() == form->fields;
        if (ok && kind == "event") ok = kxdata::ReadInt(l.fields[4], 0, 1000000, code);
        else if (ok && (kind == "press" || kind == "release")) ok = kxdata::ReadInt(l.fields[3], 0, 255, code) && isKey(code);
        else if (ok && kind == "move") ok = kxdata::ReadFloat(l.fields[3], e.x) && kxdata::ReadFloat(l.fields[4], e.y);
        else if (ok && kind == "drag") ok = kxdata::ReadFloat(l.fields[4], e.x) && kxdata::ReadFloat(l.fields[5], e.y);
        else if (ok && (kind == "down" || kind == "up" || kind == "doubleclick"))
            ok = (l.fields[3] == "left" || l.fields[3] == "right") && kxdata::ReadFloat(l.fields[4], e.x) &&
                 kxdata::ReadFloat(l.fields[5], e.y);
        if (!ok) {
            error = doc.Error(l, form->form);
            return false;
        }
        if (kind == "down" || kind == "up" || kind == "doubleclick") e.code = l.fields[3] == "left" ? 1 : 4;
        e.kind = kind;
        if (kind == "event" || kind == "click" || kind == "drag") e.target = l.fields[3];
        // Mouse lines already hold 1 or 4 and keep it; events and keys take the number read above,
        // and the remaining kinds stay at 0.
        if (e.code == 0) e.code = static_cast<int>(code);
        script_.push_back(e);
    }
    // runScriptUntil walks the entries once, front to back, so they must be in order of time.
    // Lines with equal times keep their order in the file, so a down written before an up still
    // comes first.
    std::stable_sort(script_.begin(), script_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return true;
}

// Passing means the names exist somewhere, not that the target is there when its line comes due;
// runScriptUntil notes that case as a fault.
bool Game::CheckScript(std::string& error) const {
    std::set<std::string> levelNames;  // instance names of the levels the game may load
    bool levelsRead = false;
    for (const ScriptEntry& e : script_) {
        const std::string where = scriptName_ + ":" + std::to_string(e.line) + ": ";
        if ((e.kind == "click" || e.kind == "drag") && !KxUIManager::LayoutHasButton(e.target.c_str())) {
            error = where + "a button of the interface's layouts (\"" + kxdata::Excerpt(e.target) + "\" is none)";
            return false;
        }
        if (e.kind != "event" || e.target == "*") continue;
        bool found = false;
        for (KxSpace* s : Spaces()) found = found || s->GetActorByInstanceName(e.target.c_str());
        if (!found && !levelsRead) {
            // The level files are read at most once, and only when an event names an actor that no
            // current space has. Setting the flag before the walk keeps a directory that cannot be
            // read from being tried again for each line.
            levelsRead = true;
            // Read here rather than through FindAllSpaces, whose list the game flow owns.
            std::error_code ec;
            for (std::filesystem::directory_iterator it(KxSpace::LevelDirectory(), ec), end; !ec && it != end;
                 it.increment(ec)) {
                PuzInfo info;
                // Files that are not levels, and levels that fail to read, add no names and raise
                // no error here.
                if (it->path().extension() != ".lvl" || KxSpace::ReadPuzInfoFile(it->path().string(), info) != 0) continue;
                for (const PuzActorRecord& r : info.actors) levelNames.insert(r.instanceName);
            }
        }
        if (!found && !levelNames.count(e.target)) {
            error = where + "an actor of the level or of a level the game loads, or * (\"" + kxdata::Excerpt(e.target) +
                    "\" is none)";
            return false;
        }
    }
    return true;
}

void Game::scriptFault(const ScriptEntry& e, const std::string& what) {
    // At most 100 faults are kept, so a list of 100 may stand for more.
    if (scriptFaults_.size() < 100) scriptFaults_.push_back(scriptName_ + ":" + std::to_string(e.line) + ": " + what);
}

// The level's space is searched first, so its actor wins over one of the same name in another
// space.
KxActor* Game::findActor(const std::string& name) const {
    for (KxSpace* s : Spaces())
        if (KxActor* a = s->GetActorByInstanceName(name.c_str())) return a;
    return nullptr;
}

void Game::runScriptUntil(float time) {
    // The small allowance absorbs rounding. With frames of 1/30 s an input at 1.5 runs at the
    // start of the step that begins at 1.5, while one at 1.51 waits for the step beginning at
    // about 1.533.
    while (nextScript_ < script_.size() && script_[nextScript_].time <= time + 1e-4f) {
        const ScriptEntry& e = script_[nextScript_++];
        if (e.kind == "click") {
            // Press, click and release are three framework events, each run to completion.
            if (!KxUIManager::PointAt(e.target.c_str())) {
                scriptFault(e, "the button " + kxdata::Excerpt(e.target) + " on the screen");
            } else {
                KxMouse::ButtonDown(1);
                KxEventManager::Drain();
                KxUIManager::Click();
                KxEventManager::Drain();
                // The release is run to completion by the drain at the end of the loop.
                KxMouse::ButtonUp(1);
            }
        } else if (e.kind == "drag") {
            // Press on the element, move to the point with the press held, release there.
            if (!KxUIManager::PointAt(e.target.c_str())) {
                scriptFault(e, "the button " + kxdata::Excerpt(e.target) + " on the screen");
            } else {
                KxMouse::ButtonDown(1);
                KxEventManager::Drain();
                KxMouse::Move(e.x, e.y);
                KxEventManager::Drain();
                KxMouse::ButtonUp(1);
            }
        } else if (e.kind == "press") {
            KxKeyboard::Press(e.code);
        } else if (e.kind == "release") {
            KxKeyboard::Release(e.code);
        } else if (e.kind == "move") {
            KxMouse::Move(e.x, e.y);
        } else if (e.kind == "down" || e.kind == "up" || e.kind == "doubleclick") {
            // The pointer gets there first: a move, run to completion, then the button.
            KxMouse::Move(e.x, e.y);
            KxEventManager::Drain();
            if (e.kind == "down") KxMouse::ButtonDown(e.code);
            else if (e.kind == "up") KxMouse::ButtonUp(e.code);
            else KxMouse::DoubleClick(e.code);
        } else if (e.target == "*") {
            KxEventManager::SendEvent(nullptr, new KxEvent(e.code));
        } else if (KxActor* a = findActor(e.target)) {
            KxEventManager::SendEvent(a, new KxEvent(e.code));
        } else {
            scriptFault(e, "the actor " + kxdata::Excerpt(e.target) + " in a space");
        }
        // An input is one framework event: it runs to completion before the next.
        KxEventManager::Drain();
    }
}

// Shots come before inputs, and both before the update; a step that fails is not counted in
// updatesDone_.
bool Game::Step(std::string& error) {
    if (!space_) {
        error = "no level is loaded";
        return false;
    }
    // The run's clock counts whole updates, so a script time lands on the same update however
    // the float sum of frame times rounds.
    const double now = updatesDone_ * static_cast<double>(options_.frameTime);
    if (onTime) onTime(now, onTimeContext);
    kxcrt::SetSimulatedSeconds(now);
    takeShotsUntil(now);
    runScriptUntil(static_cast<float>(now));
    // Inputs are stamped with the time the step starts at and the update with the time it reaches:
    // in the first step at 1/30 s, 0 and then about 0.033.
    if (onTime) onTime(now + options_.frameTime, onTimeContext);
    kxcrt::SetSimulatedSeconds(now + options_.frameTime);
    // The spaces are listed after the inputs have run, so a space that an input added to the scene
    // is updated in this same step.
    if (!KxUpdateSpaces(Spaces(), options_.frameTime)) {
        error = KxEventManager::OverflowMessage();
        return false;
    }
    ++updatesDone_;
    return true;
}

void Game::takeShotsUntil(double time) {
    // A picture at T shows the world as the update reaching T left it, before the inputs at T.
    while (!shots_.empty() && shots_.front().time <= time + 1e-4) {
        // A shot that cannot be written moves to the failed list and leaves the queue like the
        // others, so it is not tried again at every step.
        if (!KxDirector::instance()->SaveBuffer(shots_.front().file.c_str(), 0)) failedShots_.push_back(shots_.front());
        shots_.erase(shots_.begin());
    }
}

void Game::NoteRunEnd(const char* reason, const std::string& detail) {
    if (!kxtrace::On()) return;
    const std::string line = std::string("run ended ") + reason + (detail.empty() ? "" : " " + detail);
    KxTraceRecord r{KxTraceKind::Message};
    r.machine = "run";
    r.from = reason;
    r.to = "ended";
    // The record holds a bare pointer, so the text lives in a named string that outlasts the Emit
    // call.
    r.text = line.c_str();
    kxtrace::Emit(r);
}

bool Game::Run(std::string& error) {
    for (int i = 0; i < options_.updates; ++i) {
        if (!Step(error)) {
            NoteRunEnd("error", error);
            return false;
        }
        // Asked after the step, so the update in which the game requests its end is complete and
        // counted.
        if (ExitRequested()) {
            NoteRunEnd("exit", "the game asked to end after " + std::to_string(updatesDone_) + " updates");
            return true;
        }
    }
    // Step takes shots only at the time it starts from. With 300 updates of 1/30 s the last one
    // starts near 9.967, so a shot at 10 is taken here; script lines at 10 are not run.
    takeShotsUntil(updatesDone_ * static_cast<double>(options_.frameTime));
    NoteRunEnd("time", "after " + std::to_string(updatesDone_) + " updates of " +
                           kxdata::FormatFloat(options_.frameTime) + " s");
    return true;
}

bool Game::ExitRequested() const { return KxDirector::instance()->exitRequested; }

// Runs once: the destructor calls it again after a host that has already ended the run itself.
void Game::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // The behaviours end first: each goes to its final state with its own clean-up.
    if (KxActorManager::GetNumActors() > 0) {
        KxEventManager::SendEvent(nullptr, new KxEvent(23));
        KxEventManager::Drain();
    }
    // Every actor of every space leaves, the level's first; each removal is announced (24)
    // before the next. Then the spaces leave the scene, so that nothing a plug-in made
    // outlives the plug-in.
    const std::vector<KxSpace*> spaces = Spaces();
    // The list is a copy, since detaching changes the root's slots during the loop, and the
    // counted pointer keeps each space alive after its parent lets go of it.
    for (const NiPointer<KxSpace> space : spaces) {
        while (space->GetNumActors() > 0) {
            // The search starts over for each actor, because the removal and the events it sets
            // off can change the space's list.
            int it = 0;
            KxActor* a = space->GetNextActor(nullptr, it);
            space->DelActor(a);
            KxEventManager::Drain();
        }
        if (NiNode* parent = space->GetParent()) parent->DetachChild(space);
    }
    space_ = nullptr;
    // With the level's pointer dropped, what the actor manager still holds goes too, and the queue
    // is left empty; the destructor may unload the plug-ins only after this.
    KxActorManager::ReleaseHeld();
    KxActorManager::RemoveAllBehaviors();
    KxEventManager::Drain();
    KxEventManager::Clear();
}

}  // namespace host
