#pragma once
// XisaFeisan: gives a fresh fragment its kick, so that a burst visibly flies apart: an outward,
// mostly upward velocity and a spin on the fragment's own body. Directions come from a small
// generator of the fragment's own (seeded by its creation order), so the game's random sequence
// (fragment counts, offsets, power-up drops) is the same with or without the kick.

#include "game/foundation/Mono.h"

class XisaFeisan : public Mono {
    TUMBLET_COMPONENT(XisaFeisan)

    /// Speed range of the kick, world units per second.
    float suduMin = 1.5f;
    float suduMax = 3.5f;
    /// Half the spread of directions around straight up, degrees.
    float sanjiao = 70;
    /// Largest spin, degrees per second (either way).
    float xuanzhuan = 540;

protected:
    void onCreate() override;
};
