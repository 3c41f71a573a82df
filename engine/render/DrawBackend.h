#pragma once
// The drawing backend: the one interface between the engine's draw lists and a renderer. The SDL
// backend draws through an SDL_Renderer; the headless backend draws nothing and creates no textures,
// so scenes run without a window and without rasterising text.
//
// Coordinates are screen pixels with the origin at the lower left (the engine's convention); a
// backend flips them to its own.

#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Surface;

namespace tumblet {

/// A texture owned by a backend. Width and height in pixels.
class Texture {
public:
    virtual ~Texture() = default;
    int width() const { return m_width; }
    int height() const { return m_height; }

protected:
    Texture(int w, int h) : m_width(w), m_height(h) {}

private:
    int m_width, m_height;
};

/// A part of a texture in 0..1 texture coordinates (u to the right, v downwards as in the image).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

/// One textured, tinted, possibly turned rectangle.
struct DrawQuad {
    const Texture* texture = nullptr;  ///< nullptr: a plain rectangle of `tint`
    Vec2 center;                       ///< screen pixels, origin lower left
    Vec2 size;                         ///< screen pixels (before rotation)
    float angleDegrees = 0;            ///< counter-clockwise, about the centre
    Color tint = Color::white();
    UvRect uv;
    bool flipX = false, flipY = false;
};

/// One picture of a batch: a rectangle of the batch's texture (pixels, y down) drawn into an
/// axis-aligned screen rectangle (pixels, origin lower left; x, y its lower left corner), with the
/// flips of a tile map: mirrored horizontally, vertically, and across its diagonal (applied first).
struct BatchQuad {
    enum Flip : std::uint8_t { kFlipX = 1, kFlipY = 2, kFlipDiagonal = 4 };
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    float x = 0, y = 0, w = 0, h = 0;
    std::uint8_t flips = 0;
};

class DrawBackend {
public:
    virtual ~DrawBackend() = default;

    /// False for the headless backend: callers skip loading images and rasterising text.
    virtual bool drawsPixels() const = 0;
    /// A number unique to this backend instance in the process (caches keyed by it never see a
    /// texture of a backend that is gone).
    std::uint64_t serial() const { return m_serial; }

    /// A texture from 32-bit RGBA pixels (any SDL pixel format; converted as needed). nullptr headless.
    virtual std::shared_ptr<Texture> createTexture(SDL_Surface& pixels) = 0;
    /// A texture from an image file (PNG); throws std::runtime_error with the file's name. nullptr headless.
    virtual std::shared_ptr<Texture> loadImage(const std::string& path) = 0;

    /// Starts a frame: clears to `background`.
    virtual void beginFrame(Color background) = 0;
    virtual void drawQuad(const DrawQuad& q) = 0;
    /// Draws many parts of one texture with one tint (a tile layer's visible tiles). The default
    /// draws each as a quad; backends override it to set the texture's state once.
    virtual void drawBatch(const Texture& texture, Color tint, const BatchQuad* quads, std::size_t count);
    virtual void drawLine(Vec2 a, Vec2 b, Color c) = 0;
    /// The drawing surface's size in pixels.
    virtual Vec2 outputSize() const = 0;

    /// Textures created so far (tests use it to see that text is rasterised once per change).
    std::uint64_t texturesCreated() const { return m_texturesCreated; }

protected:
    DrawBackend();
    void countTexture() { ++m_texturesCreated; }

private:
    std::uint64_t m_serial;
    std::uint64_t m_texturesCreated = 0;
};

/// Draws nothing; used headless. The drawing module does not even build its draw lists for it.
class HeadlessBackend final : public DrawBackend {
public:
    bool drawsPixels() const override { return false; }
    std::shared_ptr<Texture> createTexture(SDL_Surface&) override { return nullptr; }
    std::shared_ptr<Texture> loadImage(const std::string&) override { return nullptr; }
    void beginFrame(Color) override {}
    void drawQuad(const DrawQuad&) override {}
    void drawBatch(const Texture&, Color, const BatchQuad*, std::size_t) override {}
    void drawLine(Vec2, Vec2, Color) override {}
    Vec2 outputSize() const override { return {0, 0}; }
};

}  // namespace tumblet
