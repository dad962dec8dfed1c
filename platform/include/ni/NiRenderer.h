#pragma once
// The display's renderer: nothing is drawn; its name tells which hardware it stands for.
#include "ni/NiObject.h"

class NiRenderer : public NiObject {
public:
    explicit NiRenderer(const char* name) { SetName(name); }
};
