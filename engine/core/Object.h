#pragma once
// Base of everything the engine owns (scene objects and components), and Ref<T>, the handle through
// which everything else holds them. A Ref turns null when its target is destroyed; dereferencing a null
// Ref throws NullReferenceError, which the hook dispatcher turns into one log line.

#include "engine/core/BlockPool.h"
#include "engine/core/Errors.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace tumblet {

class Object;

namespace detail {
/// Shared between an object and every Ref to it; `object` becomes null at destruction.
struct Life {
    Object* object = nullptr;
};
/// Counts the life handles that have turned null, all objects together: a holder of many handles
/// that saw the same count before knows that every one of them still reads as it did then, with
/// one load instead of one per handle (the animators, each frame).
extern std::atomic<std::uint64_t> lifeEnds;
inline void lifeEnded(Life& life) {
    life.object = nullptr;
    lifeEnds.fetch_add(1, std::memory_order_relaxed);
}
std::string prettyTypeName(const std::type_info& t);
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// Scene objects and components live in the engine's block pool (engine/core/BlockPool.h): a
    /// scene makes and frees them by the thousand. `delete` through any base passes the size of
    /// the object's own class (the destructor is virtual).
    static void* operator new(std::size_t size) { return detail::poolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::poolRelease(p, size); }
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept { ::operator delete(p, size, align); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    /// True once the engine has destroyed the object (it is then only reachable through raw pointers
    /// that the engine is about to drop).
    bool isDestroyed() const { return m_destroyed; }

    /// The name of the object (for a component, the name of its scene object).
    virtual const std::string& name() const = 0;

    /// Shared with every Ref to the object. Made when the first Ref is: most objects (a room's
    /// pieces, a wall, a tile) never get one, and an allocation per object is a good part of the
    /// cost of making it.
    const std::shared_ptr<detail::Life>& life() const {
        if (!m_life) {
            m_life = std::make_shared<detail::Life>();
            m_life->object = m_destroyed ? nullptr : const_cast<Object*>(this);
        }
        return m_life;
    }

protected:
    /// Called by the engine when it destroys the object: every Ref reads null from now on.
    void markDestroyed() {
        m_destroyed = true;
        if (m_life) detail::lifeEnded(*m_life);
    }
    friend class Engine;

private:
    mutable std::shared_ptr<detail::Life> m_life;
    bool m_destroyed = false;
};

/// A handle to an engine object that reads null once the object is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            m_life = static_cast<const Object*>(target)->life();
            m_ptr = target;
            if (!m_life->object) reset();
        }
    }
    Ref(T& target) : Ref(&target) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : m_life(other.lifeHandle()), m_ptr(other.rawPointer()) {}

    /// The target, or nullptr when empty or destroyed.
    T* get() const { return (m_life && m_life->object) ? m_ptr : nullptr; }
    /// The target; throws NullReferenceError when empty or destroyed.
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }
    explicit operator bool() const { return get() != nullptr; }

    void reset() {
        m_life.reset();
        m_ptr = nullptr;
    }

    template <typename U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

    /// Converts to a Ref of a derived or other class; empty if the target is not a U.
    template <typename U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    /// Like as(), but throws InvalidCastError when the target exists and is not a U.
    template <typename U>
    Ref<U> cast() const {
        T* p = get();
        if (!p) return {};
        U* u = dynamic_cast<U*>(p);
        if (!u)
            throw InvalidCastError("cannot convert " + detail::prettyTypeName(typeid(*p)) + " to " +
                                   detail::prettyTypeName(typeid(U)));
        return Ref<U>(u);
    }

    const std::shared_ptr<detail::Life>& lifeHandle() const { return m_life; }
    T* rawPointer() const { return m_ptr; }

private:
    T* checked() const {
        T* p = get();
        if (!p) throw NullReferenceError("reference to " + detail::prettyTypeName(typeid(T)) + " is null");
        return p;
    }
    std::shared_ptr<detail::Life> m_life;
    T* m_ptr = nullptr;
};

}  // namespace tumblet
