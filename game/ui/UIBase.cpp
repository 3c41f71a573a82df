/*
 * Drives a panel through opening and closing and keeps its localised labels in step with the text
 * table. Opening sets isOpen at once; closing clears it only when the chosen animation reports its
 * end, and CloseLayer relies on that flag to ignore a closed layer. Tweens move, scale and dim,
 * while the FadeValue routine steps a CanvasGroup's opacity; a Scale layer runs both side by side.
 * Labels are matched by object name, so renaming an object in the scene changes which text it
 * gets.
 */
#include "game/ui/UIBase.h"

#include "engine/core/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/ReadTextConfig.h"

using namespace tumblet;

namespace {

// Targets and lengths (seconds, unscaled) of the layer animations.
constexpr float kScaleOpenStartAlpha = 0.4f;
// Steps and times pair up by index. The panel grows to 0.8, overshoots to 1.05 and settles at 1,
// in 0.15 + 0.18 + 0.12 = 0.45 seconds.
constexpr Vec3 kScaleOpenSteps[] = {{0.8f, 0.8f, 1}, {1.05f, 1.05f, 1}, {1, 1, 1}};
constexpr float kScaleOpenTimes[] = {0.15f, 0.18f, 0.12f};
// Closing swells to 1.05 before shrinking to 0.8, 0.27 seconds in all; the fade, not the scale,
// makes the panel vanish.
constexpr Vec3 kScaleCloseSteps[] = {{1.05f, 1.05f, 1}, {0.8f, 0.8f, 1}};
constexpr float kScaleCloseTimes[] = {0.1f, 0.17f};
constexpr float kMaskShownAlpha = 0.78f;
constexpr float kMaskFadeSeconds = 0.2f;
constexpr float kSlideSeconds = 0.3f;

const std::string kI18nPrefix = "I18n_";

}  // namespace

void UIBase::onCreate() { Mono::onCreate(); }

void UIBase::onEnable() {
    Mono::onEnable();
    // Goes through the virtual GetText(), so a derived layer's override runs on each enabling;
    // onStart calls SetI18nLanguage directly and bypasses it.
    GetText();
}

void UIBase::onStart() {
    Mono::onStart();
    SetI18nLanguage();
}

void UIBase::OpenLayer() { OpenLayer(Action{}); }

void UIBase::OpenLayer(bool isIndex) {
    isSetSibling = isIndex;
    OpenLayer(Action{});
}

// The other two overloads end here through a virtual call, so overriding this one changes all
// three ways of opening.
void UIBase::OpenLayer(Action action) {
    // With the time scale at 0, a tween without setUnscaled(true) would stand still and its
    // completion would not run; this matters for each animation added below.
    if (isSuspend) Time::setTimeScale(0);
    isOpen = true;

    // Open completion: runs the caller's action when the opening animation ends.
    auto openDone = [action] {
        if (action) action();
    };

    switch (layerType) {
    case LayerType::None:
        if (mask) mask->gameObject().setActive(true);
        activeLayer->setActive(true);
        // Without an animation the opening is complete within the call, so the action runs before
        // OpenLayer returns.
        if (action) action();
        break;

    case LayerType::Scale: {
        GameObject& panel = *activeLayer;
        panel.setActive(true);
        panel.transform().setLocalScale({0, 0, 0});
        CanvasGroup& group = AddCompents(panel);
        group.setAlpha(kScaleOpenStartAlpha);
        // The fade gets no action because the scale sequence reports the end of the opening. From
        // 0.4 the fade needs six steps of 0.1, about 0.1 seconds, and is done well before the
        // sequence's 0.45.
        startRoutine(FadeValue(Ref<CanvasGroup>(group), true, {}));

        Sequence seq = tween::sequence();
        for (int i = 0; i < 3; ++i) seq.append(tween::scale(panel.transform(), kScaleOpenSteps[i], kScaleOpenTimes[i]));
        seq.appendCallback(openDone);
        seq.setEase(Ease::OutQuart);
        seq.setUnscaled(true);

        if (mask) {
            mask->gameObject().setActive(true);
            tween::fade(*mask, kMaskShownAlpha, kMaskFadeSeconds).setUnscaled(true);
        }
        break;
    }

    case LayerType::Fade: {
        CanvasGroup& group = AddCompents(*activeLayer);
        // Made transparent before it is activated, so the panel is not drawn at full opacity
        // first.
        group.setAlpha(0);
        activeLayer->setActive(true);
        startRoutine(FadeValue(Ref<CanvasGroup>(group), true, action));
        break;
    }

    case LayerType::Move: {
        Transform& t = activeLayer->transform();
        // Placed at the start before activation, so the panel does not show at its old position;
        // the slide keeps z at 0.
        t.setLocalPosition({moveOrigePos.x, moveOrigePos.y, 0});
        activeLayer->setActive(true);
        tween::localMove(t, {moveTargetPos.x, moveTargetPos.y, 0}, kSlideSeconds).setUnscaled(true).onComplete(openDone);
        break;
    }

    default: break;
    }
}

