/*
 * Checks the texts shown for durations, date-times and quantities against tables of inputs and
 * expected strings. Each test walks its table and names the failing row by its label or value. The
 * rows sit mostly at the edges where the form changes, such as a full minute, the current day or a
 * singular unit, and at values that carry no real time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QtPrinters.h"
#include "core/VnTime.h"
#include "util/DisplayText.h"

namespace {

TEST(DisplayText, DurationsOfNumbersAndTexts) {
    struct Case {
        const char* name;
        QVariant value;
        QString expected;
    };
    // Fractions are cut towards zero, so 59.999 stays below the minute and -5.5 gives -5. Hours
    // aren't wrapped into days: 360000 / 3600 = 100. A number too large is held at the greatest
    // qint64, whose remainder after full hours is 1807 seconds, hence 30:07. Text passes through
    // unchanged.
    const std::vector<Case> cases{
        {"fraction dropped", QVariant(37.095238095238095), "37s"},
        {"just below a minute", QVariant(59.999), "59s"},
        {"a minute and a second", QVariant(61.0), "01:01"},
        {"an hour", QVariant(3600), "01:00:00"},
        {"past a hundred hours", QVariant(qlonglong(360000)), "100:00:00"},
        {"negative", QVariant(-5.5), "-5s"},
        {"not a number", QVariant(std::nan("")), "0s"},
        {"far past the range", QVariant(1e300),
         QString::number(std::numeric_limits<qint64>::max() / 3600) + ":30:07"},
        {"the farm's text for none", QVariant(QStringLiteral("--")), "--"},
        {"empty", QVariant(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::durationText(c.value), c.expected) << c.name;
    }
}

TEST(DisplayText, DateTimesInTheListForm) {
    // Passed in as the current day, so the results don't depend on the clock.
    const QDate today(2026, 12, 24);
    struct Case {
        const char* name;
        QDateTime value;
        QString expected;
    };
    // The farm's empty time is a valid date-time and gets a dash text, whereas an invalid one
    // gives an empty string.
    const std::vector<Case> cases{
        {"today: the time alone", QDateTime(today, QTime(17, 23, 12)), "05:23:12 pm"},
        {"another day: date and time", QDateTime(QDate(2026, 12, 23), QTime(23, 40, 21)),
         "2026/12/23 11:40:21 pm"},
        {"the farm's empty time", QDateTime::fromSecsSinceEpoch(VnTime::kEpoch), "--"},
        {"invalid", QDateTime(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::dateTimeText(c.value, today), c.expected) << c.name;
    }
}

TEST(DisplayText, QuantitiesWithTheirUnits) {
    struct Case {
        double value;
        util::Unit unit;
        QString expected;
    };
    // Only days change with the number: exactly 1 is singular, while 0 and 0.25 take the plural.
    // Whole values show no decimals.
    const std::vector<Case> cases{
        {60.0, util::Unit::kSeconds, "60 s"},   {1.0, util::Unit::kSeconds, "1 s"},
        {1.0, util::Unit::kMinutes, "1 min"},   {1.5, util::Unit::kMinutes, "1.5 min"},
        {0.0, util::Unit::kDays, "0 days"},     {1.0, util::Unit::kDays, "1 day"},
        {0.25, util::Unit::kDays, "0.25 days"}, {2048.0, util::Unit::kMegabytes, "2048 MB"},
        {1.0, util::Unit::kMegabytes, "1 MB"},  {16000.0, util::Unit::kMegabytes, "16000 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::quantityText(c.value, c.unit), c.expected) << c.value;
    }
}

}  // namespace
