// The "{0:N0}" number text of the labels, locale by locale. The same table runs against every form
// of NumberFormat: ICU natively, the browser's Intl.NumberFormat in the web build (under node).

#include "engine/core/NumberFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using tumblet::NumberFormat;

struct FormatCase {
    const char* locale;
    double value;
    const char* expected;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

const FormatCase kCases[] = {
    {"en-US", 1234, "1,234"},
    {"en-US", 1234567, "1,234,567"},
    {"en-US", 999, "999"},
    {"en-US", 0, "0"},
    {"en-US", -4321, "-4,321"},
    {"en-US", 1234.5, "1,235"},  // halves away from zero
    {"en-US", 2.5, "3"},
    {"en-US", -2.5, "-3"},
    {"en-US", 0.4, "0"},
    {"en-US", kInfinity, "\u221E"},
    {"de-DE", 1234, "1.234"},
    {"de_DE.UTF-8", 1234567, "1.234.567"},  // a POSIX locale name
    {"es-ES", 1234, "1.234"},               // four digits grouped too
    {"zh-CN", 1234567, "1,234,567"},
    {"fr-FR", 1234, "1\u202F234"},                      // narrow no-break space
    {"hi-IN", 1234567, "12,34,567"},                    // Indian grouping
    {"ar-SA", 1234, "\u0661\u066C\u0662\u0663\u0664"},  // Arabic-Indic digits
    {"th-TH", 1234567, "1,234,567"},
    {"C", 1234, "1,234"},
    {"", 1234, "1,234"},
};

class NumberFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormatTest, GroupsThousandsWithoutDecimals) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(NumberFormat::n0(c.value, c.locale), c.expected) << c.locale << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberFormatTest, ::testing::ValuesIn(kCases));

TEST(NumberFormat, AnotherLocaleBetweenTwoCallsIsFormattedInItsOwn) {
    // The formatter of the last locale is kept: switching back and forth must not reuse it.
    EXPECT_EQ(NumberFormat::n0(1234, "de-DE"), "1.234");
    EXPECT_EQ(NumberFormat::n0(1234, "en-US"), "1,234");
    EXPECT_EQ(NumberFormat::n0(1234, "de-DE"), "1.234");
}

}  // namespace