void UIBase::CloseLayer() { CloseLayer(Action{}); }

void UIBase::CloseLayer(Action action) {
    // Returning before the time scale is touched keeps a closed layer from ending a pause that
    // another layer has set.
    if (!isOpen) return;
    if (isSuspend) Time::setTimeScale(1);

    // The closures hold the layer by reference: a layer destroyed before its animation ends is one
    // log line when the closure runs, not a dangling pointer.
    const Ref<UIBase> self(this);

    switch (layerType) {
    case LayerType::None:
        if (mask) mask->gameObject().setActive(false);
        activeLayer->setActive(false);
        if (action) action();
        isOpen = false;
        break;

    case LayerType::Scale: {
        GameObject& panel = *activeLayer;
        CanvasGroup& group = AddCompents(panel);
        group.setAlpha(1);
        // The action travels with the fade, not with the scale sequence or the mask, so it does
        // not mark the moment at which isOpen is cleared.
        startRoutine(FadeValue(Ref<CanvasGroup>(group), false, action));

        // Decided once and copied into the closure, so exactly one of panelHide and maskHide is
        // responsible for clearing isOpen.
        const bool hasMask = static_cast<bool>(mask);
        // Panel hide: the end of the scale sequence. Without a mask this is also where the layer
        // counts as closed.
        auto panelHide = [self, hasMask] {
            self->activeLayer->setActive(false);
            if (!hasMask) self->isOpen = false;
        };
        Sequence seq = tween::sequence();
        seq.append(tween::scale(panel.transform(), kScaleCloseSteps[0], kScaleCloseTimes[0]).setEase(Ease::InOutElastic));
        seq.append(tween::scale(panel.transform(), kScaleCloseSteps[1], kScaleCloseTimes[1]));
        seq.appendCallback(panelHide);
        seq.setUnscaled(true);

        if (hasMask) {
            // Mask hide: with a mask the layer counts as closed when the mask has faded out.
            auto maskHide = [self] {
                self->mask->gameObject().setActive(false);
                self->isOpen = false;
            };
            tween::fade(*mask, 0, kMaskFadeSeconds).setUnscaled(true).onComplete(maskHide);
        }
        break;
    }

    case LayerType::Fade: {
        CanvasGroup& group = AddCompents(*activeLayer);
        group.setAlpha(1);
        // No setActive is needed here: FadeValue deactivates the group's object, which is the
        // panel, before it runs this closure. The action runs while isOpen is still true.
        auto fadeClose = [self, action] {
            if (action) action();
            self->isOpen = false;
        };
        startRoutine(FadeValue(Ref<CanvasGroup>(group), false, fadeClose));
        break;
    }

    case LayerType::Move: {
        // The slide leaves the panel active at its start position, so it is hidden here, before
        // the action runs.
        auto slideClose = [self, action] {
            self->activeLayer->setActive(false);
            if (action) action();
            self->isOpen = false;
        };
        tween::localMove(activeLayer->transform(), {moveOrigePos.x, moveOrigePos.y, 0}, kSlideSeconds)
            .setUnscaled(true)
            .onComplete(slideClose);
        break;
    }

    // A value outside the enumerators has no animation to wait for, but OpenLayer has set isOpen,
    // so it is cleared at once.
    default: isOpen = false; break;
    }
}

