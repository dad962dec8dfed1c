#pragma once
// Stagecore's interface: a layout read from one file (groups of buttons with named states,
// text styles, cursors and interface sounds, all looked up by name), and free-standing text
// windows, rectangles, lines and strings. Nothing is drawn: every element made, shown,
// hidden, moved, faded or given a text or a state is recorded in the trace ("ui" records).
//
// The layout file is a data file (data/DataFile.h) in the UI directory:
//
//   style  NAME MARKUP                    a text style: the inline tags put before a text
//   cursor NAME IMAGE
//   sound  NAME FILE                      an interface sound: a streamed file (KxSound.h)
//   group  NAME [X Y]                     a group and its screen position
//   button NAME X Y W H [OPTION ...]      a button; X Y inside its group, else on the screen
//          options: group=G  text=T  image=I  hidden  disabled  unclickable
//   state  NAME [text=T] [image=I]        a named state of the button above; the first
//                                         state is the button's current one
//   member GROUP BUTTON X Y               a button defined above joins another group too
//
// A button without state lines has one state with the empty name. A line that is not one of
// these, or that lacks what its key needs, is reported as "file:line: what was expected"
// and skipped; the rest of the file still loads.
//
// Screen positions are fractions of the screen: x from 0 (left) to 1 (right), y from 0
// (bottom) to 1 (top). Everything here runs on the thread that drives the behaviours.
#include <string>
#include <vector>

#include "ni/NiObject.h"
#include "ni/NiRefObject.h"

class KxActor;
class NiA3dSource;
class NiCamera;

// A colour with opacity, 0 to 1 per channel.
struct NiColorA {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    constexpr NiColorA() = default;
    constexpr NiColorA(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    static const NiColorA WHITE;
    static const NiColorA BLACK;
};

// Every visible part of the interface: a rectangle of the screen that can be shown, hidden,
// moved and faded. Elements are counted engine objects; the manager or their maker holds them.
class UIElement : public NiObject {
public:
    UIElement(const char* kind, float x, float y, float w, float h);
    ~UIElement() override;

    void Show();
    void Hide();
    bool IsShown() const { return shown_; }
    void Move(float x, float y);
    // Position and size together.
    void Reshape(float x, float y, float w, float h);
    void SetAlpha(float alpha);
    float GetAlpha() const { return alpha_; }
    float GetX() const { return x_; }
    float GetY() const { return y_; }
    float GetWidth() const { return w_; }
    float GetHeight() const { return h_; }
    // True when the point lies inside (edges included).
    bool Contains(float x, float y) const;
    // "text", "rectangle", "line", "string", "button".
    const char* GetKind() const { return kind_; }

protected:
    // A "ui" trace record about this element: operation and value.
    void Note(const char* op, const std::string& value) const;

private:
    const char* kind_;
    float x_, y_, w_, h_;
    float alpha_ = 1.0f;
    bool shown_ = false;
};

// A window of text with inline tags ("[push]", "[pop]", "[color 1 1 0]", ...).
class UITextWin : public UIElement {
public:
    // Screen size of one character and one line, for TextExtent.
    static constexpr float kCharWidth = 0.0125f;
    static constexpr float kLineHeight = 0.03f;

    UITextWin(NiCamera* camera, float x, float y, float w, float h);

    void SetText(const char* text);
    // Never null.
    const char* GetText() const { return text_.c_str(); }
    // The text's size on screen: the widest line's characters times kCharWidth and the
    // number of lines times kLineHeight, tags not counted; the same text always measures
    // the same. Null measures as empty.
    static void TextExtent(const char* text, float& width, float& height);
    // Fades from one opacity to another over the given seconds (recorded; the end value is
    // taken at once).
    void AlphaWipe(float from, float to, float seconds);
    // A timed wipe on the director's clock: from startTime the window's opacity goes from
    // alphaFrom to alphaTo over seconds while its edge moves from edgeFrom to edgeTo (a
    // fraction of its width; recorded only). Update(now) plays it.
    void AlphaWipe(float startTime, float edgeFrom, float edgeTo, float seconds, float alphaFrom, float alphaTo);
    // Redraws the text (recorded).
    void Update();
    // Redraws at time now: true while a timed wipe runs, false once it has ended (its end
    // opacity set) or when none was started.
    bool Update(float now);

