#include "engine/anim/AnimatorSystem.h"

#include "engine/anim/Animator.h"

namespace tumblet {

AnimatorSystem::AnimatorSystem(Engine& engine) : m_engine(engine), m_lastTime(engine.time().time) {}

AnimatorSystem::~AnimatorSystem() {
    for (Animator* a : m_animators)
        if (a) a->m_slot = static_cast<std::size_t>(-1);
}

AnimatorSystem& AnimatorSystem::get() { return Engine::current().module<AnimatorSystem>(); }

void AnimatorSystem::add(Animator& a) {
    if (a.m_slot != static_cast<std::size_t>(-1)) return;
    a.m_slot = m_animators.size();
    m_animators.push_back(&a);
}

void AnimatorSystem::remove(Animator& a) {
    const std::size_t slot = a.m_slot;
    if (slot == static_cast<std::size_t>(-1) || slot >= m_animators.size() || m_animators[slot] != &a) return;
    a.m_slot = static_cast<std::size_t>(-1);
    // Leave a hole (the walk goes by index, and the order of enabling is kept); holes are
    // dropped in one pass before and after the next walk.
    m_animators[slot] = nullptr;
    ++m_holes;
}

void AnimatorSystem::compact() {
    if (m_holes == 0) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < m_animators.size(); ++r) {
        Animator* a = m_animators[r];
        if (!a) continue;
        a->m_slot = w;
        m_animators[w++] = a;
    }
    m_animators.resize(w);
    m_holes = 0;
}

void AnimatorSystem::animate() {
    // The frame's scaled time from the engine's double clock, so that frames sum up exactly as
    // the delayed calls' due times do.
    const double dt = m_engine.time().time - m_lastTime;
    m_lastTime = m_engine.time().time;
    compact();
    // Animators enabled during the walk (by an event) wait for the next frame.
    Animator::updateAll(m_animators, m_animators.size(), dt);
    compact();
}

}  // namespace tumblet
