#pragma once
// The SDL backend: draws quads and lines through an SDL_Renderer (a window's, or a software
// renderer on a surface in tests and benchmarks). Does not own the renderer; textures it created
// stay safe to release after the backend is gone.

#include "engine/render/DrawBackend.h"

#include <SDL_rect.h>

#include <vector>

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

    /// The parts of a picture its texture keeps, in picture pixels: the whole picture, or, for a
    /// picture of at least kFrameMinSize pixels a side (RGBA32) whose middle is transparent over
    /// at least half its area, the borders around that middle (top, bottom, left, right; empty
    /// ones left out). What is left out is drawn as nothing, linear filtering included.
    static std::vector<SDL_Rect> pictureAreas(const SDL_Surface& rgba);
    static constexpr int kFrameMinSize = 64;

private:
    SDL_Renderer* m_renderer;
    std::shared_ptr<bool> m_alive;  // shared with textures: false once the backend is gone
    float m_height = 0;             // output height of this frame, for the y flip
};

}  // namespace tumblet
