#pragma once
// The SDL backend: draws quads and lines through an SDL_Renderer (a window's, or a software
// renderer on a surface in tests and benchmarks). Does not own the renderer; textures it created
// stay safe to release after the backend is gone.

#include "engine/render/DrawBackend.h"

struct SDL_Renderer;

namespace tumblet {

class SdlDrawBackend final : public DrawBackend {
public:
    explicit SdlDrawBackend(SDL_Renderer* renderer);
    ~SdlDrawBackend() override;

    bool drawsPixels() const override { return true; }
    std::shared_ptr<Texture> createTexture(SDL_Surface& pixels) override;
    std::shared_ptr<Texture> loadImage(const std::string& path) override;
    void beginFrame(Color background) override;
    void drawQuad(const DrawQuad& q) override;
    void drawBatch(const Texture& texture, Color tint, const BatchQuad* quads, std::size_t count) override;
    void drawLine(Vec2 a, Vec2 b, Color c) override;
    Vec2 outputSize() const override;

    SDL_Renderer* renderer() const { return m_renderer; }

private:
    SDL_Renderer* m_renderer;
    std::shared_ptr<bool> m_alive;  // shared with textures: false once the backend is gone
    float m_height = 0;             // output height of this frame, for the y flip
};

}  // namespace tumblet
