// UI layers: the open and close timelines of each layer kind at fixed unscaled times, with and
// without a mask, at time scale 1 and 0; pausing; reopening; closing a closed layer; kinds outside
// the four.

#include "tests/support/EngineTest.h"

#include "engine/core/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "game/ui/UIBase.h"
#include "game/ui/UiDemoMover.h"

#include <gmock/gmock.h>

#include <cmath>
#include <optional>

namespace {

using tumblet::CanvasGroup;
using tumblet::GameObject;
using tumblet::Image;
using tumblet::Vec2;
using tumblet::Vec3;
using LayerType = UIBase::LayerType;

/// A layer whose slide positions a test can set.
class TestLayer : public UIBase {
public:
    using UIBase::SetMovePositon;
};

constexpr double kDt = 0.01;  // frame length of every timeline
constexpr double kTolerance = kDt + 1e-6;
constexpr float kNever = -1;  // "does not happen within the timeline"
constexpr Vec2 kSlideFrom{-600, 40};
constexpr Vec2 kSlideTo{0, 0};

struct Rig {
    GameObject* root = nullptr;
    TestLayer* layer = nullptr;
    GameObject* panel = nullptr;
    GameObject* maskObject = nullptr;
    Image* mask = nullptr;
};

/// What happened when, in unscaled seconds after the call (kNever: not within the timeline).
struct Timeline {
    float action = kNever;
    float closed = kNever;       // IsOpen turned false
    float panelHidden = kNever;  // the panel became inactive
    float maskHidden = kNever;   // the mask's object became inactive
    int actionRuns = 0;
};

class LayerTest : public tumblet::test::EngineTest {
protected:
    void TearDown() override {
        tumblet::Time::setTimeScale(1);
        EngineTest::TearDown();
    }

    Rig makeLayer(LayerType type, bool withMask) {
        Rig r;
        r.root = &engine->createObject("Layer");
        r.maskObject = &engine->createObject("Mask", &r.root->transform());
        r.mask = &r.maskObject->addComponent<Image>();
        r.mask->setColor({0, 0, 0, 0});
        r.maskObject->setActive(false);
        r.panel = &engine->createObject("Panel", &r.root->transform());
        r.panel->addComponent<Image>();
        r.panel->transform().setLocalPosition({kSlideFrom.x, kSlideFrom.y, 5});
        r.panel->setActive(false);
        r.layer = &r.root->addComponent<TestLayer>();
        r.layer->activeLayer = r.panel;
        r.layer->layerType = type;
        if (withMask) r.layer->mask = r.mask;
        r.layer->SetMovePositon(kSlideFrom, kSlideTo);
        frames(1);  // first frame of the layer
        return r;
    }

    double now() const { return engine->time().unscaledTime; }

    /// Runs `op` (which gets the completion action) and then `seconds` of frames, recording the
    /// first time of each event.
    template <typename Op>
    Timeline record(const Rig& r, Op op, double seconds = 0.8) {
        Timeline t;
        const double start = now();
        auto stamp = [&](float& slot) {
            if (slot == kNever) slot = static_cast<float>(now() - start);
        };
        auto look = [&] {
            if (!r.layer->IsOpen()) stamp(t.closed);
            if (!r.panel->activeSelf()) stamp(t.panelHidden);
            if (!r.maskObject->activeSelf()) stamp(t.maskHidden);
        };
        op(UIBase::Action([&] {
            ++t.actionRuns;
            stamp(t.action);
        }));
        look();
        const int n = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < n; ++i) {
            engine->frame(kDt);
            look();
        }
        return t;
    }

    void openFully(const Rig& r) {
        r.layer->OpenLayer();
        frames(100, kDt);
    }
};

void expectAt(float actual, float expected, const char* what) {
    if (expected == kNever) EXPECT_EQ(actual, kNever) << what << " should not happen";
    else EXPECT_NEAR(actual, expected, kTolerance) << what;
}

// --- the timelines ----------------------------------------------------------------------------------

struct TimelineCase {
    const char* name;
    LayerType type;
    bool withMask;
    bool close;  // false: open a closed layer; true: close a fully opened one
    Timeline expected;
};