    // The look the framework draws the text in, kept and recorded: the font, the character
    // size (the height of one line; kLineHeight unless set), the width factor of the
    // characters (1 unless set), the line spacing, the justification (0 left, 1 centred) and
    // the two characters that open and close an inline tag ("[" and "]").
    void SetFont(const char* name, float size, float widthFactor);
    void SetSpacing(float lineSpacing);
    void SetJustification(int justification);
    void SetTagBrackets(char open, char close);
    const char* GetFont() const { return font_.c_str(); }
    float GetSize() const { return size_; }
    float GetWidthFactor() const { return widthFactor_; }
    float GetSpacing() const { return spacing_; }
    int GetJustification() const { return justification_; }
    // The text's size as this window draws it: TextExtent scaled by size / kLineHeight, the
    // width by the width factor too.
    void MeasureText(const char* text, float& width, float& height) const;

private:
    std::string text_;
    std::string font_;
    float size_ = kLineHeight, widthFactor_ = 1.0f, spacing_ = 0.0f;
    int justification_ = 0;
    char tagOpen_ = '[', tagClose_ = ']';
    struct Wipe {
        float start = 0.0f, seconds = 0.0f, from = 0.0f, to = 0.0f;
        bool running = false;
    } wipe_;
};

// A filled, optionally textured rectangle between two corners.
class UIRectangle : public UIElement {
public:
    UIRectangle(NiCamera* camera, float x0, float y0, float x1, float y1, const char* texture,
                const NiColorA& colour, bool topmost);
    const char* GetTexture() const { return texture_.c_str(); }
    const NiColorA& GetColour() const { return colour_; }
    // The texture point shown at the first corner (u0, v0) and at the second (u1, v1), in
    // fractions of the texture; (0, 0) and (1, 1) unless set. Recorded.
    void SetTextureCoords(float u0, float v0, float u1, float v1);
    void GetTextureCoords(float& u0, float& v0, float& u1, float& v1) const;

private:
    std::string texture_;
    NiColorA colour_;
    float uv_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

// A straight line between two points.
class UILine : public UIElement {
public:
    UILine(NiCamera* camera, float x0, float y0, float x1, float y1, float width, const char* texture,
           const NiColorA& colour);
};

// One line of text at a point.
class UIString : public UIElement {
public:
    UIString(NiCamera* camera, float x, float y, const char* text, float size);
    void SetText(const char* text);
    const char* GetText() const { return text_.c_str(); }

private:
    std::string text_;
};

// One named look of a button: its text and image.
struct KxUIButtonState {
    std::string name;
    std::string text;
    std::string image;
};

// A clickable element with named states; a click sends event 54 with the button's name and
// the name of its current state to the interface's event receiver.
class KxUIButton : public UIElement {
public:
    KxUIButton(const char* name, float x, float y, float w, float h);
    ~KxUIButton() override;

    // Enabled buttons are shown and take clicks (when clickable); disabled ones take none.
    void Enable();
    void Disable();
    bool IsEnabled() const { return enabled_; }
    void SetClickable(bool clickable);
    bool IsClickable() const { return clickable_; }
    // False, and the current state kept, when the button has no state of that name.
    bool SetState(const char* name);
    // The current state's name; never null.
    const char* GetStateName() const;
    int GetNumStates() const { return static_cast<int>(states_.size()); }
    // Adds a state (a state of the same name is replaced); the first added becomes current.
    void AddState(const KxUIButtonState& state);
    // The text of the current state, shown on the next ApplyState.
    void SetText(const char* text);
    const char* GetText() const;
    // Shows the current state's text and image.
    void ApplyState();
    void SetImage(const char* image);
    // Set on buttons that start a drag: the framework sends 55 with the button's name when
    // the pointer leaves such a button with the left button held (the stand-in only keeps
    // the flag; tests send 55 themselves).
    unsigned char dragFlag = 0;
    // The view (0 or 1) the button draws; the flag redraws it at once.
    void SetView(int view, bool redraw = false);
    int GetView() const { return view_; }
    // The view state the framework reports: kViewUnderPointer while the button is the
    // enabled, shown button under the pointer, else its view.
    static constexpr int kViewUnderPointer = 4;
    int GetViewState() const;
    // The framework's own fade of the button (start and end opacity); both 0 while none
    // runs. Callers that fade buttons themselves leave a button alone while it is not.
    float frameworkFade[2] = {0.0f, 0.0f};
    // The click feedback after a keyboard selection.
    void Clicked();
    // The text window of the current state, or null while it has no text.
    UITextWin* GetStateElement() const;

private:
    std::vector<KxUIButtonState> states_;
    std::vector<NiPointer<UITextWin>> stateText_;  // one window per state, made on demand
    int current_ = 0;
    int view_ = 0;
    bool enabled_ = true;
    bool clickable_ = true;
};

// A named set of buttons that move, show and hide together.
class KxUIGroup : public NiObject {
public:
    explicit KxUIGroup(const char* name = nullptr);
    ~KxUIGroup() override;

