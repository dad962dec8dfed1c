/*
 * Plays a timed script of fades on the director's clock and makes the on-screen elements the
 * script needs. start() builds the missing rectangles and windows and rewinds, update() turns
 * clock time into script time and applies the entries due, and stop() drops the elements. The
 * script table holds both the timing and the elements, so entries that share a picture or text
 * share one element. The loops walk the script up to its kCardEnd entry, which must therefore
 * close the table.
 */
#include "interface/TitleCard.h"

#include <new>
#include <string>

#include "stagecore/KxDirector.h"
#include "stagecore/KxInfo.h"
#include "stagecore/KxVisualParams.h"
#include "stagecore/Localize.h"

namespace gameflow {

namespace {

// The title script. At speed 2 the pictures appear at once, the line fades in from 0.5 to
// 1.5 s, out from 6.5 to 7.5 s, and the script ends at 8 s.
TitleCardPicture brandLogo{"Vanto Logo.tga", 0.222f, 0.222f, 0.3764f, 0.3764f, nullptr};
TitleCardPicture productTitle{"Korvaxa.tga", 0.3849f, 0.222f, 0.778f, 0.3764f, nullptr};
TitleCardText pressAnyKey{"Title Press Any Key", "TitleStyle", 0.1f, 0.025f, 0.9f, 0.075f, nullptr};

// An entry of duration 0 stays in force from its beginAt on, so both pictures are set to full
// alpha on each update. The text fade in spans script time 1 to 3 and the fade out 13 to 15, both
// before the end at 16.
TitleCardEntry titleScript[] = {
    {.beginAt = 0.0f, .duration = 0.0f, .kind = kCardRectangleIn, .picture = &brandLogo},
    {.beginAt = 0.0f, .duration = 0.0f, .kind = kCardRectangleIn, .picture = &productTitle},
    {.beginAt = 1.0f, .duration = 2.0f, .kind = kCardTextIn, .text = &pressAnyKey},
    {.beginAt = 13.0f, .duration = 2.0f, .kind = kCardTextOut, .text = &pressAnyKey},
    {.beginAt = 16.0f, .duration = 0.0f, .kind = kCardEnd},
};
constexpr float kTitleSpeed = 2.0f;

// The screen's width over its height; 1 for a screen without a height.
float aspect() {
    return KxVisualParams::sm_height > 0 ? static_cast<float>(KxVisualParams::sm_width) / KxVisualParams::sm_height : 1.0f;
}

NiColor blend(const NiColor& from, const NiColor& to, float f) {
    return NiColor(from.r * (1.0f - f) + to.r * f, from.g * (1.0f - f) + to.g * f, from.b * (1.0f - f) + to.b * f);
}

// Null for a colour entry, and for an element that start() has not made or could not allocate; the
// callers test for it.
UIElement* elementOf(const TitleCardEntry& e) {
    if (e.picture) return e.picture->rectangle.get();
    if (e.text) return e.text->window.get();
    return nullptr;
}

}  // namespace

DemoTitleCard demoTitleCard(titleScript, kTitleSpeed);

// Vertical layout units are turned into screen units so that a square design area stays
// centred on a screen of any shape.
void DemoTitleCard::start() {
    // A negative start makes the next update() take its own clock reading as time zero, so a delay
    // between the two calls skips nothing of the script.
    startTime = -1.0f;
    currentColour = targetColour = KxDirector::instance()->backgroundColor;
    const float a = aspect();
    for (TitleCardEntry* e = script; e && e->kind != kCardEnd; ++e) {
        // An entry left active by the previous run would otherwise go through its closing step on
        // the first update, long before its time.
        e->active = false;
        if (TitleCardPicture* p = e->picture; p && !p->rectangle) {
            std::string path = p->textureFile;
            std::string folder;
            if (KxInfo::Get(ConfigState, "TextureDir", folder)) path = folder + "/" + p->textureFile;
            // At aspect 1.6 the shift is 0.3: a layout y of 0.5 becomes 0.8 - 0.3 = 0.5 and stays
            // in the middle, while 0 and 1 move to -0.3 and 1.3.
            const float shift = (a - 1.0f) * 0.5f;
            p->rectangle = new (std::nothrow) UIRectangle(nullptr, p->x0, a * p->y0 - shift, p->x1, a * p->y1 - shift,
                                                          path.c_str(), NiColorA(1.0f, 1.0f, 1.0f, 0.0f), false);
        }
        if (TitleCardText* t = e->text; t && !t->window) {
            // The window takes a width and a height where the rectangle takes two corners. The
            // text's y is scaled without the shift, so it keeps its place relative to y = 0.
            t->window = new (std::nothrow) UITextWin(nullptr, t->x0, a * t->y0, t->x1 - t->x0, a * (t->y1 - t->y0));
            if (t->window) {
                const std::string text = std::string(KxUIManager::GetTextStyle(t->styleName)) + Localize::GetText(t->textKey);
                t->window->SetText(text.c_str());
            }
        }
    }
}

bool DemoTitleCard::update() {
    const float now = KxDirector::instance()->clock;
    if (startTime < 0.0f) startTime = now;
    const float elapsed = (now - startTime) * speed;
    KxDirector* director = KxDirector::instance();
    TitleCardEntry* e = script;
    for (; e && e->kind != kCardEnd; ++e) {
        const float t = elapsed - e->beginAt;
        UIElement* element = elementOf(*e);
        if (t >= 0.0f && (t < e->duration || e->duration == 0.0f)) {
            e->active = true;
            // Duration 0 is answered before the division. With speed 2, one second after the start
            // is script time 2, so the text entry that began at 1 has f = 1 / 2.
            const float f = e->duration == 0.0f ? 1.0f : t / e->duration;
            switch (e->kind) {
            case kCardColour:
                if (e->colour) targetColour = *e->colour;
                director->setBackgroundColor(blend(currentColour, targetColour, f));
                break;
            case kCardRectangleIn:
            case kCardTextIn:
                if (element) {
                    element->Show();
                    element->SetAlpha(f);
                }
                break;
            case kCardRectangleOut:
            case kCardTextOut:
                if (element) element->SetAlpha(1.0f - f);
                break;
            default:
                break;
            }
        } else if (e->active) {
            // The closing step runs once, on the first update outside the entry's span. Updates
            // rarely land exactly on the end of a fade, so the final value is set here instead of
            // leaving the last fraction standing.
            e->active = false;
            switch (e->kind) {
            case kCardColour:
                // The colour reached becomes the starting point of the next colour entry's blend.
                currentColour = targetColour;
                director->setBackgroundColor(currentColour);
                break;
            case kCardRectangleIn:
            case kCardTextIn:
                if (element) element->SetAlpha(1.0f);
                break;
            case kCardRectangleOut:
            case kCardTextOut:
                if (element) element->Hide();
                break;
            default:
                break;
            }
        }
    }
    return e && elapsed < e->beginAt;
}

void DemoTitleCard::stop(bool removeWindows) {
    if (!removeWindows) return;
    // Taken off the screen first: whoever else might hold one must not keep it shown.
    for (TitleCardEntry* e = script; e && e->kind != kCardEnd; ++e) {
        // A text used by two entries is hidden and released at the first; at the second
        // elementOf() finds null.
        if (UIElement* element = elementOf(*e)) element->Hide();
        if (e->picture) e->picture->rectangle = nullptr;
        if (e->text) e->text->window = nullptr;
    }
}

}  // namespace gameflow