// Times in seconds after the call, with frames of 0.01 s: a real-time fade step (0.016 s) then ends
// every second frame. Fade-out: a 0.1 s wait, seven steps of 0.15, and the step that finds the
// opacity at 0 (0.24 s). Fade-in from 0: ten steps of 0.1 and the final check (0.2 s).
const TimelineCase kTimelines[] = {
    // name                                    kind               mask   close  action closed panelHidden maskHidden
    {"None opens at once", LayerType::None, true, false, {0, kNever, kNever, kNever}},
    {"None closes at once", LayerType::None, true, true, {0, 0, 0, 0}},
    {"None without a mask", LayerType::None, false, true, {0, 0, 0, 0}},
    {"Scale opens with its sequence (0.45 s)", LayerType::Scale, true, false, {0.45f, kNever, kNever, kNever}},
    {"Scale open without a mask", LayerType::Scale, false, false, {0.45f, kNever, kNever, 0}},
    {"Scale close: mask faded at 0.2 s", LayerType::Scale, true, true, {0.24f, 0.2f, 0.24f, 0.2f}},
    {"Scale close without a mask: at 0.27 s", LayerType::Scale, false, true, {0.24f, 0.27f, 0.24f, 0}},
    {"Fade opens when the fade-in ends", LayerType::Fade, true, false, {0.2f, kNever, kNever, 0}},
    {"Fade closes when the fade-out ends", LayerType::Fade, true, true, {0.24f, 0.24f, 0.24f, 0}},
    {"Move opens when the slide ends", LayerType::Move, true, false, {0.3f, kNever, kNever, 0}},
    {"Move closes when the slide ends", LayerType::Move, true, true, {0.3f, 0.3f, 0.3f, 0}},
};

TEST_F(LayerTest, OpenAndCloseTimelinesAtTimeScaleOneAndZero) {
    for (const float timeScale : {1.0f, 0.0f}) {
        for (const auto& c : kTimelines) {
            SCOPED_TRACE(std::string(c.name) + (timeScale == 0 ? " (time scale 0)" : ""));
            tumblet::Time::setTimeScale(1);
            Rig r = makeLayer(c.type, c.withMask);
            if (c.close) openFully(r);
            const bool maskWasActive = r.maskObject->activeSelf();
            const float maskAlphaBefore = r.mask->color().a;
            tumblet::Time::setTimeScale(timeScale);

            const Timeline t = c.close ? record(r, [&](UIBase::Action a) { r.layer->CloseLayer(std::move(a)); })
                                       : record(r, [&](UIBase::Action a) { r.layer->OpenLayer(std::move(a)); });

            expectAt(t.action, c.expected.action, "the action");
            EXPECT_EQ(t.actionRuns, 1);
            expectAt(t.closed, c.expected.closed, "IsOpen turning false");
            expectAt(t.panelHidden, c.expected.panelHidden, "the panel's deactivation");
            if (c.type == LayerType::Fade || c.type == LayerType::Move) {
                // These kinds never touch the mask, even when one is set.
                EXPECT_EQ(r.maskObject->activeSelf(), maskWasActive);
                EXPECT_EQ(r.mask->color().a, maskAlphaBefore);
            } else {
                expectAt(t.maskHidden, c.expected.maskHidden, "the mask's deactivation");
                // The mask ends dimmed after a Scale opening, clear after a Scale closing.
                if (c.type == LayerType::Scale && c.withMask) { EXPECT_NEAR(r.mask->color().a, c.close ? 0.0f : 0.78f, 1e-4); }
            }
            // Nothing in a layer changes the time scale unless the layer pauses the game.
            EXPECT_EQ(tumblet::Time::timeScale(), timeScale);
            engine->destroy(*r.root);
            frames(1);
        }
    }
}

TEST_F(LayerTest, ScaleOpenEndsShownAtFullSizeAndOpacityWithTheMaskDimmed) {
    Rig r = makeLayer(LayerType::Scale, true);
    r.layer->OpenLayer();
    EXPECT_TRUE(r.panel->activeSelf());
    EXPECT_EQ(r.panel->transform().localScale(), Vec3(0, 0, 0));
    ASSERT_NE(r.panel->getComponent<CanvasGroup>(), nullptr);  // added by the layer
    // Set to 0.4; the fade-in runs at once up to its first wait, one step up.
    EXPECT_FLOAT_EQ(r.panel->getComponent<CanvasGroup>()->alpha(), 0.5f);
    EXPECT_TRUE(r.maskObject->activeSelf());

    // The whole sequence is eased out-quart: at 0.12 s it is already in its overshoot step, above 1
    // (eased step by step it would still be below 0.8).
    frames(12, kDt);
    EXPECT_GT(r.panel->transform().localScale().x, 1.0f);
    // The fade-in from 0.4 took six steps and the check, every second frame.
    EXPECT_FLOAT_EQ(r.panel->getComponent<CanvasGroup>()->alpha(), 1.0f);

    frames(40, kDt);
    EXPECT_EQ(r.panel->transform().localScale(), Vec3(1, 1, 1));
    EXPECT_NEAR(r.mask->color().a, 0.78f, 1e-4);
    EXPECT_TRUE(r.layer->IsOpen());
}

