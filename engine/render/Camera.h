#pragma once
// An orthographic camera looking down the z axis at the x-y plane. The main camera decides what
// the window shows: its position is the view's centre, its orthographic size is half the view's
// height in world units, and the screen is Engine::screenSize() pixels with the origin at the
// lower left. Turning the camera about z turns the view.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Reflect.h"

namespace tumblet {

class Camera : public Component {
    TUMBLET_COMPONENT(Camera)

    /// The enabled camera tagged "MainCamera" (the first such), else the first enabled camera, else
    /// nullptr.
    static Camera* main();

    /// Half the view height in world units. Default 5; values <= 0 are raised to 0.0001.
    float orthographicSize() const { return m_orthographicSize; }
    void setOrthographicSize(float size);

    /// What the window shows where nothing is drawn.
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

    /// Screen pixels (origin lower left; z = distance in front of the camera) to a world point.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    /// A world point to screen pixels (z = distance in front of the camera).
    Vec3 worldToScreenPoint(Vec3 world) const;
    /// Screen pixels per world unit at the current screen size.
    float pixelsPerUnit() const;

    void onEnable() override;
    void onDisable() override;

private:
    float m_orthographicSize = 5;
};

}  // namespace tumblet
