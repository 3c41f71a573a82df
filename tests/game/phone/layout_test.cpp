// The layout of every scene on every phone shape: each canvas laid out for the window, every element
// that takes presses and every caption walked, as the dump gives them to tools outside the game
// (screenRect, interactive). Fails on an element cut by the window, two that overlap, a touch
// target or a caption below the minimum, naming scene, shape and element; once with the scene as it
// opens, once with its pause layer open and, for the games with a results panel, once with that
// panel up.
//
// Sizes are checked at the device's scale: a phone (long side at least 1.7 times the short one) is
// taken as 432 CSS pixels wide, a tablet as 768, so a 1080 x 2400 phone has 2.5 pixels a CSS pixel.
// A touch target must be 44 CSS pixels on its short side (110 pixels there), a caption 12 CSS
// pixels tall. A game shown in the other orientation than its own (a landscape game on a portrait
// phone) asks the player to turn the phone; while that hint is up only cuts are checked, and once it
// has gone (the player keeps the phone as it is) the scene is checked whole again. The menus reflow
// instead and are checked whole on every shape, as are the pause layer and the results.

#include "PhoneTest.h"

#include "engine/assets/Dump.h"
#include "engine/render/Camera.h"
#include "engine/render/Fonts.h"
#include "engine/render/TextAnchor.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/DuoyuWenben.h"
#include "game/ui/ReadTextConfig.h"
#include "game/ui/UIBase.h"

#include <SDL.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>

