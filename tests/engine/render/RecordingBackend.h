#pragma once
// A drawing backend for tests: it "draws" by recording what it was asked to draw, and makes
// textures that only know their size (text is still rasterised for real, so sizes are true).

#include "engine/render/DrawBackend.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace tumblet::test {

class FakeTexture : public Texture {
public:
    FakeTexture(int w, int h) : Texture(w, h) {}
};

class RecordingBackend : public DrawBackend {
public:
    struct Line {
        Vec2 a, b;
        Color color;
    };
    bool drawsPixels() const override { return true; }
    std::shared_ptr<Texture> createTexture(SDL_Surface& s) override {
        countTexture();
        return keep(std::make_shared<FakeTexture>(s.w, s.h));
    }
    std::shared_ptr<Texture> loadImage(const std::string& path) override {
        countTexture();
        images.push_back(path);
        return keep(std::make_shared<FakeTexture>(64, 64));
    }
    /// Textures made and not yet let go by their holders.
    int liveTextures() const {
        int n = 0;
        for (const auto& t : made) n += !t.expired();
        return n;
    }
    void beginFrame(Color c) override {
        background = c;
        quads.clear();
        lines.clear();
        ++frames;
    }
    void drawQuad(const DrawQuad& q) override { quads.push_back(q); }
    void drawLine(Vec2 a, Vec2 b, Color c) override { lines.push_back({a, b, c}); }
    Vec2 outputSize() const override { return size; }

    Vec2 size{1080, 1920};
    Color background;
    std::vector<DrawQuad> quads;
    std::vector<Line> lines;
    std::vector<std::string> images;
    int frames = 0;
    std::vector<std::weak_ptr<Texture>> made;

private:
    std::shared_ptr<Texture> keep(std::shared_ptr<Texture> t) {
        made.push_back(t);
        return t;
    }
};

}  // namespace tumblet::test
