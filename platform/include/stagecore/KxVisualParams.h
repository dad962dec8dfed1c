#pragma once
// The display's settings: the screen mode and the renderer. The headless stand-in keeps a
// 640 x 480 x 16 screen and no renderer unless a caller sets one.
#include <vector>

#include "ni/NiRefObject.h"
#include "ni/NiRenderer.h"

// One screen mode the display offers.
struct KxVidMode {
    int width = 0, height = 0, bpp = 0;
};

class KxVisualParams {
public:
    static int sm_width;   // pixels
    static int sm_height;  // pixels
    static int sm_bpp;     // colour depth in bits
    // The engine mode on the screen; -1 when the screen is in none of them.
    static int sm_CurrentVidMode;
    // Null while there is no renderer.
    static NiPointer<NiRenderer> sm_spRenderer;

    // The modes the display offers, in the engine's order (by width, then colour depth).
    static int GetNumVidModes();
    // False, and the outputs untouched, for an index out of range.
    static bool GetVidModeInfo(int index, int& width, int& height, int& bpp);
    // Puts the screen in mode index (size, depth and sm_CurrentVidMode follow; the renderer's
    // brightness and gamma go back to neutral, as with a real mode switch). False, and nothing
    // changed, for an index out of range.
    static bool SetVidMode(int index);

    // --- framework side ---
    // Replaces the offered modes; the screen stays as it is (sm_CurrentVidMode follows).
    static void SetVidModes(const std::vector<KxVidMode>& modes);
    // The stand-in's own modes, a 640 x 480 x 16 screen and no renderer.
    static void Reset();
};
