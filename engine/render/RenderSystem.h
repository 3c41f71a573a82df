#pragma once
// The drawing module: at step 9 of each frame it clears the screen to the main camera's background,
// draws the world renderers (sprites and world text) in sorting order, then the debug overlay
// (lines, rays, collider outlines) when it is on. The UI module draws its canvases after it. The
// window loop presents the frame afterwards.
//
// It owns the drawing backend: headless by default (nothing is drawn, no draw list is built); the
// window loop, tests and benchmarks give it an SDL backend. It also sets Engine::worldToScreen, so
// that scripted input at world positions goes through the main camera.

#include "engine/core/Engine.h"
#include "engine/render/DrawBackend.h"
#include "engine/render/TextTexture.h"
#include "engine/render/WorldView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tumblet {

class Camera;
class Renderer;

class RenderSystem : public EngineModule {
public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;
    int order() const override { return 50; }

    DrawBackend& backend() { return *m_backend; }
    void setBackend(std::unique_ptr<DrawBackend> backend);

    /// See Camera::main().
    Camera* mainCamera() const;
    /// The main camera's projection now (an identity view of the screen when there is no camera).
    WorldView worldView() const;
    /// Screen pixels (origin lower left) to world through the main camera (without one: world units
    /// are screen pixels around the screen's centre, as drawn).
    Vec3 screenToWorld(Vec3 screen) const;
    /// The drawing order of an object: the highest sorting order of its enabled renderers, or none.
    static std::optional<int> sortingOrderOf(const GameObject& g);

    /// The debug overlay (lines, rays, collider outlines, and a line of the frame's step times at the
    /// bottom left, refreshed twice a second). F1 toggles it.
    bool debugOverlay() const { return m_debugOverlay; }
    void setDebugOverlay(bool on) { m_debugOverlay = on; }
    void addDebugLine(Vec3 a, Vec3 b, Color c, float duration);

    // Used by the components.
    void addCamera(Camera& c);
    void removeCamera(Camera& c);
    void addRenderer(Renderer& r);
    void removeRenderer(Renderer& r);

    /// Draws `text` over everything drawn this frame, in white on dark red across the top of the
    /// screen (a live reload's error: file and place). Call after Engine::frame, before presenting.
    void drawNotice(const std::string& text);

    void onSceneLoaded() override;
    void draw() override;

private:
    void drawOverlay(const WorldView& view);
    void drawFrameTimings();

    struct DebugLine {
        Vec3 a, b;
        Color color;
        double until;
        int frame;
    };
    Engine& m_engine;
    std::unique_ptr<DrawBackend> m_backend;
    std::vector<Camera*> m_cameras;
    std::vector<Renderer*> m_renderers;
    std::vector<DebugLine> m_lines;
    bool m_debugOverlay = false;
    bool m_releaseUnusedTextures = false;
    int m_releaseFontsIn = 0;  // draws until the fonts no label asked for since the load are closed
    TextTexture m_timingsText;
    TextTexture m_noticeText;
    std::string m_timingsLine;
    double m_timingsShownAt = -1;
};

}  // namespace tumblet