namespace phone_test {
namespace {

struct Shape {
    const char* name;
    int w, h;
};

const Shape kShapes[] = {
    {"9:16", 720, 1280},  {"9:16", 1080, 1920}, {"9:19.5", 1080, 2340}, {"9:20", 1080, 2400}, {"9:20", 1440, 3200},
    {"3:4", 768, 1024},   {"3:4", 1536, 2048},  {"16:9", 1280, 720},    {"16:9", 1920, 1080}, {"19.5:9", 2340, 1080},
    {"20:9", 2400, 1080}, {"20:9", 3200, 1440}, {"4:3", 1024, 768},     {"4:3", 2048, 1536},
};

const char* const kScenes[] = {"start", "games",  "150",     "300",    "500", "1000", "platformer", "platformer2",
                               "rooms", "rhythm", "topdown", "online", "ui",  "net",  "animdemo"};

// Opened: as the scene opens; HintGone: after the time the turn-the-phone hint stays up; Paused:
// with the pause layer open; Overlay: with a results panel or a menu's layer up.
enum class Mode { Opened, HintGone, Paused, Overlay };

// A panel over a scene: a results panel as the game shows it at the end of a round (the objects it
// shows, a text the game fills in there) or a layer opened over a menu; and which parts are on top
// (the rest of the scene is under its shade).
struct Overlay {
    const char* scene;
    std::vector<std::string> show;
    std::string layer;   // a UIBase opened
    std::string filled;  // a label the game writes when it shows the panel
    std::vector<std::string> onTop;
};

const std::vector<std::string> kBoxDropEnd{"Canvas/ResultPanel", "Canvas/ScoreDisplay", "Canvas/ResultButtons"};
std::vector<std::string> with(std::vector<std::string> v, const char* extra) {
    v.push_back(extra);
    return v;
}

const Overlay kOverlays[] = {
    {"start", {}, "Canvas", "", {"Canvas/QuitAsk"}},
    {"games", {}, "Canvas/Settings", "", {"Canvas/Settings"}},
    {"150", with(kBoxDropEnd, "Canvas/GameOver"), "", "", with(with(kBoxDropEnd, "Canvas/GameOver"), "PauseLayer")},
    {"150", with(kBoxDropEnd, "Canvas/Congrats"), "", "", with(with(kBoxDropEnd, "Canvas/Congrats"), "PauseLayer")},
    {"1000", with(kBoxDropEnd, "Canvas/Congrats"), "", "", with(with(kBoxDropEnd, "Canvas/Congrats"), "PauseLayer")},
    {"rhythm", {"Canvas/Results"}, "", "Canvas/Results/Panel/Lines", {"Canvas/Results", "PauseLayer"}},
};

struct Box {
    std::string path;
    float x, y, w, h;
    bool interactive;
    float captionPx;  // drawn font size in pixels; 0 for no caption
    float right() const { return x + w; }
    float top() const { return y + h; }
};

bool under(const std::string& path, const std::string& ancestor) {
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 && path[ancestor.size()] == '/';
}

class LayoutCheck : public PhoneTest {
protected:
    /// The faults of the scene on a shape, one line each.
    std::vector<std::string> faults(const char* scene, const Shape& shape, Mode mode, const Overlay* overlay = nullptr) {
        engine->setHeadlessScreenSize({static_cast<float>(shape.w), static_cast<float>(shape.h)});
        load(scene);
        frames(3);
        if (mode == Mode::HintGone) frames(20, 1.0 / 3);
        if (mode == Mode::Paused) {
            key(Key::Escape);
            frames(40);
        }
        if (mode == Mode::Overlay) {
            frames(20, 1.0 / 3);  // a round takes longer than the hint to turn the phone stays
            for (const auto& path : overlay->show) at(path).setActive(true);
            if (!overlay->layer.empty()) at(overlay->layer).getComponent<UIBase>()->OpenLayer();
            if (!overlay->filled.empty())
                at(overlay->filled).getComponent<Text>()->setText("Hits 61\nMisses 7\nBest combo 24\nScore 9120\nBest 9120");
            frames(40);
        }
        const bool pauseOpen = mode == Mode::Paused;
        auto onTop = [&](const std::string& path) {
            if (mode == Mode::Paused) return under(path, "PauseLayer");  // the rest is under the layer's mask
            if (mode == Mode::Overlay)
                return std::any_of(overlay->onTop.begin(), overlay->onTop.end(),
                                   [&](const std::string& p) { return p == path || under(path, p); });
            return true;
        };
        const auto doc = SceneDump::dump(*engine);
        std::vector<std::string> controls;  // paths of the elements that take presses
        for (const auto& o : doc["objects"])
            if (o.value("interactive", false) && o["activeInHierarchy"].get<bool>()) controls.push_back(o["path"]);
        // The control an element belongs to: itself or its nearest ancestor that takes presses.
        auto controlOf = [&](const std::string& path) {
            std::string best;
            for (const auto& c : controls)
                if ((c == path || under(path, c)) && c.size() > best.size()) best = c;
            return best;
        };
        std::vector<Box> boxes;
        for (const auto& o : doc["objects"]) {
            if (!o.contains("screenRect") || !o["activeInHierarchy"].get<bool>()) continue;
            const std::string path = o["path"];
            if (!onTop(path)) continue;
            const auto& r = o["screenRect"];
            Box b{path, r[0], r[1], r[2], r[3], o["interactive"], 0};
            for (const auto& c : o["components"]) {
                if (c["type"] == "RectTransform") {
                    const float refH = c["fields"]["rect"][3];
                    if (refH > 0) b.captionPx = refH;  // reference height, turned into a scale below
                }
                if (c["type"] == "Text" && c["enabled"].get<bool>() && !c["fields"]["text"].get<std::string>().empty()) {
                    const float scale = b.captionPx > 0 ? b.h / b.captionPx : 1;
                    b.captionPx = c["fields"]["fontSize"].get<float>() * scale;
                    boxes.push_back(b);
                    b.path.clear();
                    break;
                }
            }
            if (!b.path.empty() && b.interactive) {
                b.captionPx = 0;
                boxes.push_back(b);
            }
        }
        // Where the game asks to turn the phone, the scene is not meant to be played as it stands.
        bool turnHintUp = false;
        std::vector<std::string> hidden = mode == Mode::Overlay ? overlay->show : std::vector<std::string>{};
        for (const auto& o : doc["objects"]) {
            if (o["path"] == "PauseLayer/TurnHint") turnHintUp = o["activeInHierarchy"];
            if (o["activeInHierarchy"].get<bool>()) std::erase(hidden, o["path"].get<std::string>());
        }
        const bool ownOrientation = !(mode == Mode::Opened && turnHintUp);
        const float shortSide = static_cast<float>(std::min(shape.w, shape.h));
        const float longSide = static_cast<float>(std::max(shape.w, shape.h));
        const float cssPx = shortSide / (longSide / shortSide >= 1.7f ? 432.0f : 768.0f);
        std::vector<std::string> out;
        auto fault = [&](const std::string& what) {
            std::ostringstream s;
            s << scene
              << (pauseOpen                ? std::string(" (paused)")
                  : mode == Mode::Overlay  ? " (with " + overlay->onTop.front() + ")"
                  : mode == Mode::HintGone ? std::string(" (later)")
                                           : std::string())
              << " at " << shape.w << "x" << shape.h << " (" << shape.name << "): " << what;
            out.push_back(s.str());
        };
        for (const auto& path : hidden) fault(path + " is not shown");
        if (mode == Mode::HintGone && turnHintUp) fault("the turn hint is still up");
        for (const Box& b : boxes) {
            if (b.x < -1 || b.y < -1 || b.right() > shape.w + 1 || b.top() > shape.h + 1)
                fault(b.path + " is cut by the window edge");
            if (!ownOrientation) continue;
            if (b.interactive && std::min(b.w, b.h) + 0.5f < 44 * cssPx)
                fault(b.path + " is a touch target of " + std::to_string(static_cast<int>(std::min(b.w, b.h))) + " px, under " +
                      std::to_string(static_cast<int>(44 * cssPx)));
            if (b.captionPx > 0 && b.captionPx + 0.5f < 12 * cssPx)
                fault(b.path + " has a caption of " + std::to_string(static_cast<int>(b.captionPx)) + " px, under " +
                      std::to_string(static_cast<int>(12 * cssPx)));
        }
        if (!ownOrientation) return out;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                if (under(a.path, b.path) || under(b.path, a.path)) continue;  // a button's own label
                const std::string control = controlOf(a.path);
                if (!control.empty() && control == controlOf(b.path)) continue;  // the label and caption of one key
                const float ox = std::min(a.right(), b.right()) - std::max(a.x, b.x);
                const float oy = std::min(a.top(), b.top()) - std::max(a.y, b.y);
                if (ox > 1 && oy > 1) fault(a.path + " overlaps " + b.path);
            }
        return out;
    }
};

class LayoutTest : public LayoutCheck, public ::testing::WithParamInterface<const char*> {};

std::string listed(const std::vector<std::string>& faults) {
    std::ostringstream list;
    for (const auto& f : faults) list << "\n  " << f;
    return list.str();
}

TEST_P(LayoutTest, NothingIsCutOrOverlapsAndEveryTargetAndCaptionIsBigEnough) {
    std::vector<std::string> all;
    const std::string scene = GetParam();
    for (const Shape& shape : kShapes)
        for (Mode mode : {Mode::Opened, Mode::HintGone, Mode::Paused}) {
            if (mode == Mode::Paused && (scene == "start" || scene == "games")) continue;
            const auto f = faults(GetParam(), shape, mode);
            all.insert(all.end(), f.begin(), f.end());
        }
    EXPECT_TRUE(all.empty()) << all.size() << " layout faults:" << listed(all);
}

class OverlayLayoutTest : public LayoutCheck {};

TEST_F(OverlayLayoutTest, ResultPanelsAndMenuLayersFitEveryShape) {
    std::vector<std::string> all;
    for (const Overlay& overlay : kOverlays)
        for (const Shape& shape : kShapes) {
            const auto f = faults(overlay.scene, shape, Mode::Overlay, &overlay);
            all.insert(all.end(), f.begin(), f.end());
        }
    EXPECT_TRUE(all.empty()) << all.size() << " layout faults:" << listed(all);
}

INSTANTIATE_TEST_SUITE_P(Scenes, LayoutTest, ::testing::ValuesIn(kScenes));

}  // namespace
}  // namespace phone_test

