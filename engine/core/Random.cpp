/*
 * Maps raw 32-bit generator outputs onto ranges. Each draw takes one output, except an empty
 * integer range, which takes none and leaves the sequence where it was.
 */
#include "engine/core/Random.h"

#include "engine/core/Engine.h"

namespace tumblet {

int RandomSource::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened first, because the difference of two ints can overflow int.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Scales the output to [0, span) without a modulo: span 6 and output 2147483648 give 3.
    const std::uint64_t r = (static_cast<std::uint64_t>(m_gen()) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r));
}

float RandomSource::value() { return static_cast<float>(static_cast<double>(m_gen()) / 4294967295.0); }

float RandomSource::range(float min, float maxInclusive) {
    // Dividing by the largest output makes t = 1 reachable.
    const double t = static_cast<double>(m_gen()) / 4294967295.0;
    return static_cast<float>(min + (static_cast<double>(maxInclusive) - min) * t);
}

int Random::range(int min, int maxExclusive) { return Engine::current().random().range(min, maxExclusive); }
float Random::range(float min, float maxInclusive) { return Engine::current().random().range(min, maxInclusive); }
float Random::value() { return Engine::current().random().value(); }
void Random::initState(std::uint32_t seed) { Engine::current().random().seed(seed); }

}  // namespace tumblet