    // Adds a counted reference at (x, y) inside the group; (-1, -1) keeps the button's own
    // position as its place in the group. Null or a button already held is ignored.
    void AddButton(KxUIButton* button, float x, float y);
    // In the order added; null past the end.
    KxUIButton* GetButton(int index) const;
    int GetNumButtons() const { return static_cast<int>(buttons_.size()); }
    // The button's place inside the group, when it belongs to it.
    bool GetButtonOffset(const KxUIButton* button, float& x, float& y) const;
    // Moves the group: every button to the group's position plus its place in it.
    void Move(float x, float y);
    float GetX() const { return x_; }
    float GetY() const { return y_; }
    // Puts the group's buttons on the screen (shown, enabled).
    void Enable();
    // Takes them off the screen (hidden, disabled); they stay in the group.
    void Remove();
    bool IsEnabled() const { return enabled_; }

private:
    struct Member {
        NiPointer<KxUIButton> button;
        float x, y;
    };
    std::vector<Member> buttons_;
    float x_ = 0.0f, y_ = 0.0f;
    bool enabled_ = false;
};

class KxUIManager {
public:
    // Reads the layout file name from the UI directory, adding its elements to those held.
    // False with a message when the file cannot be read; bad lines are reported and skipped.
    static bool LoadUIFile(const char* name);
    // Lets go of everything the layout and AddButton made, the cursor and the click state.
    static void Shutdown();

    // Lookups by name: null (or the empty text) when the layout has none.
    static KxUIButton* GetButton(const char* name);
    static KxUIGroup* GetGroup(const char* name);
    static const char* GetTextStyle(const char* name);
    // The interface sound of that name; null when the layout has none or its file is missing.
    static NiA3dSource* GetSound(const char* name);

    // A new button held by the manager (and findable by name).
    static KxUIButton* AddButton(const char* name, float x, float y, float w, float h);
    // Enables or removes a group of the layout by name; an unknown name is ignored.
    static void EnableGroup(const char* name, bool enable);
    static void RemoveGroup(const char* name);

    // The mouse cursor by name; an unknown name leaves the cursor as it is.
    static void EnableCursor(const char* name);
    static void RemoveCursor();
    // The cursor shown; empty when none.
    static const char* GetCursorName();

    // Where clicks go (event 54); null: nowhere.
    static NiPointer<KxActor> UIEventRcvr;
    // False: the interface takes no clicks.
    static bool m_UIEnabled;
    // The button under the pointer, and the one the latest press went to; null when none.
    static KxUIButton* m_OverButton;
    static KxUIButton* m_ClickedButton;
    // Groups made by plug-ins and registered with the manager.
    static std::vector<NiPointer<KxUIGroup>> m_Groups;

    // --- framework side ---
    static void SetDirectory(const std::string& dir);
    static const std::string& Directory();
    // True when a layout file of the directory (any file in it) defines a button of the name,
    // whether or not a plug-in has loaded that layout yet.
    static bool LayoutHasButton(const char* name);
    // Puts the pointer on the named button (its centre) without an event; false with a
    // message when there is no such button.
    static bool PointAt(const char* name);
    // The click on the button the latest press went to: event 54 with its name and the name
    // of its current state to the receiver, when the button is enabled, shown, clickable and
    // the interface takes clicks. False when nothing was sent.
    static bool Click();
    // The other events of the button the latest press went to, on the same conditions: 50
    // when the press comes down on it, 55 when the pointer moves away with the press held
    // (a drag begins). False when nothing was sent.
    static bool Press();
    static bool DragBegin();
    // Finds the enabled, shown button under a point, for the pointer.
    static KxUIButton* ButtonAt(float x, float y);
    // Every button the manager holds, in the order made.
    static std::vector<KxUIButton*> Buttons();
    // Every interface element alive (whoever holds it), in the order made.
    static std::vector<const UIElement*> Elements();
};
