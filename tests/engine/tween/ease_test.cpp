// Easing curves against reference values of the Penner equations, and the identities that tie each
// family's In, Out and InOut forms together (so a typo in any one curve shows).

#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace tumblet::test {
namespace {

// Checks easing curves in three ways: single values from a table, identities between related
// curves sampled across the interval, and exact ends together with the enum's names. EaseCase rows
// run as separate parameterised tests, while Family rows are walked in a loop inside one test. The
// table pins chosen points, and the identities tie the other forms to them, so a wrong constant in
// one curve breaks its link to a sibling. Elastic has no Family row and gets a shape test of its
// own. The tests share no mutable state, so their order is free.
struct EaseCase {
    const char* name;
    Ease ease;
    float t;
    float expected;
};

class EaseTable : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTable, MatchesTheReferenceValue) {
    const EaseCase& c = GetParam();
    EXPECT_NEAR(evaluate(c.ease, c.t), c.expected, 2e-6f);
}

// Values worked out by hand from the published equations.
INSTANTIATE_TEST_SUITE_P(
    Penner, EaseTable,
    ::testing::Values(
        EaseCase{"Linear_0_3", Ease::Linear, 0.3f, 0.3f},
        EaseCase{"InSine_0_5", Ease::InSine, 0.5f, 0.29289322f},          // 1 - cos(pi/4)
        EaseCase{"InOutSine_0_25", Ease::InOutSine, 0.25f, 0.14644661f},  // (1 - cos(pi/4)) / 2
        EaseCase{"OutQuad_0_5", Ease::OutQuad, 0.5f, 0.75f}, EaseCase{"InOutQuad_0_25", Ease::InOutQuad, 0.25f, 0.125f},
        EaseCase{"InOutQuad_0_75", Ease::InOutQuad, 0.75f, 0.875f}, EaseCase{"InCubic_0_5", Ease::InCubic, 0.5f, 0.125f},
        EaseCase{"InOutCubic_0_75", Ease::InOutCubic, 0.75f, 0.9375f}, EaseCase{"InQuart_0_5", Ease::InQuart, 0.5f, 0.0625f},
        EaseCase{"OutQuart_0_1", Ease::OutQuart, 0.1f, 0.3439f},  // 1 - 0.9^4
        EaseCase{"InOutQuint_0_25", Ease::InOutQuint, 0.25f, 0.015625f}, EaseCase{"InExpo_0_5", Ease::InExpo, 0.5f, 0.03125f},
        EaseCase{"OutExpo_0_5", Ease::OutExpo, 0.5f, 0.96875f},
        EaseCase{"InCirc_0_5", Ease::InCirc, 0.5f, 0.13397460f},  // 1 - sqrt(0.75)
        EaseCase{"InBack_0_5", Ease::InBack, 0.5f, -0.0876975f},  // overshoots below 0
        EaseCase{"InOutBack_0_25", Ease::InOutBack, 0.25f, -0.09968184f},
        EaseCase{"OutElastic_0_5", Ease::OutElastic, 0.5f, 1.015625f},  // 1 + 2^-5 * sin(150 deg)
        EaseCase{"OutBounce_0_5", Ease::OutBounce, 0.5f, 0.765625f}, EaseCase{"OutBounce_0_9", Ease::OutBounce, 0.9f, 0.988125f},
        EaseCase{"InBounce_0_5", Ease::InBounce, 0.5f, 0.234375f},
        EaseCase{"InOutBounce_0_25", Ease::InOutBounce, 0.25f, 0.1171875f}, EaseCase{"clamped_below", Ease::OutQuad, -0.5f, 0.0f},
        EaseCase{"clamped_above", Ease::InBack, 1.5f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

struct Family {
    const char* name;
    Ease in, out, inOut;
    bool inOutFromIn;  // Back's InOut overshoots more than its In: only Out mirrors In
};

// A family belongs here only if Out is the mirror of In; inOutFromIn then decides whether InOut is
// checked too.
constexpr Family kFamilies[] = {
    {"Sine", Ease::InSine, Ease::OutSine, Ease::InOutSine, true},
    {"Quad", Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
    {"Cubic", Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},
    {"Quart", Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
    {"Quint", Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, true},
    {"Expo", Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
    {"Circ", Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},
    {"Back", Ease::InBack, Ease::OutBack, Ease::InOutBack, false},
    {"Bounce", Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, true},
};

TEST(Ease, OutMirrorsInAndInOutJoinsHalvesOfIn) {
    for (const Family& f : kFamilies) {
        // Samples 0.05 to 0.95 only; the ends are left to the test that demands exact equality
        // there.
        for (int i = 1; i < 20; ++i) {
            const float t = i / 20.0f;
            // Turning In by 180 degrees about (0.5, 0.5) gives Out. For Bounce at 0.5 that is 1 -
            // 0.234375 = 0.765625, the two values in the table.
            EXPECT_NEAR(evaluate(f.out, t), 1 - evaluate(f.in, 1 - t), 2e-5f) << f.name << " at " << t;
            if (!f.inOutFromIn) continue;
            // The first half is In at double speed and half height, the second half its mirror.
            // Cubic at 0.75 gives 1 - 0.125 / 2 = 0.9375. At exactly 0.5 the second branch gives 1
            // - In(1) / 2 = 0.5, so the halves meet.
            const float half = t < 0.5f ? evaluate(f.in, 2 * t) / 2 : 1 - evaluate(f.in, 2 - 2 * t) / 2;
            EXPECT_NEAR(evaluate(f.inOut, t), half, 2e-5f) << f.name << " at " << t;
        }
    }
}

TEST(Ease, ElasticOvershootsOnBothSidesOfItsTarget) {
    // Elastic's InOut has its own period (0.45 instead of 0.3), so it is not made of halves of In;
    // check the shapes instead: In dips below 0, Out rises above 1, InOut does both.
    float inMin = 0, outMax = 1, inOutMin = 0, inOutMax = 1;
    for (int i = 1; i < 200; ++i) {
        const float t = i / 200.0f;
        // The extremes start at the target range 0 to 1, so only a real overshoot moves them.
        inMin = std::min(inMin, evaluate(Ease::InElastic, t));
        outMax = std::max(outMax, evaluate(Ease::OutElastic, t));
        inOutMin = std::min(inOutMin, evaluate(Ease::InOutElastic, t));
        inOutMax = std::max(inOutMax, evaluate(Ease::InOutElastic, t));
        EXPECT_NEAR(evaluate(Ease::OutElastic, t), 1 - evaluate(Ease::InElastic, 1 - t), 2e-5f) << t;
    }
    EXPECT_LT(inMin, -0.3f);
    EXPECT_GT(outMax, 1.3f);
    EXPECT_LT(inOutMin, -0.1f);
    EXPECT_GT(inOutMax, 1.1f);
    EXPECT_NEAR(evaluate(Ease::InOutElastic, 0.5f), 0.5f, 1e-6f);
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndHasItsOwnName) {
    std::set<std::string> names;
    for (const auto& [name, ease] : EnumNames<Ease>::values) {
        // Exact equality is deliberate: the bare formula 2^(10t - 10) for InExpo would leave about
        // 0.00098 at t = 0, and a tween would then start with a small jump.
        EXPECT_EQ(evaluate(ease, 0.0f), 0.0f) << name;
        EXPECT_EQ(evaluate(ease, 1.0f), 1.0f) << name;
        EXPECT_EQ(std::string(easeName(ease)), name);
        names.insert(name);
    }
    // The set collapses duplicate names, so a repeated name lowers the count just as an absent one
    // does. The expected size relies on InOutBounce being the last enumerator and on values
    // running from 0 without gaps.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(Ease::InOutBounce) + 1) << "every enumerator has a scene-file name";
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

}  // namespace
}  // namespace tumblet::test
