// The layout of every scene on every phone shape: each canvas laid out for the window, every element
// that takes presses and every caption walked, as the dump gives them to tools outside the game
// (screenRect, interactive). Fails on an element cut by the window, two that overlap, a touch
// target or a caption below the minimum, naming scene, shape and element; once with the scene as it
// opens and once with its pause layer open.
//
// Sizes are checked at the device's scale: a phone (long side at least 1.7 times the short one) is
// taken as 432 CSS pixels wide, a tablet as 768, so a 1080 x 2400 phone has 2.5 pixels a CSS pixel.
// A touch target must be 44 CSS pixels on its short side (110 pixels there), a caption 12 CSS
// pixels tall. A scene shown in the other orientation than its own (a landscape game on a portrait
// phone) asks the player to turn the phone; there only cuts are checked.

#include "PhoneTest.h"

#include "engine/assets/Dump.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

namespace phone_test {
namespace {

struct Shape {
    const char* name;
    int w, h;
};

const Shape kShapes[] = {
    {"9:16", 720, 1280},      {"9:16", 1080, 1920},     {"9:19.5", 1080, 2340}, {"9:20", 1080, 2400},
    {"9:20", 1440, 3200},     {"3:4", 768, 1024},       {"3:4", 1536, 2048},    {"16:9", 1280, 720},
    {"16:9", 1920, 1080},     {"19.5:9", 2340, 1080},   {"20:9", 2400, 1080},   {"20:9", 3200, 1440},
    {"4:3", 1024, 768},       {"4:3", 2048, 1536},
};

const char* const kScenes[] = {"start", "games", "150", "300", "500", "1000", "platformer", "platformer2",
                               "rooms", "rhythm", "topdown", "online", "ui", "net", "animdemo"};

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

class LayoutTest : public PhoneTest, public ::testing::WithParamInterface<const char*> {
protected:
    /// The faults of the scene on a shape, one line each.
    std::vector<std::string> faults(const char* scene, const Shape& shape, bool pauseOpen) {
        engine->setHeadlessScreenSize({static_cast<float>(shape.w), static_cast<float>(shape.h)});
        load(scene);
        frames(3);
        if (pauseOpen) {
            key(Key::Escape);
            frames(40);
        }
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
            if (pauseOpen && !under(path, "PauseLayer")) continue;  // under the layer's mask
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
        const bool portraitScene = engine->screenSize().x > 0 && sceneIsPortrait();
        const bool ownOrientation = portraitScene == (shape.h >= shape.w);
        const float shortSide = static_cast<float>(std::min(shape.w, shape.h));
        const float longSide = static_cast<float>(std::max(shape.w, shape.h));
        const float cssPx = shortSide / (longSide / shortSide >= 1.7f ? 432.0f : 768.0f);
        std::vector<std::string> out;
        auto fault = [&](const std::string& what) {
            std::ostringstream s;
            s << scene << (pauseOpen ? " (paused)" : "") << " at " << shape.w << "x" << shape.h << " (" << shape.name << "): " << what;
            out.push_back(s.str());
        };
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

    bool sceneIsPortrait() const {
        const auto& s = engine->sceneSettings();
        if (auto it = s.find("referenceResolution"); it != s.end() && it->is_array() && it->size() == 2)
            return (*it)[1].get<float>() >= (*it)[0].get<float>();
        return true;
    }
};

TEST_P(LayoutTest, NothingIsCutOrOverlapsAndEveryTargetAndCaptionIsBigEnough) {
    std::vector<std::string> all;
    for (const Shape& shape : kShapes)
        for (bool pauseOpen : {false, true}) {
            if (pauseOpen && (std::string(GetParam()) == "start" || std::string(GetParam()) == "games")) continue;
            const auto f = faults(GetParam(), shape, pauseOpen);
            all.insert(all.end(), f.begin(), f.end());
        }
    std::ostringstream list;
    for (const auto& f : all) list << "\n  " << f;
    EXPECT_TRUE(all.empty()) << all.size() << " layout faults:" << list.str();
}

INSTANTIATE_TEST_SUITE_P(Scenes, LayoutTest, ::testing::ValuesIn(kScenes));

} // namespace
} // namespace phone_test
