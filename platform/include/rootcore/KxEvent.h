#pragma once
// Rootcore events: reference-counted, allocated through KxEvent::operator new,
// freed when the last holder lets go. Senders never free an event.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rootcore/EventEnum.h"

#include "ni/NiPoint3.h"
#include "ni/NiRefObject.h"

class KxActor;
class NiAVObject;

// Class tags for checked down-casts across the plug-in boundary (no dynamic_cast).
enum class KxEventClass : std::uint16_t {
    Event,        // KxEvent: the code only
    Actor,        // KxActorEvent
    Hit,          // KxHitEvent
    Logical,      // KxLogicalEvent
    Button,       // KxButtonEvent
    Key,          // 1 and 3: virtual-key code
    Activity,     // 19: the activity that ended
    ActorNotice,  // 17 and 24: the actor concerned
    Attribute,    // 25: the attribute's name
    Sphere,       // 39: entering actor, sphere and its node
    Contact,      // 52 and 53: other actor, own node, world point and normal
    PluginOwn = 100,  // first tag a plug-in may give its own event classes
};

class KxEvent {
public:
    explicit KxEvent(EventEnum code) : KxEvent(code, KxEventClass::Event) {}
    virtual ~KxEvent();
    KxEvent(const KxEvent&) = delete;
    KxEvent& operator=(const KxEvent&) = delete;

    // Counted allocation: the platform knows how many events are alive.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    EventEnum GetCode() const { return code_; }
    KxEventClass GetClass() const { return class_; }

    // One reference per holder (each queued delivery holds one).
    void IncRefCount() { ++refCount_; }
    // Frees the event when the count reaches zero.
    void DecRefCount();
    int GetRefCount() const { return refCount_; }

    // Events currently allocated, for leak checks.
    static long LiveCount();

protected:
    KxEvent(EventEnum code, KxEventClass cls) : code_(code), class_(cls) {}

private:
    EventEnum code_;
    KxEventClass class_;
    int refCount_ = 0;
};

// Checked down-cast: null when the event is not of class T (T::kClass).
template <class T>
T* KxEventCast(KxEvent* e) {
    return (e && e->GetClass() == T::kClass) ? static_cast<T*>(e) : nullptr;
}
template <class T>
const T* KxEventCast(const KxEvent* e) {
    return (e && e->GetClass() == T::kClass) ? static_cast<const T*>(e) : nullptr;
}

// Holds one reference; releases it when it goes.
class KxEventRef {
public:
    KxEventRef() = default;
    explicit KxEventRef(KxEvent* e) : e_(e) { if (e_) e_->IncRefCount(); }
    KxEventRef(const KxEventRef& o) : KxEventRef(o.e_) {}
    KxEventRef(KxEventRef&& o) noexcept : e_(o.e_) { o.e_ = nullptr; }
    KxEventRef& operator=(KxEventRef o) noexcept { std::swap(e_, o.e_); return *this; }
    ~KxEventRef() { if (e_) e_->DecRefCount(); }
    KxEvent* get() const { return e_; }
    KxEvent* operator->() const { return e_; }
    explicit operator bool() const { return e_ != nullptr; }

private:
    KxEvent* e_ = nullptr;
};

// The actor-carrying classes hold their actor by counted reference, so a removed
// actor named by a queued event stays valid until the event is freed.
class KxActorEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Actor;
    KxActorEvent(KxActor* actor, EventEnum code);
    ~KxActorEvent() override;
    // The actor the sender names (the sender or the actor concerned); may be null.
    KxActor* GetActor() const { return actor_; }

protected:
    KxActorEvent(KxActor* actor, EventEnum code, KxEventClass cls);

private:
    KxActor* actor_;
};

class KxHitEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Hit;
    KxHitEvent(KxActor* actor, const NiPoint3& point, NiAVObject* object, EventEnum code,
               void* instance = nullptr);
    ~KxHitEvent() override;
    KxActor* GetActor() const { return actor_; }
    // A point or a direction, as the sender says.
    const NiPoint3& GetPoint() const { return point_; }
    // The scene object concerned; may be null.
    NiAVObject* GetObject() const { return object_; }
    void* GetInstance() const { return instance_; }

private:
    KxActor* actor_;
    NiPoint3 point_;
    NiAVObject* object_;
    void* instance_;
};

class KxLogicalEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Logical;
    KxLogicalEvent(KxActor* actor, bool flag, EventEnum code);
    ~KxLogicalEvent() override;
    KxActor* GetActor() const { return actor_; }
    bool GetFlag() const { return flag_; }

private:
    KxActor* actor_;
    bool flag_;
};

class KxButtonEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Button;
    KxButtonEvent(EventEnum code, float x, float y, const char* elementName, const char* stateName);
    float GetX() const { return x_; }
    float GetY() const { return y_; }
    // Never null.
    const char* GetName() const { return name_.c_str(); }
    const char* GetStateName() const { return state_.c_str(); }

private:
    float x_, y_;
    std::string name_, state_;
};

// 1 and 3: the virtual-key code follows the base event.
class KxKeyEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Key;
    KxKeyEvent(EventEnum code, int key) : KxEvent(code, kClass), key_(key) {}
    int GetKey() const { return key_; }

private:
    int key_;
};

// 17 and 24: the actor placed or being removed.
class KxActorNoticeEvent : public KxActorEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::ActorNotice;
    KxActorNoticeEvent(KxActor* actor, EventEnum code) : KxActorEvent(actor, code, kClass) {}
};

// 25: the name of the attribute that was set.
class KxAttributeEvent : public KxEvent {
public:
    static constexpr KxEventClass kClass = KxEventClass::Attribute;
    KxAttributeEvent(const char* name) : KxEvent(25, kClass), name_(name ? name : "") {}
    const char* GetAttributeName() const { return name_.c_str(); }

private:
    std::string name_;
};
