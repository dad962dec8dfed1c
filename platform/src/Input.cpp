#include <cstdint>
#include <vector>

#include "rootcore/KxEvent.h"
#include "rootcore/KxTrace.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxEventManager.h"
#include "stagecore/KxInput.h"
#include "stagecore/KxUI.h"

namespace {

// A route remembers its actor by serial, so a removed actor is never reached through it.
struct Route {
    int key;  // a key code, or a mouse mask; 0 for every key
    std::uint64_t serial;
    int priority;
};

struct Routes {
    std::vector<Route> keys, moves, buttons, doubleClicks;
    bool ignoreAutoRepeat = true;
};

Routes& routes() {
    static Routes r;
    return r;
}

KxActor* live(std::uint64_t serial) {
    KxActor* a = KxActorManager::FindBySerial(serial);
    return a && !a->IsRemoved() ? a : nullptr;
}

void setRoute(std::vector<Route>& list, int key, KxActor* actor, int priority) {
    if (!actor) return;
    // A route of an actor that is gone can never be taken again: it goes, so that the list
    // does not grow with every actor that ever set one.
    std::erase_if(list, [](const Route& r) { return !KxActorManager::FindBySerial(r.serial); });
    const std::uint64_t serial = actor->GetSerial();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->key == key && it->serial == serial) {
            list.erase(it);
            break;
        }
    }
    list.push_back({key, serial, priority});
}

// The route of highest priority that takes key (the latest set among equals), whose actor
// still lives. matches says whether a route's key takes the asked one.
template <class Match>
KxActor* pick(const std::vector<Route>& list, Match matches) {
    KxActor* best = nullptr;
    int bestPriority = 0;
    for (const Route& r : list) {
        if (!matches(r.key)) continue;
        KxActor* a = live(r.serial);
        if (a && (!best || r.priority >= bestPriority)) {
            best = a;
            bestPriority = r.priority;
        }
    }
    return best;
}

KxActor* mouseRoute(const std::vector<Route>& list, int mask) {
    return pick(list, [mask](int key) { return (key & mask) != 0; });
}

void send(KxActor* actor, KxEvent* e) {
    if (actor) KxEventManager::SendEvent(actor, e);
    else delete e;
}

int downCode(int mask) { return mask == 1 ? 7 : mask == 4 ? 12 : -1; }

}  // namespace

float KxMouse::xPositionNDC = 0.5f;
float KxMouse::yPositionNDC = 0.5f;
float KxMouse::sensitivity = 0.5f;

void KxMouse::SetPosition(float x, float y) {
    xPositionNDC = x;
    yPositionNDC = y;
}
void KxMouse::SetMoveRoute(KxActor* actor, int priority) { setRoute(routes().moves, 0, actor, priority); }
void KxMouse::SetButtonRoute(int mask, KxActor* actor, int priority) {
    setRoute(routes().buttons, mask, actor, priority);
}
void KxMouse::SetDblClkRoute(int mask, KxActor* actor, int priority) {
    setRoute(routes().doubleClicks, mask, actor, priority);
}
void KxMouse::RemoveRoutes(KxActor* actor) {
    if (!actor) return;
    for (auto* list : {&routes().moves, &routes().buttons, &routes().doubleClicks})
        std::erase_if(*list, [&](const Route& r) { return r.serial == actor->GetSerial(); });
}

// A left press that came down on a button, until it is released or has begun a drag.
bool g_pressOnButton = false;
// That press has begun a drag: its release is no click on the button.
bool g_dragFromButton = false;

void KxMouse::Move(float x, float y) {
    SetPosition(x, y);
    KxUIManager::m_OverButton = KxUIManager::ButtonAt(x, y);
    send(pick(routes().moves, [](int) { return true; }), new KxEvent(9));
    if (g_pressOnButton && KxUIManager::m_OverButton != KxUIManager::m_ClickedButton) {
        g_pressOnButton = false;
        g_dragFromButton = KxUIManager::DragBegin();
    }
}

void KxMouse::ButtonDown(int mask) {
    const int code = downCode(mask);
    if (code < 0) return;
    KxUIManager::m_ClickedButton = KxUIManager::m_OverButton;
    send(mouseRoute(routes().buttons, mask), new KxEvent(code));
    if (mask == 1 && KxUIManager::m_ClickedButton) g_pressOnButton = KxUIManager::Press();
}

void KxMouse::ButtonUp(int mask) {
    const int code = downCode(mask);
    if (code < 0) return;
    if (mask == 1) {
        g_pressOnButton = false;
        // A drag that began on a button ends as a release in the scene (a drop), not on it.
        if (g_dragFromButton) KxUIManager::m_ClickedButton = nullptr;
        g_dragFromButton = false;
    }
    send(mouseRoute(routes().buttons, mask), new KxEvent(code + 1));
}

void KxMouse::DoubleClick(int mask) {
    const int code = mask == 1 ? 6 : mask == 4 ? 11 : -1;
    if (code < 0) return;
    send(mouseRoute(routes().doubleClicks, mask), new KxEvent(code));
}

std::size_t KxMouse::RouteCount() {
    return routes().moves.size() + routes().buttons.size() + routes().doubleClicks.size();
}

void KxMouse::Reset() {
    routes().moves.clear();
    routes().buttons.clear();
    routes().doubleClicks.clear();
    SetPosition(0.5f, 0.5f);
    sensitivity = 0.5f;
    g_pressOnButton = false;
    g_dragFromButton = false;
}

void KxKeyboard::SetKeyRoute(int key, KxActor* actor, int priority) { setRoute(routes().keys, key, actor, priority); }
void KxKeyboard::RemoveKeyRoute(int key, KxActor* actor) {
    if (!actor) return;
    std::erase_if(routes().keys, [&](const Route& r) { return r.key == key && r.serial == actor->GetSerial(); });
}
void KxKeyboard::IgnoreAutoRepeat(bool ignore) {
    routes().ignoreAutoRepeat = ignore;
    if (!kxtrace::On()) return;
    KxTraceRecord r{KxTraceKind::Message};
    r.machine = "ui";
    r.from = "keyboard";
    r.to = "repeat";
    r.text = ignore ? "ui repeat keyboard off" : "ui repeat keyboard on";
    kxtrace::Emit(r);
}
bool KxKeyboard::AutoRepeatIgnored() { return routes().ignoreAutoRepeat; }

KxActor* KxKeyboard::RouteFor(int key) {
    return pick(routes().keys, [key](int k) { return k == 0 || k == key; });
}
void KxKeyboard::Press(int key) { send(RouteFor(key), new KxKeyEvent(1, key)); }
void KxKeyboard::Release(int key) { send(RouteFor(key), new KxKeyEvent(3, key)); }
std::size_t KxKeyboard::RouteCount() { return routes().keys.size(); }

void KxKeyboard::Reset() {
    routes().keys.clear();
    routes().ignoreAutoRepeat = true;
}
