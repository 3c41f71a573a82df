#pragma once
// PlayerTools: sideways and upward impulses on a 2D body, shared by the games. A plain class
// reached through its one lazily created object.

#include <memory>

namespace tumblet {
class Rigidbody2D;
}

class PlayerTools {
public:
    PlayerTools() = default;

    /// The one object, made on the first call of getInstance() (or by a caller that fills it).
    static inline std::unique_ptr<PlayerTools> instance;
    static PlayerTools& getInstance();

    /// Adds the impulse (zhi, 0) to `rid`: an instant change of momentum.
    void ZengjiaXFoce(tumblet::Rigidbody2D& rid, float zhi);
    /// Adds the impulse (0, zhi) to `rid`.
    void ZengjiaYFoce(tumblet::Rigidbody2D& rid, float zhi);
};
