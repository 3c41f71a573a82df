/*
 * Turns the area that must stay visible into an orthographic size, which is half the view's
 * height. The portrait area is settled once at creation; fit() chooses between it and the
 * landscape area and records the screen it fitted, so the update sets the size again only after
 * the screen size changes.
 */
#include "game/phone/CameraFit.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "game/phone/Landscape.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace tumblet;

TUMBLET_REFLECT(CameraFit) {
    t.base<Mono>();
    t.field("width", &CameraFit::width);
    t.field("height", &CameraFit::height);
    t.field("landscapeWidth", &CameraFit::landscapeWidth);
    t.field("landscapeHeight", &CameraFit::landscapeHeight);
}

float CameraFit::sizeFor(Vec2 area, Vec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) return area.y * 0.5f;
    // The larger need wins: an area of 10 x 16 on 1000 x 2000 pixels needs 8 for its height and 10
    // for its width, so 10 is used and extra height shows.
    return std::max(area.y * 0.5f, area.x * 0.5f * screen.y / screen.x);
}

void CameraFit::onCreate() {
    Mono::onCreate();
    const Camera* camera = gameObject().getComponent<Camera>();
    Vec2 reference{1080, 1920};
    const auto& s = Engine::current().sceneSettings();
    if (auto it = s.find("referenceResolution");
        it != s.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        const Vec2 r{(*it)[0].get<float>(), (*it)[1].get<float>()};
        if (r.x > 0 && r.y > 0) reference = r;
    }
    const float authored = camera ? camera->orthographicSize() * 2 : 10;
    // An authored size of 5 gives a height of 10 and, at 1080 x 1920, a width of 5.625. This has
    // to come before fit(), which overwrites the size it is derived from.
    m_area = {width > 0 ? width : authored * reference.x / reference.y, height > 0 ? height : authored};
    fit();
}

void CameraFit::onUpdate() {
    Mono::onUpdate();
    if (Engine::current().screenSize() != m_fittedScreen) fit();
}

void CameraFit::fit() {
    m_fittedScreen = Engine::current().screenSize();
    const bool turned = landscapeWidth > 0 && landscapeHeight > 0 && LandscapeCanvas::landscape(m_fittedScreen);
    const Vec2 area = turned ? Vec2{landscapeWidth, landscapeHeight} : m_area;
    if (Camera* camera = gameObject().getComponent<Camera>()) camera->setOrthographicSize(sizeFor(area, m_fittedScreen));
}
