#pragma once
// The play space's render switches (wireframe, dither, specular lighting), the editor's
// screenshot of the frame and the intro movie.
#include <string>

#include "ni/NiProperty.h"
#include "ni/NiRefObject.h"

namespace gameflow {

// Made by createRenderModes; null before and after. The wireframe and dither properties sit
// on currentSpace, so they act on the whole play space; the specular one is attached only
// by the editor's switch.
extern NiPointer<NiWireframeProperty> wireframeProperty;
extern NiPointer<NiDitherProperty> ditherProperty;
extern NiPointer<NiSpecularProperty> specularProperty;

// The movie's file name and the settings naming its other folders.
inline constexpr const char* kIntroMovieFile = "zpqintro.avi";

// Makes the three properties (any held before are let go) and attaches wireframe (off) and
// dither (on) to currentSpace; with no currentSpace they are made but attached nowhere.
void createRenderModes();
// Lets go of the three; one still attached lives on with the space.
void releaseRenderModes();
// The path the intro movie is played from: the file here when it exists, else the
// installation medium's folder, else the texture folder, else the bare name.
std::string introMoviePath();
// Plays the intro movie on the display's renderer; returns when the renderer's playback
// returns. Nothing without a renderer.
void playIntroMovie();
// The editor's screenshot: the director saves the next frame under the name (image type 1).
void saveScreenshot(const std::string& name);

}  // namespace gameflow
