/*
 * Keeps the interface as data: elements hold position, visibility, text and alpha, and report
 * their changes as trace notes. A layout file is read line by line into one shared Layout, which
 * owns the buttons, groups and sounds and resolves their names. Pointer queries search that button
 * list from the newest back, and button events go from m_ClickedButton to UIEventRcvr. Shutdown
 * empties the shared state, after which raw pointers handed out earlier must not be used.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "data/DataFile.h"
#include "ni/NiA3dSound.h"
#include "rootcore/KxMessage.h"
#include "rootcore/KxTrace.h"
#include "Internal.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxSound.h"
#include "stagecore/KxUI.h"

const NiColorA NiColorA::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
const NiColorA NiColorA::BLACK{0.0f, 0.0f, 0.0f, 1.0f};

namespace {

void noteUi(const char* name, const char* op, const std::string& value) {
    kxinternal::NoteDevice("ui", name, op, value);
}

std::string num(float v) { return kxdata::FormatFloat(v); }

// The two vectors hold the references that keep buttons and groups alive; the by-name maps hold
// raw pointers into them. An entry removed from a vector must leave its map too, or the lookup
// would dangle.
struct Layout {
    std::string directory = "ui";
    std::vector<NiPointer<KxUIButton>> buttons;  // in the order made
    std::map<std::string, KxUIButton*, std::less<>> buttonByName;
    std::vector<NiPointer<KxUIGroup>> groups;
    std::map<std::string, KxUIGroup*, std::less<>> groupByName;
    std::map<std::string, std::string, std::less<>> styles;
    std::map<std::string, std::string, std::less<>> cursors;
    std::map<std::string, NiPointer<NiA3dSource>, std::less<>> sounds;
    std::string cursor;
};

Layout& layout() {
    static Layout l;
    return l;
}

// Answers a copy of the mapped value, or an empty one (a null pointer for the pointer maps) when
// the name is null or unknown. The transparent std::less<> of the maps lets the string_view be
// looked up without building a string.
template <class M>
auto find(const M& m, const char* name) -> decltype(m.begin()->second) {
    if (!name) return {};
    auto it = m.find(std::string_view(name));
    return it == m.end() ? decltype(m.begin()->second){} : it->second;
}

KxUIButton* registerButton(const char* name, float x, float y, float w, float h) {
    Layout& l = layout();
    NiPointer<KxUIButton> b = new KxUIButton(name, x, y, w, h);
    l.buttons.push_back(b);
    // A repeated name now leads to the newest button, but the older one stays in the list and can
    // still be hit by ButtonAt. Layout lines refuse such repeats beforehand;
    // KxUIManager::AddButton does not.
    l.buttonByName.insert_or_assign(b->GetName(), b.get());
    return b;
}

// "key=value" options of a layout line; false for an option that is not one of allowed.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    bool Parse(const kxdata::Line& line, std::size_t from, std::initializer_list<const char*> keys,
               std::initializer_list<const char*> flagNames, std::string& bad) {
        for (std::size_t i = from; i < line.size(); ++i) {
            const std::string& f = line.fields[i];
            // The split is at the first '=', so "text=a=b" gives key "text" and value "a=b". A key
            // given twice keeps its last value, and parsing stops at the first unknown option.
            const std::size_t eq = f.find('=');
            bool known = false;
            if (eq != std::string::npos) {
                const std::string key = f.substr(0, eq);
                for (const char* k : keys) known = known || key == k;
                if (known) values[key] = f.substr(eq + 1);
            } else {
                for (const char* k : flagNames) known = known || f == k;
                if (known) flags.push_back(f);
            }
            if (!known) {
                bad = f;
                return false;
            }
        }
        return true;
    }
    bool Has(const char* flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
    std::string Get(const char* key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

// On failure out may already be partly filled, so callers drop it when this answers false.
bool readCoords(const kxdata::Line& line, std::size_t from, std::size_t count, float* out) {
    if (line.size() < from + count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!kxdata::ReadFloat(line.fields[from + i], out[i])) return false;
    return true;
}

void releaseSound(NiA3dSource* sound) {
    NiA3dSoundSystem::RemoveSource(sound);
    KxStreamingAudioManager::RemoveSource(sound);
}

// One line of the layout; false with what was expected.
bool applyLine(const kxdata::Line& line, KxUIButton*& lastButton, std::string& what) {
    Layout& l = layout();
    const std::string& key = line.key();
    const auto& f = line.fields;
    if (key == "style") {
        if (f.size() != 3) return what = "style NAME MARKUP", false;
        l.styles.insert_or_assign(f[1], f[2]);
        return true;
    }
    if (key == "cursor") {
        if (f.size() != 3) return what = "cursor NAME IMAGE", false;
        l.cursors.insert_or_assign(f[1], f[2]);
        return true;
    }
    if (key == "sound") {
        if (f.size() != 3) return what = "sound NAME FILE", false;
        NiPointer<NiA3dSource> s = KxStreamingAudioManager::AddSource(f[2].c_str(), 2.0f);
        if (!s) return what = "a sound file that exists instead of " + f[2], false;
        s->SetName(f[1].c_str());
        // A sound named again replaces the first, which leaves the streaming manager with it.
        if (NiPointer<NiA3dSource> old = find(l.sounds, f[1].c_str())) releaseSound(old);
        l.sounds.insert_or_assign(f[1], s);
        return true;
    }
    if (key == "group") {
        float xy[2] = {0.0f, 0.0f};
        // Two fields leave the group at 0, 0 and four give its position; three are refused, as an
        // X without a Y.
        if (f.size() != 2 && (f.size() != 4 || !readCoords(line, 2, 2, xy))) return what = "group NAME [X Y]", false;
        if (find(l.groupByName, f[1].c_str())) return what = "a group name not used before: " + f[1], false;
        NiPointer<KxUIGroup> g = new KxUIGroup(f[1].c_str());
        g->Move(xy[0], xy[1]);
        l.groups.push_back(g);
        l.groupByName.insert_or_assign(f[1], g.get());
        // A group line ends the run of states of the previous button; a state line right after it
        // is refused.
        lastButton = nullptr;
        return true;
    }
    if (key == "button") {
        float r[4];
        if (f.size() < 6 || !readCoords(line, 2, 4, r)) return what = "button NAME X Y W H [options]", false;
        Options o;
        std::string bad;
        if (!o.Parse(line, 6, {"group", "text", "image"}, {"hidden", "disabled", "unclickable"}, bad))
            return what = "a button option (group= text= image= hidden disabled unclickable) instead of " + bad, false;
        // The name and the group are checked before registerButton, so a refused line leaves no
        // half-made button in the layout.
        if (find(l.buttonByName, f[1].c_str())) return what = "a button name not used before: " + f[1], false;
        KxUIGroup* group = nullptr;
        if (!o.Get("group").empty() && !(group = find(l.groupByName, o.Get("group").c_str())))
            return what = "a group defined above instead of " + o.Get("group"), false;
        KxUIButton* b = registerButton(f[1].c_str(), r[0], r[1], r[2], r[3]);
        if (!o.Get("text").empty()) b->SetText(o.Get("text").c_str());
        if (!o.Get("image").empty()) b->SetImage(o.Get("image").c_str());
        if (group) group->AddButton(b, r[0], r[1]);
        if (o.Has("disabled")) b->Disable();
        if (o.Has("unclickable")) b->SetClickable(false);
        // A disabled button starts hidden as well; its later Enable() also shows it.
        if (!o.Has("hidden") && !o.Has("disabled")) b->Show();
        lastButton = b;
        return true;
    }
    if (key == "member") {
        // Unlike the group= option, this line can put a button into a further group, with an
        // offset of its own there.
        float xy[2];
        if (f.size() != 5 || !readCoords(line, 3, 2, xy)) return what = "member GROUP BUTTON X Y", false;
        KxUIGroup* group = find(l.groupByName, f[1].c_str());
        KxUIButton* button = find(l.buttonByName, f[2].c_str());
        if (!group) return what = "a group defined above instead of " + f[1], false;
        if (!button) return what = "a button defined above instead of " + f[2], false;
        group->AddButton(button, xy[0], xy[1]);
        return true;
    }
    if (key == "state") {
        if (f.size() < 2) return what = "state NAME [text=T] [image=I]", false;
        if (!lastButton) return what = "a button line before its states", false;
        Options o;
        std::string bad;
        if (!o.Parse(line, 2, {"text", "image"}, {}, bad))
            return what = "a state option (text= image=) instead of " + bad, false;
        lastButton->AddState({f[1], o.Get("text"), o.Get("image")});
        return true;
    }
    what = "style, cursor, sound, group, button, member or state instead of \"" + kxdata::Excerpt(key) + "\"";
    return false;
}

}  // namespace

// ---------------------------------------------------------------- elements

namespace {
// Every element alive, in the order made, for the screenshots. Never freed: elements held by
// statics may outlive any other static.
std::vector<UIElement*>& liveElements() {
    static auto* elements = new std::vector<UIElement*>();
    return *elements;
}
}  // namespace

UIElement::UIElement(const char* kind, float x, float y, float w, float h)
    : kind_(kind), x_(x), y_(y), w_(w), h_(h) {
    // The list holds raw pointers and no references, so it keeps nothing alive; the destructor has
    // to take the element out again.
    liveElements().push_back(this);
}
UIElement::~UIElement() {
    std::vector<UIElement*>& all = liveElements();
    // Erasing with std::remove keeps the remaining elements in creation order.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<const UIElement*> KxUIManager::Elements() {
    return std::vector<const UIElement*>(liveElements().begin(), liveElements().end());
}

void UIElement::Note(const char* op, const std::string& value) const {
    if (!kxtrace::On()) return;
    // An element without a name is traced under its kind, such as "text" or "line".
    noteUi(*GetName() ? GetName() : kind_, op, value);
}

void UIElement::Show() {
    // A repeated Show or Hide is silent, so the trace holds visibility changes rather than calls.
    if (shown_) return;
    shown_ = true;
    Note("show", "");
}
void UIElement::Hide() {
    if (!shown_) return;
    shown_ = false;
    Note("hide", "");
}
void UIElement::Move(float x, float y) {
    x_ = x;
    y_ = y;
    Note("move", num(x) + " " + num(y));
}
void UIElement::Reshape(float x, float y, float w, float h) {
    x_ = x;
    y_ = y;
    w_ = w;
    h_ = h;
    Note("shape", num(x) + " " + num(y) + " " + num(w) + " " + num(h));
}
void UIElement::SetAlpha(float alpha) {
    alpha_ = alpha;
    Note("alpha", num(alpha));
}
// All four edges count as inside. Two buttons that share an edge both contain a point on it, and
// ButtonAt settles that in favour of the one made later.
bool UIElement::Contains(float x, float y) const { return x >= x_ && x <= x_ + w_ && y >= y_ && y <= y_ + h_; }

UITextWin::UITextWin(NiCamera*, float x, float y, float w, float h) : UIElement("text", x, y, w, h) {
    Note("create", num(x) + " " + num(y) + " " + num(w) + " " + num(h));
}
void UITextWin::SetFont(const char* name, float size, float widthFactor) {
    font_ = name ? name : "";
    size_ = size;
    widthFactor_ = widthFactor;
    Note("font", "\"" + font_ + "\" " + num(size) + " " + num(widthFactor));
}
void UITextWin::SetSpacing(float lineSpacing) {
    spacing_ = lineSpacing;
    Note("spacing", num(lineSpacing));
}
void UITextWin::SetJustification(int justification) {
    justification_ = justification;
    Note("justify", std::to_string(justification));
}
void UITextWin::SetTagBrackets(char open, char close) {
    tagOpen_ = open;
    tagClose_ = close;
}
void UITextWin::MeasureText(const char* text, float& width, float& height) const {
    TextExtent(text, width, height);
    // TextExtent measures at the nominal line height, so the result is scaled by the font size.
    // With size_ at twice kLineHeight both measures double, and the width is then multiplied by
    // widthFactor_ as well.
    const float scale = size_ / kLineHeight;
    width *= scale * widthFactor_;
    height *= scale;
}
void UITextWin::SetText(const char* text) {
    text_ = text ? text : "";
    Note("text", "\"" + text_ + "\"");
}
// Counts bytes outside [tags] and takes the widest line. For "ab[i]c\nd" the lines hold 3 and 1,
// giving 3 * kCharWidth by 2 * kLineHeight. Null or empty text measures 0 by 0, a trailing newline
// adds a line, and an unclosed '[' swallows the rest, newlines included.
void UITextWin::TextExtent(const char* text, float& width, float& height) {
    int lines = 0, widest = 0, current = 0;
    bool inTag = false, any = false;
    for (const char* p = text ? text : ""; *p; ++p) {
        any = true;
        if (inTag) {
            inTag = *p != ']';
            continue;
        }
        if (*p == '[') {
            inTag = true;
        } else if (*p == '\n') {
            ++lines;
            widest = std::max(widest, current);
            current = 0;
        } else {
            ++current;
        }
    }
    // The last line has no newline to count it, so it is added here, unless the text was empty.
    if (any) ++lines;
    widest = std::max(widest, current);
    width = static_cast<float>(widest) * kCharWidth;
    height = static_cast<float>(lines) * kLineHeight;
}
// This short form does not run over time: the wipe is traced and the final alpha is set at once.
void UITextWin::AlphaWipe(float from, float to, float seconds) {
    Note("wipe", num(from) + " " + num(to) + " " + num(seconds));
    SetAlpha(to);
}
void UITextWin::Update() { Note("update", ""); }
void UITextWin::AlphaWipe(float startTime, float edgeFrom, float edgeTo, float seconds, float alphaFrom,
                          float alphaTo) {
    Note("wipe", num(startTime) + " " + num(edgeFrom) + " " + num(edgeTo) + " " + num(seconds) + " " + num(alphaFrom) +
                     " " + num(alphaTo));
    // Arms the wipe that Update(float) then advances. The two edge values go no further than the
    // trace; the times and alphas drive the fade.
    wipe_ = {startTime, seconds, alphaFrom, alphaTo, true};
    SetAlpha(alphaFrom);
}
// Moves the fade to time now and answers true while it is still running. With start 10, seconds 2
// and alpha 0 to 1, a call at 10.5 sets alpha 0.25, and one at 12 sets exactly 1, clears running
// and answers false.
bool UITextWin::Update(float now) {
    if (!wipe_.running) return false;
    const float t = now - wipe_.start;
    // Testing for a length of zero or less first ends such a wipe at once and keeps the division
    // below from dividing by zero.
    if (wipe_.seconds <= 0.0f || t >= wipe_.seconds) {
        wipe_.running = false;
        SetAlpha(wipe_.to);
        Note("update", "done");
        return false;
    }
    // Before the start time the fraction is held at 0, so the alpha stays at from instead of
    // running past it.
    SetAlpha(wipe_.from + (wipe_.to - wipe_.from) * (t > 0.0f ? t / wipe_.seconds : 0.0f));
    return true;
}

// The corners may come in any order: x0 = 0.6 and x1 = 0.2 give x 0.2 and width 0.4, so the size
// is not negative and Contains works. The camera and the last flag are not used.
UIRectangle::UIRectangle(NiCamera*, float x0, float y0, float x1, float y1, const char* texture,
                         const NiColorA& colour, bool)
    : UIElement("rectangle", std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)),
      texture_(texture ? texture : ""),
      colour_(colour) {
    Note("create", num(GetX()) + " " + num(GetY()) + " " + num(GetWidth()) + " " + num(GetHeight()) +
                       (texture_.empty() ? "" : " " + texture_));
}

void UIRectangle::SetTextureCoords(float u0, float v0, float u1, float v1) {
    uv_[0] = u0;
    uv_[1] = v0;
    uv_[2] = u1;
    uv_[3] = v1;
    Note("texcoords", num(u0) + " " + num(v0) + " " + num(u1) + " " + num(v1));
}
void UIRectangle::GetTextureCoords(float& u0, float& v0, float& u1, float& v1) const {
    u0 = uv_[0];
    v0 = uv_[1];
    u1 = uv_[2];
    v1 = uv_[3];
}

// Here the extents keep their sign, so the start plus the extent is the end point. A line running
// towards smaller x or y has a negative width or height.
UILine::UILine(NiCamera*, float x0, float y0, float x1, float y1, float width, const char*, const NiColorA&)
    : UIElement("line", x0, y0, x1 - x0, y1 - y0) {
    Note("create", num(x0) + " " + num(y0) + " " + num(x1) + " " + num(y1) + " " + num(width));
}

UIString::UIString(NiCamera*, float x, float y, const char* text, float size)
    : UIElement("string", x, y, 0.0f, size), text_(text ? text : "") {
    Note("create", num(x) + " " + num(y) + " \"" + text_ + "\"");
}
void UIString::SetText(const char* text) {
    text_ = text ? text : "";
    Note("text", "\"" + text_ + "\"");
}

// ---------------------------------------------------------------- buttons

KxUIButton::KxUIButton(const char* name, float x, float y, float w, float h) : UIElement("button", x, y, w, h) {
    SetName(name);
    // One unnamed state exists from the start, so states_[current_] is valid before any state is
    // added. stateText_ grows in step with states_: the same index must mean the same state in
    // both.
    states_.push_back({});
    stateText_.emplace_back();
    Note("create", num(x) + " " + num(y) + " " + num(w) + " " + num(h));
}
KxUIButton::~KxUIButton() = default;

void KxUIButton::Enable() {
    enabled_ = true;
    Note("enable", "");
    // Enabling also shows the button, while Disable leaves it shown; whoever wants it gone must
    // call Hide as well, as KxUIGroup::Remove does.
    Show();
}
void KxUIButton::Disable() {
    enabled_ = false;
    Note("disable", "");
}
void KxUIButton::SetClickable(bool clickable) {
    clickable_ = clickable;
    Note("clickable", clickable ? "1" : "0");
}
// Selects the state and traces it; the text window changes when ApplyState is called. A null or
// unknown name leaves the current state as it was and answers false.
bool KxUIButton::SetState(const char* name) {
    for (int i = 0; name && i < GetNumStates(); ++i) {
        if (states_[i].name == name) {
            current_ = i;
            Note("state", name);
            return true;
        }
    }
    return false;
}
const char* KxUIButton::GetStateName() const { return states_[current_].name.c_str(); }
void KxUIButton::AddState(const KxUIButtonState& state) {
    // The unnamed state a button starts with gives way to the first state it is given.
    if (states_.size() == 1 && states_[0].name.empty() && !state.name.empty()) {
        // Text and image set on the button itself carry over where the first named state leaves
        // them empty. A button with text=Go and image=a, then "state over image=b", ends up with
        // the single state over, text Go and image b. Later states inherit nothing.
        const std::string text = states_[0].text, image = states_[0].image;
        states_[0] = state;
        if (states_[0].text.empty()) states_[0].text = text;
        if (states_[0].image.empty()) states_[0].image = image;
        return;
    }
    for (auto& s : states_) {
        if (s.name == state.name) {
            // Replacing in place keeps the index, so current_ and the state's text window still
            // match.
            s = state;
            return;
        }
    }
    states_.push_back(state);
    stateText_.emplace_back();
}
// Changes the stored text of the current state; a window already made for it shows the new text
// after the next ApplyState.
void KxUIButton::SetText(const char* text) { states_[current_].text = text ? text : ""; }
const char* KxUIButton::GetText() const { return states_[current_].text.c_str(); }
void KxUIButton::ApplyState() {
    const KxUIButtonState& s = states_[current_];
    if (!s.text.empty()) {
        // The window is made the first time a state with text is applied, at the button's
        // rectangle of that moment, and reused afterwards. Until then the slot is null, so users
        // of GetStateElement must test for it.
        if (!stateText_[current_]) {
            stateText_[current_] = new UITextWin(nullptr, GetX(), GetY(), GetWidth(), GetHeight());
            stateText_[current_]->SetName((std::string(GetName()) + "/" + s.name).c_str());
        }
        stateText_[current_]->SetText(s.text.c_str());
        if (IsShown()) stateText_[current_]->Show();
    }
    Note("apply", s.name + (s.text.empty() ? "" : " \"" + s.text + "\""));
}
void KxUIButton::SetImage(const char* image) {
    states_[current_].image = image ? image : "";
    Note("image", states_[current_].image);
}
void KxUIButton::SetView(int view, bool) {
    view_ = view;
    Note("view", std::to_string(view));
}
void KxUIButton::Clicked() { Note("clicked", GetStateName()); }
int KxUIButton::GetViewState() const {
    // Being topmost under the pointer takes precedence over the view stored by SetView. The answer
    // is searched for anew on each call, so it follows the mouse and the visibility of the buttons
    // without being stored.
    return KxUIManager::ButtonAt(KxMouse::xPositionNDC, KxMouse::yPositionNDC) == this ? kViewUnderPointer : view_;
}
UITextWin* KxUIButton::GetStateElement() const { return stateText_[current_].get(); }

// ---------------------------------------------------------------- groups

KxUIGroup::KxUIGroup(const char* name) { SetName(name); }
KxUIGroup::~KxUIGroup() = default;

void KxUIGroup::AddButton(KxUIButton* button, float x, float y) {
    if (!button) return;
    // A button already in the group keeps its first offset; adding it again changes nothing.
    for (const Member& m : buttons_)
        if (m.button == button) return;
    // The pair -1, -1 stands for "where it is now" and cannot be used as a real offset. With the
    // group at 0.1, 0.2 and the button at 0.5, 0.6 the offset becomes 0.4, 0.4.
    if (x == -1.0f && y == -1.0f) {
        x = button->GetX() - x_;
        y = button->GetY() - y_;
    }
    buttons_.push_back({button, x, y});
}
KxUIButton* KxUIGroup::GetButton(int index) const {
    return (index >= 0 && index < GetNumButtons()) ? buttons_[index].button.get() : nullptr;
}
// When the button is not a member, x and y are left untouched and false comes back.
bool KxUIGroup::GetButtonOffset(const KxUIButton* button, float& x, float& y) const {
    for (const Member& m : buttons_) {
        if (m.button != button) continue;
        x = m.x;
        y = m.y;
        return true;
    }
    return false;
}
void KxUIGroup::Move(float x, float y) {
    x_ = x;
    y_ = y;
    // Members are placed from their stored offsets rather than shifted, so repeated moves add up
    // no rounding error. A member moved on its own in between returns to its offset.
    for (Member& m : buttons_) m.button->Move(x + m.x, y + m.y);
}
void KxUIGroup::Enable() {
    enabled_ = true;
    noteUi(GetName(), "enable", "");
    for (Member& m : buttons_) m.button->Enable();
}
// Removing switches the group off but destroys nothing: it keeps its members, can still be found
// by name, and Enable brings its buttons back.
void KxUIGroup::Remove() {
    enabled_ = false;
    noteUi(GetName(), "remove", "");
    for (Member& m : buttons_) {
        m.button->Disable();
        m.button->Hide();
        // A state's text is an element of its own, so hiding the button does not hide it.
        if (UITextWin* t = m.button->GetStateElement()) t->Hide();
    }
}

// ---------------------------------------------------------------- the manager

NiPointer<KxActor> KxUIManager::UIEventRcvr;
bool KxUIManager::m_UIEnabled = true;
// Neither this nor m_ClickedButton holds a reference, so Shutdown has to null both when it lets
// the buttons go.
KxUIButton* KxUIManager::m_OverButton = nullptr;
KxUIButton* KxUIManager::m_ClickedButton = nullptr;
std::vector<NiPointer<KxUIGroup>> KxUIManager::m_Groups;

// Adds the file to what is already loaded. False means the name was empty or the document did not
// load; a bad line is reported and skipped, and the result is still true.
bool KxUIManager::LoadUIFile(const char* name) {
    const std::string file = name ? name : "";
    if (file.empty()) {
        KxPlatformMessage("the interface has no layout file name");
        return false;
    }
    const std::string path = layout().directory.empty() ? file : layout().directory + "/" + file;
    kxdata::Document doc;
    std::string error;
    if (!doc.Load(path, error)) {
        KxPlatformMessage("%s", error.c_str());
        return false;
    }
    noteUi(file.c_str(), "layout", "");
    KxUIButton* lastButton = nullptr;
    for (const kxdata::Line& line : doc.Lines()) {
        std::string what;
        if (!applyLine(line, lastButton, what)) {
            KxPlatformMessage("%s (line skipped)", doc.Error(line, what).c_str());
            // Without this the states of a refused button would be given to the button before it.
            if (line.key() == "button") lastButton = nullptr;  // its states go with it
        }
    }
    return true;
}

void KxUIManager::Shutdown() {
    Layout& l = layout();
    // Noted only if there is something to drop, so a second Shutdown in a row leaves no trace
    // line.
    if (!l.buttons.empty() || !l.groups.empty() || !l.sounds.empty() || !m_Groups.empty()) noteUi("", "shutdown", "");
    // Sounds are taken out of the sound system and the streaming manager while the map still
    // refers to them. The name maps are then cleared before the vectors, so no entry points at a
    // freed button or group. The directory is kept for the next load.
    for (auto& [name, sound] : l.sounds) releaseSound(sound);
    l.sounds.clear();
    l.buttonByName.clear();
    l.groupByName.clear();
    l.buttons.clear();
    l.groups.clear();
    l.styles.clear();
    l.cursors.clear();
    l.cursor.clear();
    m_Groups.clear();
    m_OverButton = nullptr;
    m_ClickedButton = nullptr;
    m_UIEnabled = true;
    UIEventRcvr = nullptr;
}

KxUIButton* KxUIManager::GetButton(const char* name) { return find(layout().buttonByName, name); }

// Groups from the layout come first; m_Groups is searched for those that no layout line defined.
KxUIGroup* KxUIManager::GetGroup(const char* name) {
    if (KxUIGroup* g = find(layout().groupByName, name)) return g;
    for (KxUIGroup* g : m_Groups)
        if (g && name && std::string_view(g->GetName()) == name) return g;
    return nullptr;
}

const char* KxUIManager::GetTextStyle(const char* name) {
    if (!name) return "";
    // The helper find() would answer a copy of the string, and its c_str() would dangle on return.
    // The pointer given here stays valid until the style is defined again or Shutdown clears it.
    auto it = layout().styles.find(std::string_view(name));
    return it == layout().styles.end() ? "" : it->second.c_str();
}

// The temporary reference ends with this line; the map keeps the sound alive until its name is
// replaced or Shutdown runs.
NiA3dSource* KxUIManager::GetSound(const char* name) { return find(layout().sounds, name).get(); }

KxUIButton* KxUIManager::AddButton(const char* name, float x, float y, float w, float h) {
    KxUIButton* b = registerButton(name, x, y, w, h);
    // Unlike a hidden layout button, one made from code is shown straight away.
    b->Show();
    return b;
}

void KxUIManager::EnableGroup(const char* name, bool enable) {
    if (KxUIGroup* g = GetGroup(name)) enable ? g->Enable() : g->Remove();
}
void KxUIManager::RemoveGroup(const char* name) {
    if (KxUIGroup* g = GetGroup(name)) g->Remove();
}

void KxUIManager::EnableCursor(const char* name) {
    Layout& l = layout();
    // An unknown cursor leaves the present one in place, and choosing the present one again adds
    // no trace line.
    if (!name || !l.cursors.count(std::string_view(name)) || l.cursor == name) return;
    l.cursor = name;
    noteUi(name, "cursor", l.cursors.find(std::string_view(name))->second);
}
void KxUIManager::RemoveCursor() {
    if (layout().cursor.empty()) return;
    layout().cursor.clear();
    noteUi("", "cursor", "none");
}
const char* KxUIManager::GetCursorName() { return layout().cursor.c_str(); }

void KxUIManager::SetDirectory(const std::string& dir) { layout().directory = dir; }

// Answers for loaded buttons first, then for any layout file directly in the directory, loaded or
// not. That second step reads files from disk until one matches, so a miss costs a full scan.
bool KxUIManager::LayoutHasButton(const char* name) {
    if (!name || !*name) return false;
    if (GetButton(name)) return true;
    std::error_code ec;
    const std::string dir = layout().directory.empty() ? "." : layout().directory;
    // The error_code forms end the scan instead of throwing, so a directory that does not exist
    // simply gives false.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        kxdata::Document doc;
        std::string error;
        if (!doc.Load(it->path().string(), error)) continue;
        for (const kxdata::Line& line : doc.Lines())
            if (line.key() == "button" && line.size() > 1 && line.fields[1] == name) return true;
    }
    return false;
}
const std::string& KxUIManager::Directory() { return layout().directory; }

bool KxUIManager::PointAt(const char* name) {
    KxUIButton* b = GetButton(name);
    if (!b) {
        KxPlatformMessage("the interface has no button %s", name ? name : "(null)");
        return false;
    }
    // Aims at the centre: x 0.2 with width 0.1 gives 0.25. The button is recorded as the one
    // pointed at even if another lies over it, and m_ClickedButton is not touched.
    KxMouse::SetPosition(b->GetX() + 0.5f * b->GetWidth(), b->GetY() + 0.5f * b->GetHeight());
    m_OverButton = b;
    return true;
}

namespace {
// One button event of the pressed button to the receiver, when the button takes it.
bool sendButtonEvent(int code, const char* what) {
    // The caller must have set m_ClickedButton beforehand; the mouse supplies the position sent
    // but does not choose the button.
    KxUIButton* b = KxUIManager::m_ClickedButton;
    if (!b) return false;
    if (!KxUIManager::m_UIEnabled || !b->IsEnabled() || !b->IsShown() || !b->IsClickable()) {
        noteUi(b->GetName(), "ignored", b->GetStateName());
        return false;
    }
    // The trace line comes before the receiver is looked at, so a click can be traced and still
    // answer false when there is no receiver or it has been removed.
    noteUi(b->GetName(), what, b->GetStateName());
    KxActor* receiver = KxUIManager::UIEventRcvr.get();
    if (!receiver || receiver->IsRemoved()) return false;
    KxEventManager::SendEvent(receiver, new KxButtonEvent(code, KxMouse::xPositionNDC, KxMouse::yPositionNDC,
                                                          b->GetName(), b->GetStateName()));
    return true;
}
}  // namespace

// The three calls differ in the event code and the traced word; the conditions for sending are the
// same.
bool KxUIManager::Click() { return sendButtonEvent(54, "click"); }
bool KxUIManager::Press() { return sendButtonEvent(50, "press"); }
bool KxUIManager::DragBegin() { return sendButtonEvent(55, "drag"); }

KxUIButton* KxUIManager::ButtonAt(float x, float y) {
    const auto& list = layout().buttons;
    // The latest made lies on top.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->IsEnabled() && (*it)->IsShown() && (*it)->Contains(x, y)) return it->get();
    return nullptr;
}

// Gives creation order, including buttons whose name a later one took over. The pointers hold no
// reference and last until Shutdown unless the caller keeps its own.
std::vector<KxUIButton*> KxUIManager::Buttons() {
    std::vector<KxUIButton*> out;
    for (auto& b : layout().buttons) out.push_back(b.get());
    return out;
}
