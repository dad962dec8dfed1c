#pragma once
// A glow on an actor (the editor's highlight): its material's emissive colour. Recorded, not
// drawn.
#include "ni/NiColor.h"

class KxActor;

class KxGlowEffect {
public:
    // Gives actor the glow colour, adding a material when it has none. False for null.
    bool Apply(KxActor* actor);
    // Applications in the process so far.
    static long AppliedCount();

    NiColor color{1.0f, 0.85f, 0.3f};
};
