/*
 * Numbers each renderer at construction and lists it with the RenderSystem from onEnable to
 * onDisable; removal goes through findModule and is skipped when that returns null.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Engine.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/RenderSystem.h"

#include <atomic>

namespace tumblet {
namespace {
std::atomic<std::uint64_t> g_nextRenderer{1};
}

TUMBLET_REFLECT(Renderer) { t.field("sortingOrder", &Renderer::sortingOrder); }

Renderer::Renderer() : m_sequence(g_nextRenderer++) {}

void Renderer::onEnable() { Engine::current().module<RenderSystem>().addRenderer(*this); }

void Renderer::onDisable() {
    if (auto* r = Engine::current().findModule<RenderSystem>()) r->removeRenderer(*this);
}

}  // namespace tumblet
