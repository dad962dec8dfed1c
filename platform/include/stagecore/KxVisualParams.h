#pragma once
// The display's settings: the screen mode and the renderer. The headless stand-in keeps a
// 640 x 480 screen and no renderer unless a caller sets one.
#include "ni/NiRefObject.h"
#include "ni/NiRenderer.h"

class KxVisualParams {
public:
    static int sm_width;   // pixels
    static int sm_height;  // pixels
    static int sm_bpp;     // colour depth in bits
    // Null while there is no renderer.
    static NiPointer<NiRenderer> sm_spRenderer;
};
