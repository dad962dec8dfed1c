#pragma once
// The game flow's own events: a command with one integer (the chapter of 50049) or one
// text (the mission code of 50050) after the base event.
#include <string>

#include "rootcore/KxEvent.h"

namespace gameflow {

inline constexpr KxEventClass kIntEventClass = static_cast<KxEventClass>(static_cast<int>(KxEventClass::PluginOwn) + 0);
inline constexpr KxEventClass kStringEventClass = static_cast<KxEventClass>(static_cast<int>(KxEventClass::PluginOwn) + 1);

class IntEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = kIntEventClass;
    IntEvent(EventEnum code, int value) : KxEvent(code, kClass), value_(value) {}
    int GetValue() const { return value_; }

private:
    int value_;
};

class StringEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = kStringEventClass;
    StringEvent(EventEnum code, const std::string& value) : KxEvent(code, kClass), value_(value) {}
    // Never null.
    const char* GetValue() const { return value_.c_str(); }

private:
    std::string value_;
};

}  // namespace gameflow
