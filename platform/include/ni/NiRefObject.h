#pragma once
// The engine's counted objects: freed when the last counted reference goes.
#include <utility>

class NiRefObject {
public:
    NiRefObject();
    virtual ~NiRefObject();
    NiRefObject(const NiRefObject&) = delete;
    NiRefObject& operator=(const NiRefObject&) = delete;

    void IncRefCount() { ++refCount_; }
    // Deletes the object when the count reaches zero.
    void DecRefCount() { if (--refCount_ == 0) delete this; }
    unsigned GetRefCount() const { return refCount_; }

    // Counted engine objects alive in the process, for leak checks.
    static long LiveCount();

private:
    unsigned refCount_ = 0;
};

// A counted reference (null allowed).
template <class T>
class NiPointer {
public:
    NiPointer() = default;
    NiPointer(T* p) : p_(p) { if (p_) p_->IncRefCount(); }  // NOLINT: implicit like a raw pointer
    NiPointer(const NiPointer& o) : NiPointer(o.p_) {}
    NiPointer(NiPointer&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    NiPointer(const NiPointer<U>& o) : NiPointer(o.get()) {}
    ~NiPointer() { if (p_) p_->DecRefCount(); }
    NiPointer& operator=(NiPointer o) noexcept { std::swap(p_, o.p_); return *this; }
    NiPointer& operator=(T* p) { return *this = NiPointer(p); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }  // NOLINT: reads like the engine's smart pointer

private:
    T* p_ = nullptr;
};
