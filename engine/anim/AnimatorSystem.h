#pragma once
// The animation module: the list of enabled, active Animators, evaluated once a frame at step 8
// after tweens (order 10), in creation order of their enabling, by the frame's scaled time.

#include "engine/core/Engine.h"

#include <vector>

namespace tumblet {

class Animator;

class AnimatorSystem : public EngineModule {
public:
    explicit AnimatorSystem(Engine& engine);
    ~AnimatorSystem() override;

    /// The module of the current engine (created on first use).
    static AnimatorSystem& get();

    int order() const override { return 10; }
    void animate() override;

    void add(Animator& a);
    void remove(Animator& a);
    std::size_t count() const { return m_animators.size() - m_holes; }

private:
    void compact();

    Engine& m_engine;
    std::vector<Animator*> m_animators;  // nullptr: left during a walk, dropped after it
    std::size_t m_holes = 0;
    double m_lastTime = 0;
};

}  // namespace tumblet
