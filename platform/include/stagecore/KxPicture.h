#pragma once
// A picture of what the director's camera sees, drawn in software for the screenshots
// (KxDirector::SaveBuffer) and the host's --shot: the screen's size (KxVisualParams), the
// camera's view of the scene root through the director's viewport, the same projection as
// KxDirector::WorldPtToScreenPt.
//
// What it shows: the ground, a plane at height 0 in two-tone squares of kGroundSquare units
// under the director's background colour; the collision volume of every scene node that is
// not culled (nor under a culled node), boxes and spheres, flat-shaded by the facing of each
// face (a face turned straight up gets its full colour, the sides less, by their direction),
// in the colour of the actor the node belongs to (ActorColour; kEnvironment for the level's
// environment, grey for a node of no actor);
// connections' laid courses (belts, ropes, cords) as lines in their actor's colour; and every
// shown interface element (not faded out) as an outlined rectangle with its text, in capitals
// of a 5 by 7 font, inline tags left out. It leaves out textures, meshes without a volume,
// lights and shadows, particle effects, fades and the mouse cursor.
#include <string>
#include <vector>

#include "ni/NiColor.h"

class KxDirector;

struct KxPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;  // 3 bytes a pixel, the top row first
    // Black for a point outside the picture.
    NiColor At(int x, int y) const;
    void Put(int x, int y, const NiColor& c);
};

namespace KxPictures {
// The world units of the ground's squares, and their two colours (the square at the origin
// is kGroundLight; neighbours alternate).
constexpr float kGroundSquare = 100.0f;
constexpr NiColor kGroundLight{0.55f, 0.6f, 0.5f};
constexpr NiColor kGroundDark{0.45f, 0.5f, 0.42f};
// The colour of the level's environment actors (KxEnv: its floors and steps).
constexpr NiColor kEnvironment{0.7f, 0.66f, 0.56f};
// The colour of an actor's volumes: from its instance name, the same on every run.
NiColor ActorColour(const char* instanceName);
// The picture of the director's current camera.
KxPicture Draw(const KxDirector& director);
// A 24-bit uncompressed BMP of the picture; false with a message when it cannot be written.
bool WriteBmp(const KxPicture& picture, const std::string& path, std::string& error);
// A colour as the picture stores it (each channel rounded to 8 bits).
NiColor Quantised(const NiColor& c);
}  // namespace KxPictures
