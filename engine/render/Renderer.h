#pragma once
// Base of what draws in the world (sprites, world text): a sorting order and one draw call a frame.
// Renderers draw in ascending sorting order; equal orders draw in creation order (later on top).

#include "engine/core/Component.h"
#include "engine/reflect/Reflect.h"

#include <cstdint>

namespace tumblet {

class DrawBackend;
struct WorldView;

class Renderer : public Component {
    TUMBLET_COMPONENT(Renderer)

    /// Higher draws later (on top). Default 0.
    int sortingOrder = 0;

    /// Draws this renderer through `view` (called at step 9 while enabled and active).
    virtual void draw(DrawBackend& backend, const WorldView& view) = 0;

    void onEnable() override;
    void onDisable() override;

    /// Creation order of renderers in this process (ties of sortingOrder).
    std::uint64_t sequence() const { return m_sequence; }

protected:
    Renderer();

private:
    friend class RenderSystem;
    std::uint64_t m_sequence;
    std::size_t m_slot = static_cast<std::size_t>(-1);  // index in the render list, while listed
};

}  // namespace tumblet