void UIBase::GetText() { SetI18nLanguage(); }

void UIBase::SetMovePositon(Vec2 origePos, Vec2 tartgetPos) {
    moveOrigePos = origePos;
    moveTargetPos = tartgetPos;
}

CanvasGroup& UIBase::AddCompents(GameObject& obj) {
    if (CanvasGroup* group = obj.getComponent<CanvasGroup>()) return *group;
    return obj.addComponent<CanvasGroup>();
}

Routine UIBase::FadeValue(Ref<CanvasGroup> group, bool is_add, Action action) {
    if (is_add) {
        for (;;) {
            // Testing against 0.99 instead of 1 absorbs the rounding of repeated 0.1 additions.
            // From 0 the loop takes ten steps with a wait after each, and an opacity already at
            // the limit finishes without waiting.
            if (group->alpha() >= 0.99f) {
                group->setAlpha(1);
                if (action) action();
                co_return;
            }
            group->setAlpha(group->alpha() + kFadeInStep);
            co_await fadeValue_wait;
        }
    }
    // Holds the panel at its current opacity for 0.1 seconds, as long as the first swell of a
    // Scale closing.
    co_await WaitForSecondsRealtime{kFadeOutDelaySeconds};
    for (;;) {
        // From 1 the steps give 0.85, 0.7, 0.55, 0.4, 0.25 and 0.1, and the seventh passes 0, so
        // the test has to be "at or below" and not equality.
        if (group->alpha() <= 0.01f) {
            group->gameObject().setActive(false);
            group->setAlpha(0);
            if (action) action();
            co_return;
        }
        group->setAlpha(group->alpha() - kFadeOutStep);
        co_await fadeValue_wait;
    }
}

void UIBase::SetI18nLanguage() {
    // Inactive labels are included: a closed panel is relabelled before it is first shown.
    const std::vector<Text*> labels = gameObject().getComponentsInChildren<Text>(true);
    for (Text* label : labels) {
        const std::string& name = label->gameObject().name();
        if (!name.starts_with(kI18nPrefix)) continue;
        // An object named "I18n_Start" asks for the key "Start", and a missing row shows the
        // table's error text. A ReadTextConfig must have been created before a layer with such
        // labels is enabled.
        label->setText(ReadTextConfig::_instance->GetText("UI", name.substr(kI18nPrefix.size())));
    }
}

TUMBLET_REFLECT(UIBase) {
    t.base<Mono>();
    t.field("isSuspend", &UIBase::isSuspend);
    t.field("mask", &UIBase::mask);
    t.field("activeLayer", &UIBase::activeLayer).required();
    t.field("layerType", &UIBase::layerType);
    t.field("isSetSibling", &UIBase::isSetSibling);
    t.field("moveOrigePos", &UIBase::moveOrigePos);
    // Unlike moveOrigePos, the target is exposed for reading only, so it stays at {0, 0} until a
    // derived layer calls SetMovePositon.
    t.readOnly("moveTargetPos", [](const UIBase& b) { return b.moveTargetPos; });
    t.readOnly("isOpen", [](const UIBase& b) { return b.isOpen; });
    // The cast picks the overload without arguments; the bare name would be ambiguous among the
    // three.
    t.method("OpenLayer", static_cast<void (UIBase::*)()>(&UIBase::OpenLayer));
    t.method("CloseLayer", static_cast<void (UIBase::*)()>(&UIBase::CloseLayer));
    t.method("GetText", static_cast<void (UIBase::*)()>(&UIBase::GetText));
    t.method("ContFontSize", &UIBase::ContFontSize);
}
