#pragma once
// RoomDitu: the map view of the room generator, on the camera. The M key or the map button
// (qiehuan) switches it: on, the camera shows the whole layout (every room with a margin of
// `bianju` world units, in the band of the screen between `dingbu` and `dibu`, or on a landscape
// window in the box that the `heng` parts leave), held there after the follow camera has moved;
// off, the camera gets its own size back (refitted by a CameraFit beside it when the window
// turned meanwhile) and the follow camera glides back to the hero's room.

#include "engine/core/Math.h"
#include "game/foundation/Mono.h"

class RoomManager;

class RoomDitu : public Mono {
    TUMBLET_COMPONENT(RoomDitu)

    /// The generator whose rooms the map shows.
    tumblet::Ref<RoomManager> manager;
    /// The map view is on.
    bool ditu = false;
    /// Margin around the layout, world units.
    float bianju = 1;
    /// Parts of the screen's height kept clear of the map at the top and at the bottom (where
    /// the title and the buttons are), 0 to 1.
    float dingbu = 0;
    float dibu = 0;
    /// The same on a landscape window (wider than tall), where the controls stand at the sides:
    /// parts of the screen's height kept clear at the top and the bottom, and of its width at the
    /// left and the right. All four 0 (the default): the upright parts hold there too.
    float hengDingbu = 0;
    float hengDibu = 0;
    float hengZuo = 0;
    float hengYou = 0;

    /// Switches the map view on or off.
    void qiehuan();

protected:
    /// Each frame: M switches the map view.
    void onUpdate() override;
    /// After everything has moved: holds the camera over the whole layout while the map is on.
    void onLateUpdate() override;

private:
    float m_normalSize = 0;        // the camera's own size while the map is on
    tumblet::Vec2 m_normalScreen;  // the screen it was for
};
