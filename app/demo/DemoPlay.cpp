/*
 * Sets up an engine fed by a scripted input, plays one round in it and gathers what the round left
 * behind into a DemoResult. Pointer helpers only queue an event for the coming frame, so nothing
 * happens until step() runs that frame; positions are read back from the scene between steps to
 * aim the next event. With a screenshot folder set, the engine also draws into an in-memory
 * surface, which is saved at chosen moments. The engine must let go of its drawing backend before
 * the renderer under it is destroyed.
 */
#include "app/demo/DemoPlay.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlDrawBackend.h"
#include "game/boxdrop/BoxPlayer.h"
#include "game/boxdrop/BoxShengcheng.h"
#include "game/foundation/PlayerDataManager.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <stdexcept>

namespace tumblet::demo {
namespace {

// The fixed time step ties frame counts to game time whatever the machine's speed: 30 frames are
// half a second.
constexpr double kFrame = 1.0 / 60.0;

/// Frames drawn into an off-screen surface by the SDL software renderer, for screenshots.
class OffscreenPicture {
public:
    OffscreenPicture(Engine& engine, int w, int h) {
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!m_surface) throw std::runtime_error(std::string("cannot make a picture: ") + SDL_GetError());
        m_renderer = SDL_CreateSoftwareRenderer(m_surface);
        if (!m_renderer) throw std::runtime_error(std::string("cannot draw a picture: ") + SDL_GetError());
        engine.setHeadless(false);
        // The screen matches the surface, so a position in screen pixels is also a pixel of the
        // picture.
        engine.setScreenSize({static_cast<float>(w), static_cast<float>(h)});
        engine.module<RenderSystem>().setBackend(std::make_unique<SdlDrawBackend>(m_renderer));
    }
    ~OffscreenPicture() {
        // The engine's backend must go first; the caller resets it before this runs.
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        // The surface goes after the renderer, which draws into its pixels.
        if (m_surface) SDL_FreeSurface(m_surface);
    }
    void save(const std::filesystem::path& file) {
        // Saves whatever the last frame left on the surface; no frame is drawn here.
        if (IMG_SavePNG(m_surface, file.string().c_str()) != 0)
            throw std::runtime_error("cannot write " + file.string() + ": " + IMG_GetError());
    }

private:
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
};

class Player {
public:
    explicit Player(const DemoOptions& o) : m_options(o), m_script(m_engine) {
        // Seeded before any scene loads, so that random draws made while loading depend on the
        // seed too.
        m_engine.random().seed(o.seed);
        m_engine.setInputSource(&m_script);
        if (o.screenshotDir) {
            std::filesystem::create_directories(*o.screenshotDir);
            m_picture = std::make_unique<OffscreenPicture>(m_engine, 540, 960);
        }
    }
    ~Player() {
        // This body runs before the members are destroyed, and m_picture is the first of them to
        // go. Without the reset the engine would still hold a backend whose renderer is gone.
        if (m_picture) m_engine.module<RenderSystem>().setBackend(nullptr);
    }

