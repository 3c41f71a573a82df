#pragma once
// UIBase: a UI layer. It owns one panel (activeLayer) and an optional dimming mask behind it, shows
// and hides the panel with one of four fixed animations, can pause the game while the panel is open
// (global time scale 0), and runs a caller's action when an opening or closing has finished. Every
// animation runs in unscaled time, so a layer that pauses the game still animates.
//
// A layer also relabels its own localised labels (a Text whose object's name starts with "I18n_")
// from the text table on its first frame and each time it is enabled.

#include "engine/core/EnumNames.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/foundation/Mono.h"

#include <functional>
#include <utility>

namespace tumblet {
class Image;
class CanvasGroup;
}  // namespace tumblet

class UIBase : public Mono {
    TUMBLET_COMPONENT(UIBase)

    /// How the panel opens and closes. Stored in scene files as its number or its name.
    enum class LayerType : int { None = 0, Scale = 1, Fade = 2, Move = 3 };

    /// A completion action; empty means none.
    using Action = std::function<void()>;

    /// True from the start of an opening until a closing has finished.
    bool IsOpen() const { return isOpen; }
    /// The panel this layer shows and hides.
    tumblet::Ref<tumblet::GameObject> ActiveLyaer() const { return activeLayer; }

    /// Opens with no action.
    virtual void OpenLayer();
    /// Stores `isIndex` in isSetSibling, then opens with no action.
    virtual void OpenLayer(bool isIndex);
    /// Opens the layer (again, if it is open) and runs `action` once the opening has finished.
    virtual void OpenLayer(Action action);
    /// Closes the layer if it is open and runs `action` once the closing has finished; a closed
    /// layer does nothing and drops the action.
    virtual void CloseLayer(Action action);
    /// Closes with no action.
    virtual void CloseLayer();
    /// Relabels the layer's "I18n_" labels from the text table.
    virtual void GetText();
    /// A hook for derived layers that fit their font sizes; empty here.
    virtual void ContFontSize() {}

    // Scene-set fields (public so that tests and dumps can read them; scene files set them).
    /// Opening sets the global time scale to 0, closing sets it back to 1.
    bool isSuspend = false;
    /// Optional dimming image behind the panel (None and Scale layers only).
    tumblet::Ref<tumblet::Image> mask;
    /// The panel; must be set.
    tumblet::Ref<tumblet::GameObject> activeLayer;
    LayerType layerType = LayerType::None;
    /// Stored by OpenLayer(bool); nothing reads it.
    bool isSetSibling = true;

    /// Start and end of the slide of a Move layer.
    tumblet::Vec2 moveOrigePosition() const { return moveOrigePos; }
    tumblet::Vec2 moveTargetPosition() const { return moveTargetPos; }

    /// Opacity of the fade steps and the length of the wait between them (real seconds).
    static constexpr float kFadeInStep = 0.1f;
    static constexpr float kFadeOutStep = 0.15f;
    static constexpr float kFadeStepSeconds = 0.016f;
    static constexpr float kFadeOutDelaySeconds = 0.1f;

protected:
    void onCreate() override;
    void onEnable() override;
    void onStart() override;

    /// Sets the slide's start (closed) and end (open) positions, in the panel's local coordinates.
    void SetMovePositon(tumblet::Vec2 origePos, tumblet::Vec2 tartgetPos);

    bool isOpen = false;

private:
    /// The opacity group of `obj`, added first if it has none.
    tumblet::CanvasGroup& AddCompents(tumblet::GameObject& obj);
    /// Steps the group's opacity up to 1 (is_add) or down to 0 in real time, then runs `action`;
    /// fading out ends by deactivating the group's object.
    tumblet::Routine FadeValue(tumblet::Ref<tumblet::CanvasGroup> group, bool is_add, Action action);
    /// Sets each "I18n_<key>" label of this layer (inactive ones included) to the "UI" row <key>.
    void SetI18nLanguage();

    tumblet::Vec2 moveOrigePos{0, 0};
    tumblet::Vec2 moveTargetPos{0, 0};
    /// The one wait that every fade step of this layer awaits; kept, not re-created.
    tumblet::WaitForSecondsRealtime fadeValue_wait{kFadeStepSeconds};
};

namespace tumblet {
template <>
struct EnumNames<UIBase::LayerType> {
    static constexpr std::pair<const char*, UIBase::LayerType> values[] = {
        {"None", UIBase::LayerType::None},
        {"Scale", UIBase::LayerType::Scale},
        {"Fade", UIBase::LayerType::Fade},
        {"Move", UIBase::LayerType::Move},
    };
};
}  // namespace tumblet
