/*
 * Keeps streamed music tracks in slots and plays one of them at a time. initMusic fills the fixed
 * slots, loadMissionMusic swaps the two that depend on the episode, and playMusic loads numbered
 * transitions on demand. Whichever track is current takes its level from one shared gain, which
 * outlasts track changes; ducking lowers that gain and keeps the player's own level aside.
 */
#include "flow/Music.h"

#include "flow/GameFlow.h"
#include "flow/Progress.h"
#include "ni/NiA3dSound.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxSound.h"

namespace gameflow {

namespace {

NiPointer<NiA3dSource> musicSlots[kMusicSlots];
NiPointer<NiA3dSource> currentMusic;
bool musicSupport = true;
int loadedEpisode = 0;
int loadedTransition = 0;
float musicGain = 1.0f;       // what the track plays at
float savedMusicGain = 1.0f;  // the player's level while ducked
bool musicDucked = false;

bool validSlot(int slot) { return slot >= 0 && slot < kMusicSlots; }

// currentMusic holds a reference of its own, so it is dropped too when it names this source;
// otherwise later gain changes would reach an unloaded track.
void unload(NiPointer<NiA3dSource>& source) {
    if (!source) return;
    source->Stop();
    NiA3dSoundSystem::RemoveSource(source);
    source->Unload();
    KxStreamingAudioManager::RemoveSource(source);
    if (currentMusic == source) currentMusic = nullptr;
    source = nullptr;
}

// The gain the track plays at, applied as the player's volume rules say: 0 stops it, a rise
// from 0 plays it again, otherwise only the gain changes.
void applyGain(float gain) {
    // Read before the overwrite, since only a rise from 0 calls for Play. The new gain is stored
    // even with no track, for the next one to start at.
    const float old = musicGain;
    musicGain = gain;
    if (!currentMusic) return;
    if (gain <= 0.0f) {
        currentMusic->Stop();
        return;
    }
    if (old <= 0.0f) currentMusic->Play();
    currentMusic->SetGain(gain);
}

}  // namespace

NiPointer<NiA3dSource> loadMusicSource(const std::string& base, int number, bool twoPart) {
    std::string name = base;
    // Only 1 to 9 add a digit: "Build" with 3 gives Build3Intro.kxs and Build3Loop.kxs, while 0
    // leaves the name bare.
    if (number > 0 && number <= 9) name += static_cast<char>('0' + number);
    std::string folder;
    if (KxInfo::Get(ConfigState, "AudioDir", folder)) folder += "/";
    float buffer = 2.0f;
    KxInfo::Get(ConfigState, "MusicBuffer", buffer);
    NiPointer<NiA3dSource> source =
        twoPart ? KxStreamingAudioManager::AddSource((folder + name + "Intro.kxs").c_str(),
                                                     (folder + name + "Loop.kxs").c_str(), buffer)
                : KxStreamingAudioManager::AddSource((folder + name + "Music.kxs").c_str(), buffer);
    if (source) source->SetName(name.c_str());
    return source;
}

void restartMusicSource(NiA3dSource* source, bool loop) {
    if (!source) return;
    source->looping = loop ? 1 : 0;
    KxStreamingAudioManager::RewindSource(source);
    source->Rewind();
    source->SetGain(musicGain);
    // At gain 0 the track stays rewound but silent; applyGain starts it when the gain rises.
    if (musicGain > 0.0f) source->Play();
}

void initMusic() {
    musicSupport = true;
    KxInfo::Get(ConfigState, "MusicSupport", musicSupport);
    loadedEpisode = 0;
    loadedTransition = 0;
    for (auto& slot : musicSlots) slot = nullptr;
    currentMusic = nullptr;
    if (!musicSupport) return;
    musicSlots[0] = loadMusicSource("Theme", 0, true);
    musicSlots[1] = loadMusicSource("Reward", 0, false);
    musicSlots[2] = loadMusicSource("Murk", 0, true);
}

void loadMissionMusic() {
    int episode = 0, number = 0;
    if (ParseMissionCode(currentSpaceName, episode, number)) {
        // Another mission of the same episode keeps its tracks, so music that is playing runs on
        // unbroken.
        if (episode == loadedEpisode) return;
        loadedEpisode = episode;
    } else {
        loadedEpisode = 0;
    }
    // A space name that is no mission code also gets here, with episode 0, and leaves both slots
    // empty.
    unload(musicSlots[3]);
    unload(musicSlots[4]);
    if (loadedEpisode == 0 || !musicSupport) return;
    musicSlots[3] = loadMusicSource("Build", loadedEpisode, true);
    musicSlots[4] = loadMusicSource("Go", loadedEpisode, true);
}

void playMusic(int slot, int transition) {
    if (!musicSupport || !validSlot(slot)) return;
    // A transition of 0 plays the slot as it stands. A new number replaces the slot's track, even
    // one now playing; the same number again reuses it.
    if (transition != 0 && transition != loadedTransition) {
        loadedTransition = transition;
        unload(musicSlots[slot]);
        musicSlots[slot] = loadMusicSource("Trans", transition, true);
    } else if (currentMusic && currentMusic == musicSlots[slot]) {
        return;
    }
    if (currentMusic) currentMusic->Stop();
    currentMusic = musicSlots[slot];
    // Slot 1, the reward track, plays once; when it ends, rewardPoll sees no music playing and
    // starts the build track.
    restartMusicSource(currentMusic, slot != 1);
}

bool isMusicPlaying() { return Sound_IsPlaying(currentMusic); }

float getMusicGain() { return musicDucked ? savedMusicGain : musicGain; }

// While ducked, the new level is saved and its reduced form played: after setMusicGain(0.5),
// getMusicGain gives 0.5 and unduckMusic returns to 0.5.
void setMusicGain(float gain) {
    if (musicDucked) {
        savedMusicGain = gain;
        applyGain(gain * kDuckFactor);
    } else {
        applyGain(gain);
    }
}

void duckMusic() {
    // A second duck would save the lowered gain as the player's level.
    if (musicDucked) return;
    musicDucked = true;
    // Must come before applyGain, which overwrites musicGain.
    savedMusicGain = musicGain;
    applyGain(musicGain * kDuckFactor);
}

void unduckMusic() {
    if (!musicDucked) return;
    musicDucked = false;
    applyGain(savedMusicGain);
    savedMusicGain = 1.0f;
}

bool isMusicDucked() { return musicDucked; }

void releaseMusic() {
    for (auto& slot : musicSlots) unload(slot);
    currentMusic = nullptr;
}

NiA3dSource* currentMusicSource() { return currentMusic; }
NiA3dSource* musicSlotSource(int slot) { return validSlot(slot) ? musicSlots[slot].get() : nullptr; }
// Unlike getMusicGain, this gives the lowered level while ducked.
float playingMusicGain() { return musicGain; }

}  // namespace gameflow