    DemoResult run() {
        DemoResult r;
        m_engine.loadSceneNow("start");
        step(10);
        pressButton("Canvas/Level" + m_options.level);
        step(3);  // down, up (the click asks for the level), and the frame that loads it
        r.scene = m_engine.activeSceneName();
        // Checked before the instance pointers below are dereferenced, since they are expected to
        // come from the level's scene.
        if (r.scene != m_options.level) throw std::runtime_error("the menu button did not open the level " + m_options.level);

        BoxPlayer& ball = *BoxPlayer::instance;
        BoxShengcheng& field = *BoxShengcheng::instance;
        r.target = field.geshu;
        step(40);  // the ball settles on the bar

        // Aim: press on the ball, slide a little to the left, let go.
        const Vec3 at = ball.transform().position();
        pointerWorld(PointerAction::Down, at);
        step(1);
        // Offsets count from the position saved before the drag, not from the moving ball: 0.06 on
        // the first move, 0.6 on the tenth, which is where the release happens.
        for (int i = 1; i <= 10; ++i) {
            pointerWorld(PointerAction::Move, {at.x - 0.06f * i, at.y, 0});
            step(1);
        }
        pointerWorld(PointerAction::Up, {at.x - 0.6f, at.y, 0});
        step(1);
        if (ball.isGameOver) throw std::runtime_error("releasing the pointer did not start play");
        const double released = m_engine.time().time;

        // Tap boxes into the ball's path while it falls, then wait for the round end.
        int tapped = 0;
        bool playShot = false;
        // The default 90 seconds make about 5400 frames.
        const int maxFrames = static_cast<int>(m_options.maxSeconds / kFrame);
        for (int f = 0; f < maxFrames; ++f) {
            // Frame 25 is too early, so the taps fall on frames 50, 75, 100 and 125 with the
            // default of four.
            if (tapped < m_options.taps && f >= 30 && f % 25 == 0) {
                const Vec3 b = ball.transform().position();
                // Even counts go left and odd ones right, so the first box lands 0.05 to the left
                // of the ball and 1.2 below it.
                tap({b.x + 0.05f * ((tapped % 2) ? 1 : -1), b.y - 1.2f, 0});
                ++tapped;
            }
            // Runs before the step, so the frame that ends the round already sees the raised
            // score. Taking the larger value keeps a score above the target and makes repeats
            // harmless.
            if (m_options.reachTarget && ball.tshijian <= 0.05f)
                PlayerDataManager::Instance().Data().fenshu = std::max(PlayerDataManager::Instance().Data().fenshu, field.geshu);
            const int stock = field.playerGener;
            step(1);
            if (field.playerGener == stock - 1) ++r.placed;  // a power-up may add to the stock as well
            if (m_picture && !playShot && field.xisa.count() >= 40 && m_options.screenshotDir) {
                shot(r, "play.png");
                playShot = true;
            }
            if (ball.guoguan && ball.guoguan->activeInHierarchy()) {
                r.roundEnded = true;
                break;
            }
        }
        // Taken before the extra frames below, so the wait for the score display is not counted.
        r.seconds = m_engine.time().time - released;
        if (r.roundEnded && m_picture) {
            // 70 frames are about 1.17 seconds, a little more than the display needs.
            step(70);  // the score display rolls up in one second
            shot(r, m_options.reachTarget ? "result-congrats.png" : "result-gameover.png");
        }

        r.score = PlayerDataManager::Instance().Data().fenshu;
        r.stock = field.playerGener;
        const std::pair<const char*, Ref<GameObject>> results[] = {{"overShow", ball.overShow},
                                                                   {"overShowBtn", ball.overShowBtn},
                                                                   {"overShowFs", ball.overShowFs},
                                                                   {"guoguan", ball.guoguan},
                                                                   {"gongxi", ball.gongxi}};
        // Here field is the label's text and hides the BoxShengcheng reference of the same name. A
        // null object is listed as hidden, labelled "missing".
        for (const auto& [field, obj] : results) {
            const std::string label = std::string(field) + " (" + (obj ? obj->name() : "missing") + ")";
            (obj && obj->activeInHierarchy() ? r.shown : r.hidden).push_back(label);
        }
        r.log = Log::lines();
        return r;
    }

private:
    void step(int n) {
        for (int i = 0; i < n; ++i) m_engine.frame(kFrame);
    }
    // Events must carry the number of the frame that the following step() runs: at a count of 120
    // they are stamped 121.
    int nextFrame() const { return m_engine.time().frameCount + 1; }
    void pointerWorld(PointerAction a, Vec3 world) { m_script.pointerWorld(nextFrame(), a, world); }
    void tap(Vec3 world) { m_script.tapWorld(nextFrame(), world); }
    /// Presses and releases the pointer on a UI element (canvas units are screen pixels).
    void pressButton(const std::string& path) {
        GameObject* g = findPath(path);
        if (!g) throw std::runtime_error("the scene \"" + m_engine.activeSceneName() + "\" has no " + path);
        const Vec3 p = g->transform().position();
        m_script.pointer(nextFrame(), PointerAction::Down, Vec2{p.x, p.y});
        // The release comes one frame after the press, so the caller has to step at least twice
        // for a whole click.
        m_script.pointer(nextFrame() + 1, PointerAction::Up, Vec2{p.x, p.y});
    }
    // The engine looks up the first part, and each later part is sought from the transform found
    // before it: for "Canvas/Level150", first "Canvas", then "Level150" from there. Returns null
    // as soon as a part is not found.
    GameObject* findPath(const std::string& path) const {
        std::size_t start = 0;
        Transform* at = nullptr;
        while (start <= path.size()) {
            const std::size_t slash = path.find('/', start);
            const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!at) {
                GameObject* root = m_engine.find(part);
                at = root ? &root->transform() : nullptr;
            } else {
                at = at->find(part);
            }
            if (!at) return nullptr;
            // Needed to end the walk: npos + 1 wraps to 0 and would start the path again.
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return at ? &at->gameObject() : nullptr;
    }
    void shot(DemoResult& r, const char* name) {
        // Call only when m_picture exists, which implies that screenshotDir is set.
        const auto file = *m_options.screenshotDir / name;
        m_picture->save(file);
        r.screenshots.push_back(file.string());
    }

    // Held by reference, so the caller's options must outlive the Player.
    const DemoOptions& m_options;
    // Declaration order matters: the script is built from the engine, and the picture, declared
    // last, is destroyed while the engine still exists.
    Engine m_engine;
    ScriptedInput m_script;
    std::unique_ptr<OffscreenPicture> m_picture;
};

}  // namespace

// The engine is gone when this returns; the result holds only its own strings and numbers, so it
// stays valid.
DemoResult play(const DemoOptions& options) {
    Player p(options);
    return p.run();
}

}  // namespace tumblet::demo