namespace phone_test {
namespace {

// The net scene's error line wraps to two lines in most languages: its box holds two lines of its
// font, and neither the Send button above it nor the message list (below it upright, beside it
// sideways) covers it.
TEST_F(LayoutCheck, TheNetErrorHasRoomForTwoLinesClearOfTheButtonAndTheList) {
    for (const Shape& shape : {kShapes[3], kShapes[6], kShapes[10]}) {
        engine->setHeadlessScreenSize({static_cast<float>(shape.w), static_cast<float>(shape.h)});
        load("net");
        frames(2);
        const auto doc = SceneDump::dump(*engine);
        auto rect = [&](const std::string& path) {
            for (const auto& o : doc["objects"])
                if (o["path"] == path)
                    return std::array<float, 4>{o["screenRect"][0], o["screenRect"][1], o["screenRect"][2], o["screenRect"][3]};
            ADD_FAILURE() << path << " not in the scene";
            return std::array<float, 4>{};
        };
        auto apart = [](const std::array<float, 4>& a, const std::array<float, 4>& b) {
            return a[0] + a[2] <= b[0] || b[0] + b[2] <= a[0] || a[1] + a[3] <= b[1] || b[1] + b[3] <= a[1];
        };
        const auto error = rect("Canvas/NetError"), list = rect("Canvas/ListPanel"), send = rect("Canvas/SendButton");
        const float scale = error[2] / at("Canvas/NetError").getComponent<RectTransform>()->sizeDelta.x;
        const int font = at("Canvas/NetError").getComponent<Text>()->fontSize();
        EXPECT_GE(error[3], 2 * 1.5f * font * scale) << shape.w << "x" << shape.h;
        EXPECT_TRUE(apart(error, list)) << "the list covers the error at " << shape.w << "x" << shape.h;
        EXPECT_LE(error[1] + error[3], send[1]) << "the button covers the error at " << shape.w << "x" << shape.h;
    }
}

// A caption or label drawn on a key or button stays inside it in every language of the text table:
// its picture as the label draws it (wrapped at its box's width, placed by its alignment) lies
// within the control, so a caption that wraps to two lines does not spill below its key.
TEST_F(LayoutCheck, EveryCaptionOnAControlLiesWithinItInEveryLanguage) {
    const SystemLanguage languages[] = {
        SystemLanguage::English,    SystemLanguage::ChineseSimplified, SystemLanguage::Arabic,     SystemLanguage::Japanese,
        SystemLanguage::Thai,       SystemLanguage::Turkish,           SystemLanguage::Portuguese, SystemLanguage::Spanish,
        SystemLanguage::Indonesian, SystemLanguage::Vietnamese};
    std::vector<std::string> all;
    for (const char* scene : kScenes)
        for (const Shape& shape : {kShapes[0], kShapes[3], kShapes[6], kShapes[10], kShapes[13]}) {
            engine->setHeadlessScreenSize({static_cast<float>(shape.w), static_cast<float>(shape.h)});
            load(scene);
            frames(3);
            key(Key::Escape);  // the pause layer's buttons too
            frames(40);
            const auto doc = SceneDump::dump(*engine);
            std::map<std::string, std::array<float, 4>> controls;  // path -> screen rectangle
            for (const auto& o : doc["objects"])
                if (o.value("interactive", false) && o["activeInHierarchy"].get<bool>())
                    controls[o["path"]] = {o["screenRect"][0], o["screenRect"][1], o["screenRect"][2], o["screenRect"][3]};
            for (const auto& o : doc["objects"]) {
                const std::string path = o["path"];
                if (!o.contains("screenRect") || !o["activeInHierarchy"].get<bool>() || controls.count(path)) continue;
                const std::array<float, 4>* control = nullptr;
                std::size_t depth = 0;
                for (const auto& [c, r] : controls)
                    if (under(path, c) && c.size() > depth) control = &r, depth = c.size();
                // The label as the dump gives it (several copies of one template may share a path).
                const nlohmann::ordered_json *rect = nullptr, *text = nullptr, *wording = nullptr;
                for (const auto& c : o["components"]) {
                    if (c["type"] == "RectTransform") rect = &c["fields"];
                    if (c["type"] == "Text" && c["enabled"].get<bool>()) text = &c["fields"];
                    if (c["type"] == "DuoyuWenben") wording = &c["fields"];
                }
                if (!control || !rect || !text || (*text)["text"].get<std::string>().empty()) continue;
                const float refW = (*rect)["rect"][2], refH = (*rect)["rect"][3];
                const float scale = refH > 0 ? o["screenRect"][3].get<float>() / refH : 1;
                const auto alignment = static_cast<TextAnchor>((*text)["alignment"].get<int>());
                const int fontSize = (*text)["fontSize"];
                std::vector<std::pair<std::string, std::string>> shown{{"", (*text)["text"]}};
                if (wording) {
                    shown.clear();
                    for (SystemLanguage language : languages)
                        shown.emplace_back(ReadTextConfig::ColumnFor(language),
                                           DuoyuWenben::text((*wording)["group"], (*wording)["key"], language));
                }
                for (const auto& [column, words] : shown) {
                    TextRaster::Layout layout;
                    layout.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
                    layout.align = lineAlign(alignment);
                    layout.wrapWidth = (*text)["wrap"].get<bool>() ? static_cast<int>(std::lround(refW * scale)) : 0;
                    SDL_Surface* picture = TextRaster::render(words, layout);
                    if (!picture) continue;
                    const float w = static_cast<float>(picture->w), h = static_cast<float>(picture->h);
                    SDL_FreeSurface(picture);
                    const float bx = o["screenRect"][0], by = o["screenRect"][1], bw = o["screenRect"][2],
                                bh = o["screenRect"][3];
                    const Vec2 f = anchorFraction(alignment);
                    const float x = bx + (bw - w) * f.x, y = by + (bh - h) * f.y;
                    const auto& k = *control;
                    if (x < k[0] - 1 || y < k[1] - 1 || x + w > k[0] + k[2] + 1 || y + h > k[1] + k[3] + 1)
                        all.push_back(std::string(scene) + " at " + std::to_string(shape.w) + "x" + std::to_string(shape.h) +
                                      ": " + path + (column.empty() ? "" : " in " + column) + " (\"" + words +
                                      "\") spills out of its control by " +
                                      std::to_string(static_cast<int>(std::max(
                                          std::max(k[0] - x, k[1] - y), std::max(x + w - k[0] - k[2], y + h - k[1] - k[3])))) +
                                      " px");
                }
            }
        }
    EXPECT_TRUE(all.empty()) << all.size() << " captions out of their controls:" << listed(all);
}

}  // namespace
}  // namespace phone_test

