#include "host/Game.h"

#include <algorithm>

#include "crt/KxTime.h"
#include "data/DataFile.h"
#include "rootcore/KxTrace.h"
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
KxBehavior* createFromPlugins(const char* name, void* context) {
    return static_cast<PluginSet*>(context)->CreateBehavior(name);
}

// The level option that makes the host ask the game to load its first space, as the
// framework does once its start level is up.
constexpr const char* kLoadRequestOption = "LoadRequest";
constexpr EventEnum kLoadRequest = 18;
}  // namespace

std::vector<KxSpace*> Game::Spaces() const {
    std::vector<KxSpace*> out;
    if (space_) out.push_back(space_);
    NiNode* root = KxDirector::instance()->GetSceneRoot();
    for (unsigned i = 0; root && i < root->GetArrayCount(); ++i) {
        auto* s = NiDynamicCast<KxSpace>(root->GetAt(i));
        if (s && s != space_) out.push_back(s);
    }
    return out;
}

Game::Game(GameOptions options) : options_(std::move(options)) {
    KxDirector::instance()->Reset();
    if (options_.realClock) kxcrt::UseRealClock();
    else kxcrt::UseFixedClock(static_cast<std::time_t>(options_.clockStart));
    kxcrt::SetSimulatedSeconds(0.0);
    shots_ = options_.shots;
    std::stable_sort(shots_.begin(), shots_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    KxEventManager::ResetCounts();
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
    KxSpace::SetBehaviorFactory(nullptr, nullptr);
    KxModelLibrary::Clear();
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
        if (GetModTime(options_.stateFile.c_str()) != 0 && !KxInfo::Load(GameState, options_.stateFile, error))
            return false;
    }
    // The texts and voice files of the installation's language.
    std::string language = "English";
    KxInfo::Get(ConfigState, "Language", language);
    if (language.empty() || language.find_first_of("/\\.") != std::string::npos) {
        error = config + "ConfigState.txt: Language must be a plain name (not \"" + language + "\")";
        return false;
    }
    Localize::Clear();
    return Localize::Load(options_.dataDir + "/text/" + language + ".txt", error);
}

bool Game::LoadPlugins(std::string& error, std::vector<std::string>* warnings) {
    std::vector<std::string> errors;
    if (!plugins_.LoadDirectory(options_.pluginDir, errors)) {
        error = errors.empty() ? "cannot read " + options_.pluginDir : errors.front();
        return false;
    }
    if (warnings) *warnings = errors;
    return true;
}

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
    space_->Update();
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

bool Game::LoadScript(const std::string& path, std::string& error) {
    kxdata::Document doc;
    if (!doc.Load(path, error)) return false;
    for (const kxdata::Line& l : doc.Lines()) {
        ScriptEntry e;
        e.line = l.number;
        long code = 0;
        const std::string kind = l.size() > 2 ? l.fields[2] : "";
        bool ok = l.key() == "at" && kxdata::ReadFloat(l.fields.size() > 1 ? l.fields[1] : "", e.time) && e.time >= 0.0f;
        if (kind == "event") ok = ok && l.size() == 5 && kxdata::ReadInt(l.fields[4], 0, 1000000, code);
        else if (kind == "click") ok = ok && l.size() == 4;
        else if (kind == "press" || kind == "release") ok = ok && l.size() == 4 && kxdata::ReadInt(l.fields[3], 0, 255, code);
        else if (kind == "move") ok = ok && l.size() == 5 && kxdata::ReadFloat(l.fields[3], e.x) && kxdata::ReadFloat(l.fields[4], e.y);
        else if (kind == "drag") ok = ok && l.size() == 6 && kxdata::ReadFloat(l.fields[4], e.x) && kxdata::ReadFloat(l.fields[5], e.y);
        else if (kind == "down" || kind == "up" || kind == "doubleclick")
            ok = ok && l.size() == 6 && (l.fields[3] == "left" || l.fields[3] == "right") &&
                 kxdata::ReadFloat(l.fields[4], e.x) && kxdata::ReadFloat(l.fields[5], e.y);
        else ok = false;
        if (!ok) {
            error = doc.Error(l, "at SECONDS event INSTANCE CODE, click ELEMENT, drag ELEMENT X Y, press KEY, release KEY, "
                                 "move X Y, or down, up or doubleclick left|right X Y");
            return false;
        }
        if (kind == "down" || kind == "up" || kind == "doubleclick") e.code = l.fields[3] == "left" ? 1 : 4;
        e.kind = kind;
        if (kind == "event" || kind == "click" || kind == "drag") e.target = l.fields[3];
        if (e.code == 0) e.code = static_cast<int>(code);
        script_.push_back(e);
    }
    std::stable_sort(script_.begin(), script_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return true;
}

void Game::runScriptUntil(float time) {
    while (nextScript_ < script_.size() && script_[nextScript_].time <= time + 1e-4f) {
        const ScriptEntry& e = script_[nextScript_++];
        if (e.kind == "click") {
            // Press, click and release are three framework events, each run to completion.
            if (KxUIManager::PointAt(e.target.c_str())) {
                KxMouse::ButtonDown(1);
                KxEventManager::Drain();
                KxUIManager::Click();
                KxEventManager::Drain();
                KxMouse::ButtonUp(1);
            }
        } else if (e.kind == "drag") {
            // Press on the element, move to the point with the press held, release there.
            if (KxUIManager::PointAt(e.target.c_str())) {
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
        } else if (KxActor* a = space_ ? space_->GetActorByInstanceName(e.target.c_str()) : nullptr) {
            KxEventManager::SendEvent(a, new KxEvent(e.code));
        }
        // An input is one framework event: it runs to completion before the next.
        KxEventManager::Drain();
    }
}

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
    if (onTime) onTime(now + options_.frameTime, onTimeContext);
    kxcrt::SetSimulatedSeconds(now + options_.frameTime);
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
    r.text = line.c_str();
    kxtrace::Emit(r);
}

bool Game::Run(std::string& error) {
    for (int i = 0; i < options_.updates; ++i) {
        if (!Step(error)) {
            NoteRunEnd("error", error);
            return false;
        }
        if (ExitRequested()) {
            NoteRunEnd("exit", "the game asked to end after " + std::to_string(updatesDone_) + " updates");
            return true;
        }
    }
    takeShotsUntil(updatesDone_ * static_cast<double>(options_.frameTime));
    NoteRunEnd("time", "after " + std::to_string(updatesDone_) + " updates of " +
                           kxdata::FormatFloat(options_.frameTime) + " s");
    return true;
}

bool Game::ExitRequested() const { return KxDirector::instance()->exitRequested; }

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
    for (const NiPointer<KxSpace> space : spaces) {
        while (space->GetNumActors() > 0) {
            int it = 0;
            KxActor* a = space->GetNextActor(nullptr, it);
            space->DelActor(a);
            KxEventManager::Drain();
        }
        if (NiNode* parent = space->GetParent()) parent->DetachChild(space);
    }
    space_ = nullptr;
    KxActorManager::ReleaseHeld();
    KxActorManager::RemoveAllBehaviors();
    KxEventManager::Drain();
    KxEventManager::Clear();
}

}  // namespace host
