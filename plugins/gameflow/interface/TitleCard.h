#pragma once
// The title card over the attract-mode demo: a fixed script of timed fades (the brand logo
// and the title as two pictures, a "press any key" line fading in and out) played on the
// director's clock. The demo loop starts it, updates it every poll and restarts it when it
// ends; there is one card for the whole plug-in, demoTitleCard.
#include "ni/NiColor.h"
#include "ni/NiRefObject.h"
#include "stagecore/KxUI.h"

namespace gameflow {

// A picture of the card: its texture file, its corners in layout units, and the rectangle
// DemoTitleCard::start makes for it (null until then).
struct TitleCardPicture {
    const char* textureFile;
    float x0, y0, x1, y1;
    NiPointer<UIRectangle> rectangle;
};

// A line of the card: its text key, its text style, its corners in layout units, and the
// window DemoTitleCard::start makes for it (null until then).
struct TitleCardText {
    const char* textKey;
    const char* styleName;
    float x0, y0, x1, y1;
    NiPointer<UITextWin> window;
};

enum TitleCardKind {
    kCardColour = 0,        // the background colour blends to colour
    kCardRectangleIn = 1,   // picture fades in
    kCardRectangleOut = 2,  // picture fades out, then hides
    kCardTextIn = 3,        // text fades in
    kCardTextOut = 4,       // text fades out, then hides
    kCardEnd = 5,           // the script ends at its beginAt
};

// One timed entry; its kind says which of colour, picture and text it works on.
struct TitleCardEntry {
    float beginAt;   // script time
    float duration;  // script time; 0 means open-ended
    int kind;
    const NiColor* colour = nullptr;
    TitleCardPicture* picture = nullptr;
    TitleCardText* text = nullptr;
    bool active = false;  // it ran on the last update
};

class DemoTitleCard {
public:
    // script ends with its kCardEnd entry; speed is script time units per second.
    DemoTitleCard(TitleCardEntry* script, float speed) : script(script), speed(speed) {}

    // Restarts the script from its beginning on the next update, and makes the rectangles and
    // windows that do not exist yet (hidden until their entries run).
    void start();
    // Plays the script at the director's time: true while it runs, false from its end on.
    bool update();
    // With removeWindows, lets go of every rectangle and window of the script (the next start
    // makes them again); without, nothing.
    void stop(bool removeWindows);

    TitleCardEntry* script;
    float speed;
    float startTime = -1.0f;  // director time of the script start; -1 before the first update
    NiColor currentColour;    // background colour at the start of a colour entry
    NiColor targetColour;     // colour of the running colour entry
};

extern DemoTitleCard demoTitleCard;

}  // namespace gameflow