namespace phone_test {
namespace {

// The rooms' camera shows the room the hero stands in whole on screen and clear of the pad, the
// buttons, the title and the hint, on every shape, whether the scene opened so or the window
// turned. Sideways the room is as large as the controls leave room for, more than half the
// window's height (the upright view would leave it under half); upright, above the pad and below
// the texts, it still takes a third of the height.
TEST_F(LayoutCheck, TheCurrentRoomFitsBetweenTheControls) {
    const char* const controls[] = {"Canvas/Up",     "Canvas/Down", "Canvas/Left",  "Canvas/Right",
                                    "Canvas/NewMap", "Canvas/Map",  "Canvas/Title", "Canvas/Hint"};
    for (const Shape& shape : kShapes) {
        const bool sideways = shape.w > shape.h;
        for (bool turned : {false, true}) {
            const std::string where = std::to_string(shape.w) + "x" + std::to_string(shape.h) + (turned ? " after a turn" : "");
            const Vec2 screen{static_cast<float>(shape.w), static_cast<float>(shape.h)};
            engine->setHeadlessScreenSize(turned ? Vec2{screen.y, screen.x} : screen);
            load("rooms");
            frames(3);
            if (turned) {
                engine->setHeadlessScreenSize(screen);
                frames(3);
            }
            // The hero's room: the cell of the 6-unit grid it stands in, walls included.
            const Vec3 hero = at("Hero").transform().position();
            const Vec3 centre{std::round(hero.x / 6) * 6, std::round(hero.y / 6) * 6, 0};
            const Camera& cam = *at("Main Camera").getComponent<Camera>();
            const Vec3 low = cam.worldToScreenPoint(centre - Vec3{3, 3, 0}),
                       high = cam.worldToScreenPoint(centre + Vec3{3, 3, 0});
            EXPECT_GE(low.x, 0) << where;
            EXPECT_GE(low.y, 0) << where;
            EXPECT_LE(high.x, screen.x) << where;
            EXPECT_LE(high.y, screen.y) << where;
            EXPECT_GT(high.y - low.y, (sideways ? 0.5f : 0.33f) * screen.y) << where;
            const auto doc = SceneDump::dump(*engine);
            for (const char* path : controls)
                for (const auto& o : doc["objects"])
                    if (o["path"] == path) {
                        const float x = o["screenRect"][0], y = o["screenRect"][1], w = o["screenRect"][2],
                                    h = o["screenRect"][3];
                        const bool apart = x + w <= low.x || high.x <= x || y + h <= low.y || high.y <= y;
                        EXPECT_TRUE(apart) << path << " covers the room at " << where;
                    }
        }
    }
}

}  // namespace
}  // namespace phone_test

