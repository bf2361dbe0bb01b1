/*
 * Checks the conversions between the farm's own string, list and time types and their Qt
 * counterparts, in both directions. Each table pairs an input with its exact result, and round
 * trips follow for values that must come back unchanged. The directions are not mirror images:
 * farm text may hold a zero byte that Qt text keeps, while Qt text is cut at its first zero, and
 * date-times outside the farm's range are held at its ends.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <climits>
#include <string>

#include "QtPrinters.h"
#include "core/VnString.h"
#include "core/VnStringList.h"
#include "core/VnTime.h"
#include "farm/VnQt.h"

namespace {

// Uses the stored length, because building the string from the pointer alone would stop at the
// first zero byte and hide the rest from a comparison.
std::string bytes(const VnString& s) {
    return std::string(s.value(), static_cast<size_t>(s.length()));
}

TEST(VnQtTest, FarmTextsBecomeQtTextsByteForByte) {
    const struct {
        VnString farm;
        QString expected;
        bool null;
    } cases[] = {
        {VnString(), QString(), true},    // undefined
        {VnString(""), QString(), true},  // defined but empty
        {VnString("render01"), QStringLiteral("render01"), false},
        {VnString("Gr\xc3\xb6\xc3\x9f"
                  "e \xe2\x82\xac"),
         QString::fromUtf8("Größe €"), false},
        // The length ends the text, not the first zero byte.
        {VnString("a\0b", 3), QString::fromUtf8("a\0b", 3), false},
        // Bytes that are not UTF-8 are replaced, never dropped silently.
        {VnString("x\xff", 2), QStringLiteral("x") + QChar(0xfffd), false},
    };
    for (const auto& c : cases) {
        const QString got = farm::toQString(c.farm);
        EXPECT_EQ(got, c.expected) << bytes(c.farm);
        // Checked apart from the text, since QString compares a null string and an empty one as
        // equal.
        EXPECT_EQ(got.isNull(), c.null) << bytes(c.farm);
    }
}

TEST(VnQtTest, QtTextsBecomeUtf8UpToTheFirstZero) {
    const struct {
        QString text;
        std::string expected;
    } cases[] = {
        {QString(), ""},
        {QStringLiteral(""), ""},
        {QString::fromUtf8("Größe"),
         "Gr\xc3\xb6\xc3\x9f"
         "e"},
        {QString::fromUtf8("\xf0\x9f\x8e\xac shot"), "\xf0\x9f\x8e\xac shot"},  // beyond 16 bits
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), "ab"},
    };
    for (const auto& c : cases) {
        const VnString got = farm::toVnString(c.text);
        EXPECT_EQ(bytes(got), c.expected) << c.text.toStdString();
        // The length counts UTF-8 bytes, not characters: "Größe" has 5 characters but a length of
        // 7.
        EXPECT_EQ(got.length(), static_cast<int>(c.expected.size()));
    }
    // Non-ASCII texts survive the way there and back.
    const QString umlauts = QString::fromUtf8("Jörg's Übung €");
    EXPECT_EQ(farm::toQString(farm::toVnString(umlauts)), umlauts);
}

TEST(VnQtTest, ListsKeepOrderEmptyElementsAndNonAsciiText) {
    const QStringList texts{QStringLiteral("b"), QString(), QString::fromUtf8("ü"),
                            QStringLiteral("a")};
    const VnStringList farmList = farm::toVnStringList(texts);
    ASSERT_EQ(farmList.length(), 4);
    EXPECT_EQ(bytes(*farmList.get(0)), "b");
    EXPECT_EQ(farmList.get(1)->length(), 0);
    EXPECT_EQ(bytes(*farmList.get(2)), "\xc3\xbc");
    // The null second element passes whether it returns null or merely empty, as QString's
    // comparison does not tell them apart.
    EXPECT_EQ(farm::toQStringList(farmList), texts);
    EXPECT_TRUE(farm::toQStringList(VnStringList()).isEmpty());
    EXPECT_EQ(farm::toVnStringList(QStringList()).length(), 0);
}

TEST(VnQtTest, FarmTimesAndDateTimes) {
    // Unset is the farm's epoch itself, shown in local time.
    const QDateTime unset = farm::toQDateTime(VnTime());
    EXPECT_EQ(unset.toSecsSinceEpoch(), VnTime::kEpoch);
    // 946702800 is 05:00 UTC on 1 January 2000: 946684800 for midnight plus 18000 for five hours.
    // The literal pins the constant itself, which the check above cannot do.
    EXPECT_EQ(unset.toSecsSinceEpoch(), 946702800);
    EXPECT_EQ(unset.offsetFromUtc(), QDateTime::fromSecsSinceEpoch(VnTime::kEpoch).offsetFromUtc());
    // An invalid date-time gives 0, the same count as the epoch itself, so the two cannot be told
    // apart afterwards.
    EXPECT_EQ(farm::toVnTime(QDateTime()).value(), 0);

    // Farm seconds count from 05:00 UTC on 1 January 2000, so 05:00:01 gives 1. The time
    // 04:59:59.500 lies half a second before the epoch and must give -1; cutting towards zero
    // would give 0.
    const struct {
        QDateTime dateTime;
        int farmSeconds;
    } cases[] = {
        {QDateTime(QDate(2000, 1, 1), QTime(5, 0, 1), Qt::UTC), 1},
        {QDateTime(QDate(2021, 3, 7), QTime(9, 5, 3), Qt::UTC), 668405103},
        // Before the epoch, fractions towards the past.
        {QDateTime(QDate(2000, 1, 1), QTime(4, 59, 59, 500), Qt::UTC), -1},
        {QDateTime(QDate(2021, 3, 7), QTime(9, 5, 3, 999), Qt::UTC), 668405103},
        // After 2038 (32-bit Unix seconds) the farm's count still holds.
        {QDateTime(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC), 1262286000},
        // Outside the farm's range: held at its ends.
        {QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC), INT_MAX},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC), INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(farm::toVnTime(c.dateTime).value(), c.farmSeconds)
            << c.dateTime.toString().toStdString();
    }
    for (const int value : {1, 668405103, -5, 1262286000}) {
        const QDateTime shown = farm::toQDateTime(VnTime(value));
        // For 1262286000 the sum is 2208988800, above the 32-bit limit of 2147483647, so the
        // conversion has to add in a wider type.
        EXPECT_EQ(shown.toSecsSinceEpoch(), value + VnTime::kEpoch);
        // The offset is compared with Qt's own local time for the same instant, which keeps the
        // test independent of the machine's time zone.
        EXPECT_EQ(shown.offsetFromUtc(),
                  QDateTime::fromSecsSinceEpoch(value + VnTime::kEpoch).offsetFromUtc());
        EXPECT_EQ(farm::toVnTime(shown).value(), value);
    }
}

}  // namespace
