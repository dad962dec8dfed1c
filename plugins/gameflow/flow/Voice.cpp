#include "flow/Voice.h"

#include <cstdlib>

#include "flow/GameFlow.h"
#include "flow/Music.h"
#include "ni/NiA3dSound.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxSpace.h"
#include "stagecore/KxUI.h"
#include "stagecore/Localize.h"

namespace gameflow {

namespace {

// Below this level a voice that must be heard plays at the raised level.
constexpr float kAudibleVoiceGain = 0.2f;
constexpr float kRaisedVoiceGain = 0.5f;

NiPointer<NiA3dSource> currentVoice;
std::string voiceSpeakerName;
// The player's level, the one Options shows and saves; a raise never writes it.
float voiceGain = 1.0f;
bool voiceRaised = false;
NiPointer<NiA3dSource> ambientSource;
float ambientGain = 1.0f;

// 76 with the flag to the speaker, when the space has an actor of that type; never a
// broadcast.
void tellSpeaker(const std::string& speaker, bool on) {
    if (speaker.empty() || !currentSpace) return;
    KxActor* actor = currentSpace->GetActor(speaker.c_str(), "");
    if (!actor) return;
    if (KxEvent* e = new (std::nothrow) KxLogicalEvent(nullptr, on, 76)) KxEventManager::SendEvent(actor, e);
}

// A file name from level data: a plain name only, never a path out of the audio folder.
bool plainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find(':') == std::string::npos;
}

}  // namespace

NiPointer<NiA3dSource> loadStreamSource(const std::string& file, float gain, bool useSoundGain, int loop) {
    NiPointer<NiA3dSource> source = KxStreamingAudioManager::AddSource((file + ".kxs").c_str(), 2.0f);
    if (!source) return nullptr;
    source->Load();
    if (!source->GetLoaded()) {
        NiA3dSoundSystem::RemoveSource(source);
        KxStreamingAudioManager::RemoveSource(source);
        return nullptr;
    }
    if (useSoundGain) Sound_SetGain(source, gain);
    else source->SetGain(gain);
    source->looping = loop;
    source->Rewind();
    source->Play();
    source->SetName(file.c_str());
    return source;
}

void unloadStreamSource(NiPointer<NiA3dSource>& source, bool dereference) {
    if (!source) return;
    source->Stop();
    NiA3dSoundSystem::RemoveSource(source);
    source->Unload();
    KxStreamingAudioManager::RemoveSource(source);
    if (dereference) Sound_Deref(source);
    source = nullptr;
}

bool playVoice(const std::string& cue, const std::string& speaker) {
    stopVoice();
    if (const float gain = playingVoiceGain(); gain > 0.0f) {
        const std::string file = Localize::FileName(cue.c_str());
        if (!file.empty()) currentVoice = loadStreamSource(file, gain, false, 0);
    }
    if (!currentVoice) return false;
    duckMusic();
    voiceSpeakerName = speaker;
    tellSpeaker(voiceSpeakerName, true);
    return true;
}

void stopVoice() {
    if (!currentVoice) return;
    unloadStreamSource(currentVoice, false);
    unduckMusic();
    if (!voiceSpeakerName.empty()) {
        tellSpeaker(voiceSpeakerName, false);
        voiceSpeakerName.clear();
    }
}

bool isVoicePlaying() { return Sound_IsPlaying(currentVoice); }

float getVoiceGain() { return voiceGain; }

float playingVoiceGain() { return voiceRaised && voiceGain < kAudibleVoiceGain ? kRaisedVoiceGain : voiceGain; }

namespace {

void applyVoiceGain() {
    if (!currentVoice) return;
    const float gain = playingVoiceGain();
    if (gain <= 0.0f) stopVoice();
    else currentVoice->SetGain(gain);
}

}  // namespace

void setVoiceGain(float gain) {
    voiceGain = gain;
    applyVoiceGain();
}

// Every briefing page asks again; the raise is one until it is let go, and the player's
// level underneath is never touched, so Options saves that one.
void setVoiceAudible(bool on) {
    voiceRaised = on;
    applyVoiceGain();
}

void startAmbientSound() {
    unloadStreamSource(ambientSource, true);
    if (Sound_GetMasterGain() <= 0.0f || !currentSpace) return;
    std::string value;
    if (!currentSpace->GetOptionValue("AmbientSound", value)) return;
    ambientGain = 1.0f;
    std::string file = value;
    const std::size_t semi = value.find(';');
    if (semi != std::string::npos && semi > 0) {
        file = value.substr(0, semi);
        const std::string gainText = value.substr(semi + 1);
        const double g = std::strtod(gainText.c_str(), nullptr);
        ambientGain = (g >= 0.0 && g <= 1.0) ? static_cast<float>(g) : 1.0f;
    }
    if (!plainName(file)) return;
    std::string folder;
    if (KxInfo::Get(ConfigState, "AudioDir", folder)) file = folder + "/" + file;
    ambientSource = loadStreamSource(file, ambientGain, true, 1);
}

void stopAmbientSound() { unloadStreamSource(ambientSource, true); }

NiPointer<NiA3dSource> playUiSound(const char* name, bool loop) {
    if (Sound_GetMasterGain() <= 0.0f) return nullptr;
    NiA3dSource* sound = KxUIManager::GetSound(name);
    if (!sound) return nullptr;
    sound->looping = loop ? 1 : 0;
    sound->Rewind();
    sound->Play();
    return sound;
}

void releaseVoice() { stopVoice(); }

NiA3dSource* currentVoiceSource() { return currentVoice; }
NiA3dSource* ambientSoundSource() { return ambientSource; }
float ambientSoundGain() { return ambientGain; }

}  // namespace gameflow
