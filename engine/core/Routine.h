#pragma once
// Timed routines: C++20 coroutines that wait in scaled time, in real time or for the next frame.
//
//   Routine Blink::flash() {
//       for (int i = 0; i < 3; ++i) {
//           m_sprite->setEnabled(!m_sprite->enabled());
//           co_await WaitForSeconds{0.2f};
//       }
//   }
//   startRoutine(flash());
//
// A wait object may be kept and awaited again (it holds only its length). Every wait ends no earlier
// than the next frame. The engine resumes routines at step 8 of the frame.
//
// A routine that is a method of an engine object (flash() above, of a Blink) records that object as
// its owner: it stops when the owner dies, whichever behaviour it was started on, so that it never
// runs code on an object that is gone. (A routine started on a behaviour also stops with that one.)

#if defined(__has_include) && __has_include(<coroutine>) && !defined(TUMBLET_EXPERIMENTAL_COROUTINES)
#include <coroutine>
namespace tumblet::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace tumblet::coro
#else
#include <experimental/coroutine>
namespace tumblet::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tumblet::coro
#endif

#include "engine/core/Object.h"

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace tumblet {

/// Waits `seconds` of scaled time (stops while the time scale is 0).
struct WaitForSeconds {
    float seconds = 0;
};
/// Waits `seconds` of real (unscaled) time.
struct WaitForSecondsRealtime {
    float seconds = 0;
};
/// Waits until the next frame.
struct NextFrame {};

enum class WaitKind { None, Scaled, Realtime, NextFrame };

class Routine {
public:
    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        float waitSeconds = 0;
        std::exception_ptr error;
        /// The life of the object whose method this routine is (empty for other routines).
        std::shared_ptr<detail::Life> owner;

        promise_type() = default;
        /// For a member function the first argument is the object itself. (g++ 12 deduces `Self`
        /// as a reference type here, hence remove_cvref.)
        template <typename Self, typename... Args>
        explicit promise_type(Self& self, Args&...) {
            if constexpr (std::is_base_of_v<Object, std::remove_cvref_t<Self>>) owner = self.life();
        }
        /// False once the owner is destroyed.
        bool ownerAlive() const { return !owner || owner->object; }

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Awaiter {
            promise_type* promise;
            WaitKind kind;
            float seconds;
            bool await_ready() const noexcept { return false; }
            void await_suspend(coro::coroutine_handle<promise_type>) noexcept {
                promise->waitKind = kind;
                promise->waitSeconds = seconds;
            }
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(const WaitForSeconds& w) { return {this, WaitKind::Scaled, w.seconds}; }
        Awaiter await_transform(const WaitForSecondsRealtime& w) { return {this, WaitKind::Realtime, w.seconds}; }
        Awaiter await_transform(NextFrame) { return {this, WaitKind::NextFrame, 0}; }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(m_handle); }
    Handle release() { return std::exchange(m_handle, {}); }

private:
    void destroy() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

}  // namespace tumblet