TEST_F(LayerTest, ScaleCloseStartsWithAnElasticStepAndShrinksToFourFifths) {
    Rig r = makeLayer(LayerType::Scale, false);
    openFully(r);
    r.layer->CloseLayer();
    EXPECT_FLOAT_EQ(r.panel->getComponent<CanvasGroup>()->alpha(), 1.0f);
    float lowest = 2;
    for (int i = 0; i < 10; ++i) {
        engine->frame(kDt);
        lowest = std::min(lowest, r.panel->transform().localScale().x);
    }
    // In-out-elastic dips below its start before it rises to 1.05; out-quad never would.
    EXPECT_LT(lowest, 0.998f);
    frames(30, kDt);
    EXPECT_NEAR(r.panel->transform().localScale().x, 0.8f, 1e-4);
    EXPECT_FLOAT_EQ(r.panel->getComponent<CanvasGroup>()->alpha(), 0.0f);
}

TEST_F(LayerTest, MoveSlidesFromTheClosedPositionWithZForcedToZero) {
    Rig r = makeLayer(LayerType::Move, false);
    r.panel->transform().setLocalPosition({123, 456, 5});
    r.layer->OpenLayer();
    EXPECT_EQ(r.panel->transform().localPosition(), Vec3(kSlideFrom.x, kSlideFrom.y, 0));
    frames(15, kDt);
    const Vec3 half = r.panel->transform().localPosition();
    EXPECT_GT(half.x, kSlideFrom.x);
    EXPECT_LT(half.x, kSlideTo.x);
    frames(20, kDt);
    EXPECT_EQ(r.panel->transform().localPosition(), Vec3(kSlideTo.x, kSlideTo.y, 0));
    r.layer->CloseLayer();
    frames(35, kDt);
    EXPECT_EQ(r.panel->transform().localPosition(), Vec3(kSlideFrom.x, kSlideFrom.y, 0));
}

// --- pausing ------------------------------------------------------------------------------------------

TEST_F(LayerTest, APausingLayerStopsScaledTimeWhileOpenYetItsAnimationsComplete) {
    for (const LayerType type : {LayerType::None, LayerType::Scale, LayerType::Fade, LayerType::Move}) {
        SCOPED_TRACE(static_cast<int>(type));
        GameObject& moverObj = engine->createObject("Mover");
        auto& mover = moverObj.addComponent<UiDemoMover>();
        mover.range = 1000;
        mover.speed = 100;
        Rig r = makeLayer(type, true);
        r.layer->isSuspend = true;

        const Timeline opened = record(r, [&](UIBase::Action a) { r.layer->OpenLayer(std::move(a)); });
        EXPECT_EQ(tumblet::Time::timeScale(), 0.0f);
        EXPECT_EQ(opened.actionRuns, 1);
        const float x = moverObj.transform().localPosition().x;
        frames(50, kDt);
        EXPECT_EQ(moverObj.transform().localPosition().x, x) << "scaled time went on while paused";

        const Timeline closed = record(r, [&](UIBase::Action a) { r.layer->CloseLayer(std::move(a)); });
        EXPECT_EQ(tumblet::Time::timeScale(), 1.0f);
        EXPECT_EQ(closed.actionRuns, 1);
        EXPECT_NE(closed.closed, kNever);
        EXPECT_GT(moverObj.transform().localPosition().x, x);
        engine->destroy(*r.root);
        engine->destroy(moverObj);
        frames(1);
    }
}

// --- reopening, closing a closed layer, unknown kinds ----------------------------------------------------

