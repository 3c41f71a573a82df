#pragma once
// The tween module: holds every running standalone animation (sequences included; their steps are
// driven by the sequence) and advances them once a frame at step 8, after delayed calls and timed
// routines, by the frame's scaled or real time.

#include "engine/core/Engine.h"

#include <memory>
#include <vector>

namespace tumblet {

namespace detail {
class TweenCore;
}

class TweenSystem : public EngineModule {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;

    /// The module of the current engine (created on first use).
    static TweenSystem& get();

    void animate() override;

    /// Starts driving `core` from the next frame on.
    void add(std::shared_ptr<detail::TweenCore> core);
    /// Running standalone animations (a sequence counts once).
    std::size_t activeCount() const;
    /// Kills every running animation that touches `target`; returns how many.
    int killTweensOf(const Object& target, bool complete);

private:
    Engine& m_engine;
    std::vector<std::shared_ptr<detail::TweenCore>> m_tweens;
    // Frame times are taken from the engine's double clocks, so sums of frames match the delayed
    // calls' due times exactly.
    double m_lastTime = 0;
    double m_lastUnscaledTime = 0;
};

}  // namespace tumblet
