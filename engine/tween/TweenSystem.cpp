#include "engine/tween/TweenSystem.h"

#include "engine/tween/TweenCore.h"

#include <algorithm>

namespace tumblet {

TweenSystem::TweenSystem(Engine& engine)
    : m_engine(engine), m_lastTime(engine.time().time), m_lastUnscaledTime(engine.time().unscaledTime) {}

TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::get() { return Engine::current().module<TweenSystem>(); }

void TweenSystem::add(std::shared_ptr<detail::TweenCore> core) {
    core->createdFrame = m_engine.time().frameCount;
    m_tweens.push_back(std::move(core));
}

void TweenSystem::animate() {
    const TimeState& clock = m_engine.time();
    const double scaledDt = clock.time - m_lastTime;
    const double unscaledDt = clock.unscaledTime - m_lastUnscaledTime;
    m_lastTime = clock.time;
    m_lastUnscaledTime = clock.unscaledTime;

    // Callbacks may start, append or kill animations while we walk: walk by index over the ones
    // that existed when the step began (new ones were created this frame and wait anyway), holding
    // each by a shared pointer.
    const std::size_t n = m_tweens.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<detail::TweenCore> core = m_tweens[i];
        if (!core->active() || core->nested || core->createdFrame == clock.frameCount) continue;
        core->advance(core->unscaled ? unscaledDt : scaledDt);
    }
    std::erase_if(m_tweens, [](const std::shared_ptr<detail::TweenCore>& c) { return !c->active() || c->nested; });
}

std::size_t TweenSystem::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_tweens.begin(), m_tweens.end(), [](const auto& c) { return c->active() && !c->nested; }));
}

int TweenSystem::killTweensOf(const Object& target, bool complete) {
    std::vector<std::shared_ptr<detail::TweenCore>> hit;
    for (const auto& c : m_tweens)
        if (c->active() && !c->nested && c->touches(target)) hit.push_back(c);
    for (const auto& c : hit) c->kill(complete);
    return static_cast<int>(hit.size());
}

}  // namespace tumblet
