#pragma once
// Stagecore's sound: the master gain, sources attached to actors, and the streaming audio
// manager that makes sources from files for music and voice. Recorded, not played
// (ni/NiA3dSound.h says how sources behave).
#include <string>
#include <vector>

#include "ni/NiA3dSound.h"
#include "ni/NiRefObject.h"

class KxActor;

// The gain every source is heard at is its own gain times the master gain (1 at start).
void Sound_SetMasterGain(float gain);
float Sound_GetMasterGain();
// Sets the source's own gain (null is ignored).
void Sound_SetGain(NiA3dSource* source, float gain);
// False for null and for a source that is not playing.
bool Sound_IsPlaying(NiA3dSource* source);
// Hangs the source under the actor, which then holds it; both null-safe.
void Sound_Attach(KxActor* actor, NiA3dSource* source);
// Stops and lets go of every source attached to the actor.
void Sound_DetachAll(KxActor* actor);
// The framework lets go of whatever it holds of the source (attachments, the sound system).
void Sound_Deref(NiA3dSource* source);

class KxStreamingAudioManager {
public:
    // A streamed source of one file, or of an intro played once followed by a loop part;
    // buffer is the seconds read ahead. Null when a file is missing. The manager holds the
    // source until RemoveSource; the caller takes its own reference.
    static NiA3dSource* AddSource(const char* file, float buffer);
    static NiA3dSource* AddSource(const char* introFile, const char* loopFile, float buffer);
    // Back to the start of the intro.
    static void RewindSource(NiA3dSource* source);
    // Lets go of the source; one it does not hold is ignored.
    static void RemoveSource(NiA3dSource* source);

    // --- framework side ---
    static int GetNumSources();
    // The files a source streams (intro and loop, or the one file); empty for another source.
    static std::vector<std::string> FilesOf(const NiA3dSource* source);
    // Lets go of every source and resets the master gain and the sound system's settings.
    static void Reset();
};
