/*
 * Allocates events from malloc while counting the live ones, and ties their lifetime to a
 * reference count. Constructors hold the actors and nodes they are given, and destructors release
 * them, so a queued event keeps its subjects alive. When the count falls to zero the event deletes
 * itself, which lowers the live count through operator delete.
 */
#include <cstdlib>
#include <new>

#include "rootcore/KxEvent.h"
#include "stagecore/KxActor.h"

namespace {
long g_liveEvents = 0;

void hold(NiRefObject* o) {
    if (o) o->IncRefCount();
}
void release(NiRefObject* o) {
    if (o) o->DecRefCount();
}
}  // namespace

void* KxEvent::operator new(std::size_t size) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    ++g_liveEvents;
    return p;
}
// A failed allocation returns null and leaves the live count unchanged, so the caller must test
// the result.
void* KxEvent::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size);
    if (p) ++g_liveEvents;
    return p;
}
void KxEvent::operator delete(void* p) noexcept {
    if (!p) return;
    --g_liveEvents;
    std::free(p);
}
// The language calls this form when a constructor throws after the nothrow new; forwarding keeps
// the live count balanced.
void KxEvent::operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

KxEvent::~KxEvent() = default;
long KxEvent::LiveCount() { return g_liveEvents; }

// The event may be gone on return, so the caller must not touch it afterwards.
void KxEvent::DecRefCount() {
    if (--refCount_ <= 0) delete this;
}

KxActorEvent::KxActorEvent(KxActor* actor, EventEnum code) : KxActorEvent(actor, code, kClass) {}
KxActorEvent::KxActorEvent(KxActor* actor, EventEnum code, KxEventClass cls) : KxEvent(code, cls), actor_(actor) {
    hold(actor_);
}
KxActorEvent::~KxActorEvent() { release(actor_); }

KxHitEvent::KxHitEvent(KxActor* actor, const NiPoint3& point, NiAVObject* object, EventEnum code, void* instance)
    : KxEvent(code, kClass), actor_(actor), point_(point), object_(object), instance_(instance) {
    hold(actor_);
    hold(object_);
}
KxHitEvent::~KxHitEvent() {
    release(object_);
    release(actor_);
}

KxLogicalEvent::KxLogicalEvent(KxActor* actor, bool flag, EventEnum code)
    : KxEvent(code, kClass), actor_(actor), flag_(flag) {
    hold(actor_);
}
KxLogicalEvent::~KxLogicalEvent() { release(actor_); }

// A null name becomes an empty string, because a std::string must not be built from a null
// pointer.
KxButtonEvent::KxButtonEvent(EventEnum code, float x, float y, const char* elementName, const char* stateName)
    : KxEvent(code, kClass), x_(x), y_(y), name_(elementName ? elementName : ""), state_(stateName ? stateName : "") {}
