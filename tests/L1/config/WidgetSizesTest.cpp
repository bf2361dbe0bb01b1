// The settings that size widgets, held to what a screen can show whatever
// the store or the environment gives.
#include <gtest/gtest.h>

#include <QVariant>
#include <limits>

#include "config/WidgetSizes.h"

namespace {

// One stored value with the icon size and the font size it must give; they differ only where the
// value exceeds the font's upper bound of 72.
struct SizeCase {
    const char* what;
    QVariant value;
    int icon;
    int font;
};

TEST(WidgetSizesTest, EachValueIsHeldToItsRange) {
    // Icons end at 256 and fonts at 72, both start at 0. Text too large for an int must reach the
    // upper bound, whereas a failed QVariant::toInt would give 0. The fraction 12.7 is cut to 12,
    // not rounded to 13.
    const SizeCase cases[] = {
        {"the default", 26, 26, 26},
        {"a font size", 9, 9, 9},
        {"the largest int", std::numeric_limits<int>::max(), 256, 72},
        {"the largest int as text (an environment override)", QStringLiteral("2147483647"), 256,
         72},
        {"beyond int as text", QStringLiteral("99999999999999"), 256, 72},
        {"a double beyond int", 1e300, 256, 72},
        {"just above the icon bound", 257, 256, 72},
        {"zero", 0, 0, 0},
        {"negative", -40, 0, 0},
        {"the smallest int", std::numeric_limits<int>::min(), 0, 0},
        {"no number", QStringLiteral("big"), 0, 0},
        {"nothing", QVariant(), 0, 0},
        {"a fraction", 12.7, 12, 12},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(config::statusButtonIconSize(c.value), c.icon);
        EXPECT_EQ(config::fontPointSize(c.value), c.font);
    }
}

}  // namespace
