#pragma once
// Music: one track at a time from six slots (0 theme, 1 reward, 2 villain theme, 3 build and
// 4 go track of the episode, 5 transition track), streamed from the audio folder. Most
// tracks are an intro played once and a loop part ("ThemeIntro.kxs", "ThemeLoop.kxs");
// the reward tune is one part ("RewardMusic.kxs") and plays once.
//
// The player's music level and the ducking under a voice are kept apart: getMusicGain and
// setMusicGain are the player's level, and while a voice ducks the music the track plays at
// a quarter of it.
#include <string>

#include "ni/NiRefObject.h"

class NiA3dSource;

namespace gameflow {

inline constexpr int kMusicSlots = 6;
inline constexpr float kDuckFactor = 0.25f;

void initMusic();
// Slots 3 and 4 follow the episode of the space just loaded (currentSpaceName).
void loadMissionMusic();
// Switches to a slot; a transition number above 0 loads that transition track into it.
void playMusic(int slot, int transition = 0);
bool isMusicPlaying();
// The player's level.
float getMusicGain();
void setMusicGain(float gain);
void releaseMusic();

// The primitives: a track's source (neither loaded nor started), and its restart.
NiPointer<NiA3dSource> loadMusicSource(const std::string& base, int number, bool twoPart);
void restartMusicSource(NiA3dSource* source, bool loop);

// The ducking under a voice (the voice channel calls them).
void duckMusic();
void unduckMusic();
bool isMusicDucked();

// For the voice channel and tests: the source now playing and a slot's source.
NiA3dSource* currentMusicSource();
NiA3dSource* musicSlotSource(int slot);
// The gain the track plays at now (the player's level, ducked or not).
float playingMusicGain();

}  // namespace gameflow