TEST_F(LayerTest, ReopeningAnOpenLayerRunsTheOpeningAgain) {
    Rig r = makeLayer(LayerType::Scale, true);
    openFully(r);
    // Reopen a fully open layer: the panel starts from nothing again.
    Timeline again = record(r, [&](UIBase::Action a) {
        r.layer->OpenLayer(std::move(a));
        EXPECT_EQ(r.panel->transform().localScale(), Vec3(0, 0, 0));
        EXPECT_FLOAT_EQ(r.panel->getComponent<CanvasGroup>()->alpha(), 0.5f);  // 0.4, and one step
    });
    expectAt(again.action, 0.45f, "the second opening's action");
    EXPECT_EQ(again.closed, kNever);

    // Reopen half-way through an opening: both actions run, each when its own sequence ends.
    std::vector<double> runs;
    const double start = now();
    r.layer->OpenLayer([&] { runs.push_back(now() - start); });
    frames(20, kDt);
    r.layer->OpenLayer([&] { runs.push_back(now() - start); });
    EXPECT_TRUE(r.layer->IsOpen());
    frames(80, kDt);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0], 0.45, kTolerance);
    EXPECT_NEAR(runs[1], 0.65, kTolerance);
    EXPECT_EQ(r.panel->transform().localScale(), Vec3(1, 1, 1));
    EXPECT_TRUE(r.layer->IsOpen());
}

TEST_F(LayerTest, ClosingAClosedLayerDoesNothingAndDropsTheAction) {
    for (const LayerType type : {LayerType::None, LayerType::Scale, LayerType::Fade, LayerType::Move}) {
        SCOPED_TRACE(static_cast<int>(type));
        Rig r = makeLayer(type, true);
        r.layer->isSuspend = true;
        tumblet::Time::setTimeScale(0.5f);
        const Timeline t = record(r, [&](UIBase::Action a) { r.layer->CloseLayer(std::move(a)); });
        EXPECT_EQ(t.actionRuns, 0);
        EXPECT_EQ(tumblet::Time::timeScale(), 0.5f);
        EXPECT_FALSE(r.panel->activeSelf());
        EXPECT_EQ(r.panel->getComponent<CanvasGroup>(), nullptr);
        engine->destroy(*r.root);
        frames(1);
    }
}

TEST_F(LayerTest, AKindOutsideTheFourOnlySetsAndClearsIsOpen) {
    for (const int kind : {4, -1, 99}) {
        SCOPED_TRACE(kind);
        Rig r = makeLayer(static_cast<LayerType>(kind), true);
        r.layer->isSuspend = true;
        const Timeline opened = record(r, [&](UIBase::Action a) { r.layer->OpenLayer(std::move(a)); });
        EXPECT_TRUE(r.layer->IsOpen());
        EXPECT_EQ(opened.actionRuns, 0);
        EXPECT_FALSE(r.panel->activeSelf());
        EXPECT_FALSE(r.maskObject->activeSelf());
        EXPECT_EQ(tumblet::Time::timeScale(), 0.0f);

        const Timeline closed = record(
            r, [&](UIBase::Action a) { r.layer->CloseLayer(std::move(a)); }, 0.1);
        EXPECT_EQ(closed.closed, 0.0f);
        EXPECT_EQ(closed.actionRuns, 0);
        EXPECT_EQ(tumblet::Time::timeScale(), 1.0f);
        engine->destroy(*r.root);
        frames(1);
    }
}

TEST_F(LayerTest, OverloadsReachTheActionOverloadThroughVirtualDispatch) {
    struct Counting : UIBase {
        int opens = 0, closes = 0;
        void OpenLayer(Action a) override {
            ++opens;
            UIBase::OpenLayer(std::move(a));
        }
        void CloseLayer(Action a) override {
            ++closes;
            UIBase::CloseLayer(std::move(a));
        }
        using UIBase::CloseLayer;
        using UIBase::OpenLayer;
    };
    GameObject& root = engine->createObject("Layer");
    GameObject& panel = engine->createObject("Panel", &root.transform());
    auto& layer = root.addComponent<Counting>();
    layer.activeLayer = panel;
    layer.OpenLayer();
    layer.OpenLayer(false);
    EXPECT_FALSE(layer.isSetSibling);
    layer.CloseLayer();
    EXPECT_EQ(layer.opens, 2);
    EXPECT_EQ(layer.closes, 1);
    // Through the method table, as a button calls it.
    const tumblet::MethodInfo* open = tumblet::TypeRegistry::find("UIBase")->findMethod("OpenLayer");
    ASSERT_NE(open, nullptr);
    open->invoke(layer, {});
    EXPECT_EQ(layer.opens, 3);
}

TEST_F(LayerTest, AMissingPanelIsANullReferenceOnOpen) {
    GameObject& root = engine->createObject("Layer");
    auto& layer = root.addComponent<UIBase>();
    layer.layerType = LayerType::Scale;
    EXPECT_THROW(layer.OpenLayer(), tumblet::NullReferenceError);
    EXPECT_THROW(layer.CloseLayer(), tumblet::NullReferenceError);
}

}  // namespace
