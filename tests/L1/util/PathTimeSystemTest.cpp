/*
 * Checks the path label, account name and date and time helpers, mostly with tables of inputs and
 * expected texts. Where a result depends on the current day or moment, the test passes in a fixed
 * one, so the outcome does not change with the clock. Only a few checks use the real clock, to
 * cover the forms that take no reference time. The account name tests compare with the passwd
 * entry of the running user, so they need one to exist.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <thread>
#include <vector>

#include "QtPrinters.h"
#include "config/Constants.h"
#include "core/VnTime.h"
#include "type/Duration.h"
#include "util/PathUtil.h"
#include "util/SystemUtil.h"
#include "util/TimeUtil.h"

namespace {

TEST(UniqueDirectoriesTest, Table) {
    struct Case {
        QStringList in;
        QStringList out;
    };
    const std::vector<Case> cases{
        {{}, {}},
        {{"/r/a/f.exr"}, {"f.exr"}},
        {{"/r/a/x/f.exr", "/r/b/x/f.exr"}, {"a/x/f.exr", "b/x/f.exr"}},
        {{"/r/a/f.exr", "/r/b/f.exr", "/r/b2/f.exr"}, {"a/f.exr", "b/f.exr", "b2/f.exr"}},
        // Only the first path is set apart; the others may share a label.
        {{"/p/x/f.exr", "/q/y/f.exr", "/s/y/f.exr"}, {"x/f.exr", "y/f.exr", "y/f.exr"}},
        {{"/a/f.exr", "/a/f.exr"}, {"", ""}},
        // Different file names stop at once.
        {{"/a/f.exr", "/a/g.exr"}, {"f.exr", "g.exr"}},
        // The shortest path bounds the search: when it runs out before the
        // first path is set apart, the labels stay as far as they got.
        {{"x/f.exr", "/y/x/f.exr"}, {"x/f.exr", "x/f.exr"}},
        {{"/y/x/f.exr", "/z/x/f.exr"}, {"y/x/f.exr", "z/x/f.exr"}},
        {{"/f.exr", "f.exr"}, {"f.exr", "f.exr"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::uniqueDirectories(c.in), c.out) << c.in.join(" ").toStdString();
    }
}

TEST(UsernameTest, IsTheAccountOfTheRealUserIdNotTheEnvironment) {
    // Looked up before the environment changes below, so a name taken from USER or USERNAME could
    // not match it.
    const QString expected = util::usernameForUid(static_cast<unsigned int>(getuid()));
    ASSERT_FALSE(expected.isEmpty()) << "the test account has no passwd entry";
    qputenv("USER", "SomebodyElse");
    qputenv("USERNAME", "SomebodyElse");
    EXPECT_EQ(util::username(), expected);
    EXPECT_EQ(expected, expected.toLower());
    EXPECT_EQ(util::usernameForUid(0), "root");
}

TEST(UsernameTest, SameFromManyThreads) {
    // The vector has its full size before the threads start, so each thread writes an element of
    // its own and no lock is needed.
    std::vector<QString> names(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < names.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&names, i] { names[i] = util::username(); });
    }
    // The names may be read only after all threads have been joined.
    for (auto& t : threads) {
        t.join();
    }
    for (const QString& name : names) {
        EXPECT_EQ(name, util::username());
    }
}

// The number fits an unsigned 32-bit uid but not a signed one. An account that does not exist
// gives an empty name, not an error.
TEST(UsernameTest, UnknownUidIsEmpty) {
    EXPECT_TRUE(util::usernameForUid(4000000000u).isEmpty());
}

// A time on the given day is shown without its date, and a time on another day with it. The clock
// has twelve hours, so 16:05:09 becomes 04:05:09 pm and one second after midnight is 12:00:01 am.
// The farm's epoch value is shown as two dashes instead of a date.
TEST(FormatDateTimeTest, TodayFarmStartAndOtherDays) {
    const QDate today(2026, 12, 16);
    EXPECT_EQ(util::formatDateTimeWithSeconds(QDateTime(today, QTime(16, 5, 9)), today),
              "04:05:09 pm");
    EXPECT_EQ(util::formatDateTimeWithSeconds(QDateTime(today, QTime(0, 0, 1)), today),
              "12:00:01 am");
    EXPECT_EQ(util::formatDateTimeWithSeconds(QDateTime::fromSecsSinceEpoch(VnTime::kEpoch), today),
              "--");
    EXPECT_EQ(util::formatDateTimeWithSeconds(QDateTime(QDate(2026, 1, 2), QTime(9, 8, 7)), today),
              "2026/01/02 09:08:07 am");
    // The one-argument form compares with the real today.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(util::formatDateTimeWithSeconds(now), now.toString("hh:mm:ss ap"));
}

// Values below a minute, negative ones included, are bare seconds; from 60 on the parts have two
// digits. Hours are not folded into days, so 360000 seconds give 100:00:00. Both functions must
// return the same text.
TEST(PrettyPrintSecondsTest, Table) {
    const std::vector<std::pair<qint64, const char*>> cases{
        {0, "0s"},          {45, "45s"},           {-5, "-5s"},         {59, "59s"},
        {60, "01:00"},      {61, "01:01"},         {3599, "59:59"},     {3600, "01:00:00"},
        {3661, "01:01:01"}, {360000, "100:00:00"}, {86399, "23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(::type::prettyPrintSecondsAsTime(c.first), c.second) << c.first;
        EXPECT_EQ(util::prettyPrintSecondsAsTime(c.first), c.second) << c.first;
    }
}

// Parts missing from the text come from the day passed in: 03/04 takes its year 2026, and 4pm
// takes the whole date. A two-digit year falls in the 1900s, so 20/03/04 is 1920.
TEST(StringToDateTest, FormsInOrder) {
    const QDate today(2026, 12, 16);
    struct Case {
        QString text;
        QDateTime expected;
    };
    const std::vector<Case> cases{
        {"2020/03/04 04:05:06 pm", QDateTime(QDate(2020, 3, 4), QTime(16, 5, 6))},
        {"2020/03/04 04:05:06PM", QDateTime(QDate(2020, 3, 4), QTime(16, 5, 6))},
        {"2020/03/04", QDateTime(QDate(2020, 3, 4), QTime(0, 0))},
        {"20/03/04", QDateTime(QDate(1920, 3, 4), QTime(0, 0))},
        {"03/04", QDateTime(QDate(2026, 3, 4), QTime(0, 0))},
        {"4pm", QDateTime(today, QTime(16, 0))},
        {"4 PM", QDateTime(today, QTime(16, 0))},
        {"11:30 am", QDateTime(today, QTime(11, 30))},
        {"1:02:03 am", QDateTime(today, QTime(1, 2, 3))},
        {"12 am", QDateTime(today, QTime(0, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::stringToDate(c.text, today), c.expected) << c.text.toStdString();
    }
    // February 29 is refused in the month/day form (read in 1900 first).
    EXPECT_FALSE(util::stringToDate("02/29", QDate(2028, 1, 1)).isValid());
    EXPECT_FALSE(util::stringToDate("yesterday", today).isValid());
    EXPECT_FALSE(util::stringToDate("", today).isValid());
    // Month 13 and day 45 are both out of range; the result is an invalid date, not one carried
    // over into the next year.
    EXPECT_FALSE(util::stringToDate("13/45", today).isValid());
}

// Each bound belongs to the next step: 59 seconds still say 1 minute, 60 already say 30 minutes.
// The month steps change at 31 days (2678400 seconds) and 93 days (8035200 seconds), and nothing
// goes beyond 1 year.
TEST(HumanizeDateTest, BoundsOfThePastAndTheFuture) {
    const qint64 now = 2000000000;
    const auto at = [now](qint64 offset) {
        return QVariant(QDateTime::fromSecsSinceEpoch(now + offset, Qt::UTC));
    };
    struct Case {
        qint64 distance;
        const char* past;
        const char* future;
    };
    const std::vector<Case> cases{
        {0, nullptr, "> 1 minute"},
        {1, "< 1 minute ago", "> 1 minute"},
        {59, "< 1 minute ago", "> 1 minute"},
        {60, "< 30 minutes ago", "> 30 minutes"},
        {1799, "< 30 minutes ago", "> 30 minutes"},
        {1800, "< 1 hour ago", "> 1 hour"},
        {3599, "< 1 hour ago", "> 1 hour"},
        {3600, "< 6 hours ago", "> 6 hours"},
        {21599, "< 6 hours ago", "> 6 hours"},
        {21600, "< 12 hours ago", "> 12 hours"},
        {43200, "< 1 day ago", "> 1 day"},
        {86400, "< 2 days ago", "> 2 days"},
        {172800, "< 5 days ago", "> 5 days"},
        {432000, "< 1 week ago", "> 1 week"},
        {604800, "< 2 weeks ago", "> 2 week"},
        {1209600, "< 1 month ago", "> 1 month"},
        {2678399, "< 1 month ago", "> 1 month"},
        {2678400, "< 3 months ago", "> 3 month"},
        {8035199, "< 3 months ago", "> 3 month"},
        {8035200, "< 1 year ago", "> 1 year"},
        {400000000, "< 1 year ago", "> 1 year"},
    };
    for (const Case& c : cases) {
        // A distance of zero has no past side, since both signs give the same moment; it takes the
        // future text.
        if (c.past != nullptr) {
            EXPECT_EQ(util::humanizeDate(at(-c.distance), "fb", now), c.past) << c.distance;
        }
        EXPECT_EQ(util::humanizeDate(at(c.distance), "fb", now), c.future) << c.distance;
    }
}

// Only a valid QDateTime is described. A date text, a number, a plain QDate and an invalid
// QDateTime all give the fallback.
TEST(HumanizeDateTest, OtherValuesGiveTheFallback) {
    EXPECT_EQ(util::humanizeDate(QVariant("2020/01/01"), "fb"), "fb");
    EXPECT_EQ(util::humanizeDate(QVariant(12), "fb"), "fb");
    EXPECT_EQ(util::humanizeDate(QVariant(), "fb"), "fb");
    EXPECT_EQ(util::humanizeDate(QVariant(QDate(2020, 1, 1)), "fb"), "fb");
    EXPECT_EQ(util::humanizeDate(QVariant(QDateTime()), "fb"), "fb");
    // Without the last argument the distance is measured from the real current time; a zero
    // distance takes the future text.
    EXPECT_EQ(util::humanizeDate(QVariant(QDateTime::currentDateTime()), "fb"), "> 1 minute");
}

}  // namespace
