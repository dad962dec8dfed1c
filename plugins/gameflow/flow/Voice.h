#pragma once
// The voice channel (one spoken line at a time, which ducks the music and tells the
// speaking actor with 76 on and off), the ambient sound of the space and interface sounds.
#include <string>

#include "ni/NiRefObject.h"

class NiA3dSource;

namespace gameflow {

// The line of the cue (its localised file); true when a voice is now current.
bool playVoice(const std::string& cue, const std::string& speaker);
void stopVoice();
bool isVoicePlaying();
// The player's level (Options shows and saves it).
float getVoiceGain();
void setVoiceGain(float gain);
// While a training or a briefing must be heard, a voice plays at 0.5 when the player's
// level is below 0.2; false lets go of the raise. The player's level stays as it was.
void setVoiceAudible(bool on);
// The level a voice plays at now (the player's, or raised).
float playingVoiceGain();
// The looping ambient sound named by the space's option "AmbientSound" ("file;gain").
void startAmbientSound();
void stopAmbientSound();
// An interface sound of the layout, rewound and played; null while the master gain is 0 or
// when the layout has none.
NiPointer<NiA3dSource> playUiSound(const char* name, bool loop = false);
// The teardown's way to end the voice.
void releaseVoice();

// The primitives.
NiPointer<NiA3dSource> loadStreamSource(const std::string& file, float gain, bool useSoundGain, int loop);
void unloadStreamSource(NiPointer<NiA3dSource>& source, bool dereference);

// For tests.
NiA3dSource* currentVoiceSource();
NiA3dSource* ambientSoundSource();
float ambientSoundGain();

}  // namespace gameflow
