#include "host/Game.h"

#include <algorithm>

#include "data/DataFile.h"
#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxModel.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUpdate.h"
#include "statecore/Statecore.h"

namespace host {

namespace {
KxBehavior* createFromPlugins(const char* name, void* context) {
    return static_cast<PluginSet*>(context)->CreateBehavior(name);
}
}  // namespace

Game::Game(GameOptions options) : options_(std::move(options)) {
    KxDirector::instance()->Reset();
    KxEventManager::ResetCounts();
    KxModelLibrary::SetDirectory(options_.dataDir + "/models");
    KxSpace::SetLevelDirectory(options_.dataDir + "/levels");
    KxSpace::SetBehaviorFactory(createFromPlugins, &plugins_);
}

Game::~Game() {
    Shutdown();
    KxSpace::SetBehaviorFactory(nullptr, nullptr);
    KxModelLibrary::Clear();
    plugins_.UnloadAll();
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
    return true;
}

bool Game::LoadScript(const std::string& path, std::string& error) {
    kxdata::Document doc;
    if (!doc.Load(path, error)) return false;
    for (const kxdata::Line& l : doc.Lines()) {
        ScriptEntry e;
        e.line = l.number;
        long code;
        if (l.key() != "at" || l.size() != 5 || !kxdata::ReadFloat(l.fields[1], e.time) || e.time < 0.0f ||
            l.fields[2] != "event" || !kxdata::ReadInt(l.fields[4], 0, 1000000, code)) {
            error = doc.Error(l, "at SECONDS event INSTANCE CODE");
            return false;
        }
        e.kind = l.fields[2];
        e.target = l.fields[3];
        e.code = static_cast<int>(code);
        script_.push_back(e);
    }
    std::stable_sort(script_.begin(), script_.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return true;
}

void Game::runScriptUntil(float time) {
    while (nextScript_ < script_.size() && script_[nextScript_].time <= time + 1e-6f) {
        const ScriptEntry& e = script_[nextScript_++];
        if (e.target == "*") {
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
    const float next = space_->elapsedTime + options_.frameTime;
    if (onTime) onTime(space_->elapsedTime, onTimeContext);
    runScriptUntil(space_->elapsedTime);
    if (onTime) onTime(next, onTimeContext);
    if (!KxUpdateSpace(space_, options_.frameTime)) {
        error = KxEventManager::OverflowMessage();
        return false;
    }
    ++updatesDone_;
    return true;
}

bool Game::Run(std::string& error) {
    for (int i = 0; i < options_.updates; ++i)
        if (!Step(error)) return false;
    return true;
}

void Game::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (space_) {
        // Every actor leaves; each removal is announced (24) before the next.
        while (space_->GetNumActors() > 0) {
            int it = 0;
            KxActor* a = space_->GetNextActor(nullptr, it);
            space_->DelActor(a);
            KxEventManager::Drain();
        }
        if (NiNode* parent = space_->GetParent()) parent->DetachChild(space_);
        space_ = nullptr;
    }
    KxActorManager::ReleaseHeld();
    KxActorManager::RemoveAllBehaviors();
    KxEventManager::Drain();
    KxEventManager::Clear();
}

}  // namespace host
