#pragma once
// The engine's sound library: sound sources placed in the scene and the sound system that
// plays them. Nothing is heard: every source made, loaded, played, stopped and every gain is
// recorded in the trace ("sound" records).
//
// A source's file is a real file (relative names are taken from the sound directory): a
// missing file does not load and does not stream. A sound file is a data file whose line
//   length SECONDS
// tells how long one pass plays (1 second without it). A playing source that does not loop
// stops by itself once its length has played on the director's clock.
#include <string>

#include "ni/NiAVObject.h"

class NiA3dSource : public NiAVObject {
    NI_DECLARE_RTTI;
    // ambient 1: a source heard everywhere, 0: placed in the scene.
    explicit NiA3dSource(int ambient = 0);
    ~NiA3dSource() override;

    // The file to play; stream true reads it while playing.
    void SetFilename(const char* file, bool stream = true);
    const char* GetFilename() const { return file_.c_str(); }
    // True when the file exists and was read; a missing or unreadable file leaves the source
    // unloaded (reported as a "sound" record, not an error).
    bool Load();
    bool GetLoaded() const { return loaded_; }
    // Stops it and forgets that it was loaded.
    void Unload();
    // Starts from the current position; a source whose file is missing stays silent.
    void Play();
    // Stops playing; a stopped source stays stopped.
    void Stop();
    // Back to the start (a playing source plays on from there).
    void Rewind();
    // True from Play until Stop, or until one pass has played when it does not loop.
    bool IsPlaying() const;
    // Its own gain (heard times the master gain); recorded.
    void SetGain(float gain);
    float GetGain() const { return gain_; }
    // Distance settings of a placed source: recorded, not applied.
    void SetMinMaxDistance(float minDistance, float maxDistance, bool muteBeyond = true);
    void SetDistanceModelScale(float scale);
    // The length of one pass, from the file; 0 before it was read.
    float GetLength() const { return length_; }
    int IsAmbient() const { return ambient_; }

    // 1: the source plays its file over and over; 0: once. Set directly by callers.
    int looping = 0;

    // --- framework side ---
    // Marks the source as one the streaming manager reads from its files; such a source
    // plays without Load when its files exist.
    void SetStreamed(bool exists, float length);

private:
    void note(const char* op, const std::string& value) const;
    std::string file_;
    int ambient_;
    bool loaded_ = false;
    bool exists_ = false;
    bool playing_ = false;
    float gain_ = 1.0f;
    float length_ = 0.0f;
    float startedAt_ = 0.0f;
};

class NiA3dSoundSystem {
public:
    // The scale of the 3D sound, kept and recorded (1 until set).
    static void SetUnitsPerMeter(float units);
    static float GetUnitsPerMeter();
    static void SetDistanceModelScale(float scale);
    static float GetDistanceModelScale();
    // Stops the source and forgets it; null is ignored.
    static void RemoveSource(NiA3dSource* source);

    // --- framework side ---
    // Where relative sound file names are read from (the data directory).
    static void SetDirectory(const std::string& dir);
    static const std::string& Directory();
    // The path a file name stands for; empty for an empty name.
    static std::string PathOf(const std::string& file);
    // Whether the file exists, and its length (see the top of this file).
    static bool ReadSoundFile(const std::string& file, float& length);
};