namespace phone_test {
namespace {

// While a game shown the other way round asks to turn the phone, the hint stands where it hides
// nothing the player needs in those first seconds, in every scene on every shape: no key, button or
// other control, no caption, and no rhythm lane (the first notes come down while it is up).
TEST_F(LayoutCheck, TheTurnHintCoversNoControlNoCaptionAndNoLane) {
    const std::map<std::string, std::vector<std::string>> alsoClear{{"rhythm", {"Canvas/Field"}}};
    std::vector<std::string> all;
    int hints = 0;
    for (const char* scene : kScenes)
        for (const Shape& shape : kShapes) {
            if (std::string(scene) == "start" || std::string(scene) == "games") continue;  // the menus reflow instead
            engine->setHeadlessScreenSize({static_cast<float>(shape.w), static_cast<float>(shape.h)});
            load(scene);
            frames(3);
            if (!shown("PauseLayer/TurnHint")) continue;
            ++hints;
            const auto doc = SceneDump::dump(*engine);
            auto rect = [](const nlohmann::ordered_json& o) {
                return std::array<float, 4>{o["screenRect"][0], o["screenRect"][1], o["screenRect"][2], o["screenRect"][3]};
            };
            std::array<float, 4> hint{};
            for (const auto& o : doc["objects"])
                if (o["path"] == "PauseLayer/TurnHint") hint = rect(o);
            const auto extra = alsoClear.find(scene);
            for (const auto& o : doc["objects"]) {
                const std::string path = o["path"];
                if (path == "PauseLayer" || under(path, "PauseLayer") || !o.contains("screenRect") ||
                    !o["activeInHierarchy"].get<bool>())
                    continue;
                bool caption = false;
                for (const auto& c : o["components"])
                    if (c["type"] == "Text" && c["enabled"].get<bool>() && !c["fields"]["text"].get<std::string>().empty())
                        caption = true;
                const bool lane =
                    extra != alsoClear.end() && std::any_of(extra->second.begin(), extra->second.end(),
                                                            [&](const std::string& p) { return path == p || under(path, p); });
                if (!caption && !lane && !o["interactive"].get<bool>()) continue;
                const auto r = rect(o);
                const bool apart = hint[0] + hint[2] <= r[0] + 1 || r[0] + r[2] <= hint[0] + 1 || hint[1] + hint[3] <= r[1] + 1 ||
                                   r[1] + r[3] <= hint[1] + 1;
                if (!apart)
                    all.push_back(std::string(scene) + " at " + std::to_string(shape.w) + "x" + std::to_string(shape.h) +
                                  ": the turn hint covers " + path);
            }
        }
    EXPECT_GT(hints, 40) << "the scenes shown the other way round ask to turn the phone";
    EXPECT_TRUE(all.empty()) << all.size() << " places where the turn hint covers something:" << listed(all);
}

}  // namespace
}  // namespace phone_test

