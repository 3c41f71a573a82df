#pragma once
// The UI module: lays out the canvases (canvas fit, rect transforms) after a scene load and at
// step 6 of every frame, delivers pointer press, drag, release and click at step 6 (after the
// physics taps) for every pointer (the mouse and each finger, each with its own capture), and draws the canvases at step 9 after
// the world, in tree order (parents before children, siblings in order; later draws on top), laying out again first.

#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace tumblet {

class Button;
class Canvas;
class Graphic;
class RenderSystem;

class UiSystem : public EngineModule {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;
    int order() const override { return 100; }

    /// The object that takes a press at a screen point (the topmost hit graphic's first ancestor
    /// with a pointer handler), or nullptr. Lays out first.
    GameObject* pressTargetAt(Vec2 screen);
    /// The topmost graphic under a screen point that takes presses, or nullptr.
    Graphic* graphicAt(Vec2 screen);
    /// Whether a press at a screen point lands on an element under a PointerShield (the input
    /// state asks it for each pointer going down). Lays out first.
    bool shieldsAt(Vec2 screen);
    /// The element holding the primary pointer's press, or nullptr.
    GameObject* captured() const;
    /// The element holding the press of pointer `pointerId` (kMousePointer, finger 0, 1 ...), or nullptr.
    GameObject* captured(int pointerId) const;

    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);
    void addButton(Button& b);
    void removeButton(Button& b);

    /// Lays out every canvas and lists its graphics in drawing order.
    void layout();

    void pointerEvents() override;
    void draw() override;
    /// The old scene's presses end with it; pointers still held when the new scene has loaded press
    /// what lies under them there at the next pointer step (a press, not a click: lifting such a
    /// finger releases the element without clicking it), so a held pad button keeps walking.
    void onSceneUnloaded() override { m_presses.clear(); }
    void onSceneLoaded() override;

    enum class Hook { Down, Drag, Up, Click };

private:
    struct Item {
        Graphic* graphic;
        float alpha;
        float canvasScale;
        bool blocks;
    };
    void collect(Transform& t, const Rect& parentRect, float alpha, bool blocks, float scale);
    void placeUnshown(Transform& t, const Rect& parentRect);
    Graphic* hitGraphic(Vec2 screen) const;
    GameObject* hitTarget(Vec2 screen) const;
    void deliver(GameObject& target, Hook hook, const PointerEventData& e);
    /// One pointer's events of this frame.
    void pointerEvents(const PointerState& p);
    /// After a scene load: a pointer held from before presses what lies under it now.
    void carryPress(const PointerState& p);
    /// Ends a press whose pointer went away without a release seen here (up at its last place, no click).
    void dropPress(std::size_t index);

    /// A pointer's press: the element that took it (its capture).
    struct Press {
        int pointerId;
        Ref<GameObject> target;
        Vec2 pressPosition, lastPosition;
        bool carried = false;  // taken from a pointer held through a scene load: its release does not click
    };
    Press* findPress(int pointerId);

    Engine& m_engine;
    std::vector<Canvas*> m_canvases;
    std::vector<Button*> m_buttons;
    std::vector<Item> m_items;
    std::vector<Press> m_presses;
    bool m_carryHeld = false;  // a scene has loaded: held pointers press the new scene at the next pointer step
};

}  // namespace tumblet
