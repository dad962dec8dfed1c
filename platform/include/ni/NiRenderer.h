#pragma once
// The display's renderer: nothing is drawn; its name tells which hardware it stands for.
// It keeps the screen's colour correction, brightness and gamma per colour channel.
#include <string>
#include <vector>

#include "ni/NiObject.h"

class NiRenderer : public NiObject {
public:
    explicit NiRenderer(const char* name) { SetName(name); }

    // Channels 0 red, 1 green, 2 blue. Brightness starts at 0 and gamma at 1; another channel
    // reads as those and is never written.
    float GetBrightness(int channel) const { return valid(channel) ? brightness_[channel] : 0.0f; }
    void SetBrightness(int channel, float value) {
        if (valid(channel)) brightness_[channel] = value;
    }
    float GetGamma(int channel) const { return valid(channel) ? gamma_[channel] : 1.0f; }
    void SetGamma(int channel, float value) {
        if (valid(channel)) gamma_[channel] = value;
    }
    // Brightness 0 and gamma 1 on every channel again, as a new screen mode leaves them.
    void ResetColourCorrection() {
        for (int c = 0; c < 3; ++c) brightness_[c] = 0.0f, gamma_[c] = 1.0f;
    }

    // Plays a movie file and returns when playback ends. The headless renderer shows nothing:
    // the path is recorded ("renderer movie play <path>") and kept in moviesPlayed; false for
    // a null path.
    bool PlayMovie(const char* path);
    std::vector<std::string> moviesPlayed;

    // The frame's counts (objects, state changes, texture loads, vertex uploads, draw calls)
    // and the texture memory (total and free, bytes). The framework side sets them.
    void GetFrameStats(unsigned stats[5]) const {
        for (int i = 0; i < 5; ++i) stats[i] = frameStats[i];
    }
    void GetMemoryStats(unsigned& total, unsigned& free) const {
        total = memoryTotal;
        free = memoryFree;
    }
    unsigned frameStats[5] = {0, 0, 0, 0, 0};
    unsigned memoryTotal = 0;
    unsigned memoryFree = 0;

private:
    static bool valid(int channel) { return channel >= 0 && channel < 3; }
    float brightness_[3] = {0.0f, 0.0f, 0.0f};
    float gamma_[3] = {1.0f, 1.0f, 1.0f};
};
