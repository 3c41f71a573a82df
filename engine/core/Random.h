#pragma once
// The engine's random source: one generator, repeatable for a given seed on every compiler.
// Draw numbers in separate statements, never as two arguments of one call (argument order is
// unspecified in C++ and would change the sequence between compilers).

#include <cstdint>
#include <random>

namespace tumblet {

class RandomSource {
public:
    explicit RandomSource(std::uint32_t seed = 1) : m_gen(seed) {}
    void seed(std::uint32_t seed) { m_gen.seed(seed); }
    /// Uniform integer in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    /// Uniform float in [min, maxInclusive].
    float range(float min, float maxInclusive);
    /// Uniform float in [0, 1].
    float value();

private:
    std::mt19937 m_gen;
};

/// Static view of the current engine's random source.
class Random {
public:
    static int range(int min, int maxExclusive);
    static float range(float min, float maxInclusive);
    static float value();
    static void initState(std::uint32_t seed);
};

}  // namespace tumblet