namespace phone_test {
namespace {

// Sideways, what a landscape game puts at the screen's sides hangs from them: the animation demo's
// Jump and Dive keys and top-down's stick keep to the lower corners on a 20:9 phone as on a 16:9
// one, rather than stay near the middle; and top-down's title and hint stand above the arena's top
// wall, not over it.
TEST_F(LayoutCheck, SidewaysTheCornerKeysHangFromTheCornersAndTheTopTextsClearTheArena) {
    auto rectOf = [](const nlohmann::ordered_json& doc, const std::string& path) {
        for (const auto& o : doc["objects"])
            if (o["path"] == path)
                return std::array<float, 4>{o["screenRect"][0], o["screenRect"][1], o["screenRect"][2], o["screenRect"][3]};
        ADD_FAILURE() << path << " not in the scene";
        return std::array<float, 4>{};
    };
    for (const Shape& shape : kShapes) {
        if (shape.w <= shape.h) continue;
        const std::string where = std::to_string(shape.w) + "x" + std::to_string(shape.h);
        engine->setHeadlessScreenSize({static_cast<float>(shape.w), static_cast<float>(shape.h)});
        load("animdemo");
        frames(3);
        auto doc = SceneDump::dump(*engine);
        const auto jump = rectOf(doc, "Canvas/Jump"), dive = rectOf(doc, "Canvas/Dive");
        EXPECT_LT(jump[0], 0.08f * shape.w) << "Jump stands away from the left edge at " << where;
        EXPECT_GT(dive[0] + dive[2], 0.92f * shape.w) << "Dive stands away from the right edge at " << where;
        EXPECT_LT(jump[1], 0.25f * shape.h) << where;
        EXPECT_LT(dive[1], 0.25f * shape.h) << where;

        load("topdown");
        frames(3);
        doc = SceneDump::dump(*engine);
        EXPECT_LT(rectOf(doc, "Canvas/Stick")[0], 0.08f * shape.w) << "the stick stands away from the left edge at " << where;
        const Camera& cam = *at("Main Camera").getComponent<Camera>();
        const Transform& wall = at("WallTop").transform();
        const float wallTop = cam.worldToScreenPoint(wall.position() + Vec3{0, 0.15f, 0}).y;
        for (const char* path : {"Canvas/Title", "Canvas/Hint"})
            EXPECT_GE(rectOf(doc, path)[1], wallTop - 1) << path << " runs over the arena's top wall at " << where;
    }
}

}  // namespace
}  // namespace phone_test
