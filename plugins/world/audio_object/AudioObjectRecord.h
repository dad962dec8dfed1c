#pragma once
// The audio object's record, one per audio object actor. Tests read it through this header.
#include <string>

#include "frame/Frame.h"
#include "ni/NiA3dSound.h"
#include "ni/NiRefObject.h"

namespace audio_object {

struct AudioObjectRecord {
    NiPointer<NiA3dSource> source;  // once made; also held by the actor while attached
    float volume = 1.0f;            // gain, 0 to 1
    bool ambient = false;           // heard everywhere instead of from the actor's spot
    float falloff = 1.0f;           // distance model scale
    int pollCount = 0;              // polls since MainState was entered
    bool loop = true;
    float maxDist = 125000.0f;  // farthest audible distance
    bool maxMute = false;       // silent beyond maxDist
    float minDist = 25.0f;
    std::string audio;  // the sound file's stem in the audio folder
};

}  // namespace audio_object
