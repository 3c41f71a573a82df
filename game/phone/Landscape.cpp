/*
 * The three components share one pattern: onCreate copies the portrait values from the element,
 * and apply() writes either that copy or the landscape fields. apply() is called on enable and on
 * every update, but m_applied holds the orientation last handled, so it returns at once until the
 * window turns. The copy must be taken before the first apply(), because afterwards the element
 * may already hold landscape values.
 */
#include "game/phone/Landscape.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace tumblet;

TUMBLET_REFLECT(LandscapeCanvas) {
    t.base<Mono>();
    t.field("referenceResolution", &LandscapeCanvas::referenceResolution);
}

TUMBLET_REFLECT(LandscapeRect) {
    t.base<Mono>();
    t.field("anchorMin", &LandscapeRect::anchorMin);
    t.field("anchorMax", &LandscapeRect::anchorMax);
    t.field("pivot", &LandscapeRect::pivot);
    t.field("anchoredPosition", &LandscapeRect::anchoredPosition);
    t.field("sizeDelta", &LandscapeRect::sizeDelta);
    t.field("fontSize", &LandscapeRect::fontSize);
}

TUMBLET_REFLECT(LandscapePlace) {
    t.base<Mono>();
    t.field("localPosition", &LandscapePlace::localPosition);
}

namespace {
// Shared by all three components, so they switch at the same window shape.
bool windowIsLandscape() { return LandscapeCanvas::landscape(Engine::current().screenSize()); }
}  // namespace

void LandscapeCanvas::onCreate() {
    Mono::onCreate();
    if (const Canvas* canvas = gameObject().getComponent<Canvas>()) m_portrait = canvas->referenceResolution;
}

void LandscapeCanvas::onEnable() {
    Mono::onEnable();
    apply(windowIsLandscape());
}

void LandscapeCanvas::onUpdate() {
    Mono::onUpdate();
    apply(windowIsLandscape());
}

void LandscapeCanvas::apply(bool landscape) {
    // The initial -1 matches neither orientation, so the first call goes through in portrait too.
    if (m_applied == static_cast<int>(landscape)) return;
    // Marked before the lookup, so an object without a Canvas is not searched again until the next
    // turn.
    m_applied = landscape;
    Canvas* canvas = gameObject().getComponent<Canvas>();
    if (!canvas) return;
    // A reference that is not a size keeps the canvas's own.
    const bool usable = referenceResolution.x > 0 && referenceResolution.y > 0;
    canvas->referenceResolution = landscape && usable ? referenceResolution : m_portrait;
}

void LandscapeRect::onCreate() {
    Mono::onCreate();
    if (const RectTransform* r = gameObject().getComponent<RectTransform>())
        m_portrait = {r->anchorMin, r->anchorMax, r->pivot, r->anchoredPosition, r->sizeDelta, 0};
    // Without a Text the portrait size stays 0, which apply() takes as no size to set.
    if (const Text* text = gameObject().getComponent<Text>()) m_portrait.fontSize = text->fontSize();
}

// An element hidden while the window turned (a result panel) is set right as it shows.
void LandscapeRect::onEnable() {
    Mono::onEnable();
    apply(windowIsLandscape());
}

void LandscapeRect::onUpdate() {
    Mono::onUpdate();
    apply(windowIsLandscape());
}

void LandscapeRect::apply(bool landscape) {
    if (m_applied == static_cast<int>(landscape)) return;
    m_applied = landscape;
    // The turn back to portrait restores the values copied in onCreate, not those the element had
    // just before the window turned. Any move or resize made by code since the last turn is
    // overwritten, in either direction.
    const Layout l = landscape ? Layout{anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, fontSize} : m_portrait;
    if (RectTransform* r = gameObject().getComponent<RectTransform>()) {
        r->anchorMin = l.anchorMin;
        r->anchorMax = l.anchorMax;
        r->pivot = l.pivot;
        r->anchoredPosition = l.anchoredPosition;
        r->sizeDelta = l.sizeDelta;
    }
    // With a portrait size of 32 and a landscape size of 40 the text goes 32, 40, 32; with a
    // landscape size of 0 nothing is written on the way in and 32 is written again on the way
    // back.
    if (Text* text = gameObject().getComponent<Text>(); text && l.fontSize > 0) text->setFontSize(l.fontSize);
}

void LandscapePlace::onCreate() {
    Mono::onCreate();
    m_portrait = transform().localPosition();
}

void LandscapePlace::onEnable() {
    Mono::onEnable();
    apply(windowIsLandscape());
}

void LandscapePlace::onUpdate() {
    Mono::onUpdate();
    apply(windowIsLandscape());
}

void LandscapePlace::apply(bool landscape) {
    if (m_applied == static_cast<int>(landscape)) return;
    m_applied = landscape;
    // All three coordinates are replaced, z included, so localPosition must carry the depth wanted
    // in landscape; left at its default it puts the object at its parent's origin.
    transform().setLocalPosition(landscape ? localPosition : m_portrait);
}
