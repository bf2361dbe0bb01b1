/*
 * Checks how the monitor values of the farm model read settings from text, refresh against a table
 * of named properties and write themselves back. The fixture freezes the farm clock, so a test
 * moves time with at() and calls refresh() again to catch the second at which a value flips. That
 * table is input and, for the screen saver and the load monitor, also the place where a report is
 * marked as consumed. The last test hangs monitors on a resource and a property.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "ModelTestUtil.h"
#include "core/VnStringHash.h"
#include "core/VnTime.h"
#include "model/VnLoadMonitor.h"
#include "model/VnProperty.h"
#include "model/VnResource.h"
#include "model/VnScreenSaver.h"
#include "model/VnWatchDog.h"
#include "model/VnWeekCalendar.h"

namespace {

std::time_t g_now = 0;
std::time_t fakeClock() {
    return g_now;
}

// The monitors read "now" from the farm clock: a fixed local clock, no
// offset file, UTC.
class VnMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        VnTime::setAsReference();
        VnTime::clock(fakeClock);
        at(100000);
    }
    // The clock hook outlives the fixture; left in place it would feed the frozen g_now to later
    // tests in the same process.
    void TearDown() override { VnTime::clock(nullptr); }
    // Sets now to the farm time value v.
    static void at(long long v) { g_now = static_cast<std::time_t>(v + VnTime::kEpoch); }
};

TEST_F(VnMonitor, ParseValueBuildsEveryKind) {
    struct Case {
        const char* text;
        const char* cls;
    };
    const Case cases[] = {{"screensaver 3", "screensaver"},
                          {"watchdog 10", "watchdog"},
                          {"loadmonitor a|b|5", "loadmonitor"},
                          {"weekcalendar {0 '1'}", "weekcalendar"},
                          {"\t value x", "value"}};
    for (const auto& c : cases) {
        // The caller owns the result. Leading blanks are skipped and the first word picks the
        // class, matched by case: "WatchDog" below yields null.
        std::unique_ptr<VnValue> v(parsevalue(VnString(c.text)));
        ASSERT_NE(v, nullptr) << c.text;
        EXPECT_EQ(v->cls().str(), c.cls);
        EXPECT_EQ(v->type(), 200);
    }
    std::unique_ptr<VnValue> dog(parsevalue(VnString("watchdog 10")));
    EXPECT_EQ(static_cast<VnWatchDog*>(dog.get())->timeout(), 600);
    EXPECT_EQ(dog->compose().str(), "10");
    EXPECT_EQ(parsevalue(VnString("WatchDog 10")), nullptr);
}

// The watchdog's and the screen saver's time-out settings, in minutes.
TEST_F(VnMonitor, TimeoutSettingsInMinutes) {
    // The most whole minutes that fit an int of seconds: 2147483647 / 60 is 35791394, and times 60
    // that is 2147483640, so compose() can still write exact minutes.
    constexpr int kLongest = INT_MAX / 60 * 60;
    const struct {
        const char* minutes;
        int dog;    // seconds; 1800 before any setting
        int saver;  // seconds; 120 before any setting
    } cases[] = {
        {"10", 600, 600},
        {"0", 60, 60},
        {"-5", 60, 60},
        {"ten", 1800, 120},                  // not a number: unchanged
        {"2017108970", kLongest, kLongest},  // past what seconds can count
    };
    for (const auto& c : cases) {
        VnWatchDog dog;
        dog.parse(VnString(c.minutes));
        EXPECT_EQ(dog.timeout(), c.dog) << c.minutes;
        VnScreenSaver saver;
        saver.parse(VnString(c.minutes));
        EXPECT_EQ(saver.compose().str(), std::to_string(c.saver / 60)) << c.minutes;
    }
}

TEST_F(VnMonitor, ScreenSaver) {
    VnScreenSaver s;
    VnStringHash props;
    s.refresh(props);
    EXPECT_EQ(s.value().str(), "1");  // the last activity lies at time 0

    // A "0" reports activity: refresh() takes the current time, 100000, as the last activity and
    // writes "1" back, so later refreshes do not restart the count.
    props.set(new VnString("0"), VnString("ScreenSaver"));
    s.refresh(props);
    EXPECT_EQ(s.value().str(), "0");
    EXPECT_EQ((*props.get(VnString("ScreenSaver"))).str(), "1");  // consumed
    at(100120);
    s.refresh(props);
    EXPECT_EQ(s.value().str(), "0");  // exactly the time-out: not yet
    at(100121);
    s.refresh(props);
    EXPECT_EQ(s.value().str(), "1");

    struct Case {
        const char* text;
        int timeout;
        const char* compose;
    };
    const Case cases[] = {{"0", 60, "1"}, {"3", 180, "3"}, {"abc", 180, "3"}, {"-4", 60, "1"}};
    // One object runs through all rows, so their order matters: "abc" keeps the 180 seconds set by
    // "3".
    VnScreenSaver p;
    for (const auto& c : cases) {
        p.parse(VnString(c.text));
        EXPECT_EQ(p.timeout(), c.timeout) << c.text;
        EXPECT_EQ(p.compose().str(), c.compose) << c.text;
    }
    EXPECT_EQ(p.get().str(), "1");
    // get() need not return the exact minutes: a setting of 6 reads as 5.
    p.parse(VnString("6"));
    EXPECT_EQ(p.get().str(), "5");
    p.parse(VnString("5"));
    EXPECT_EQ(p.get().str(), "5");
}

TEST_F(VnMonitor, WatchDog) {
    VnWatchDog w;
    VnStringHash props;
    w.refresh(props);
    EXPECT_EQ(w.value().str(), "1");
    // The entry is the idle time in seconds, not a moment on the clock: 1801 exceeds the default
    // 1800, while 1800 does not. It stays in the table unchanged.
    props.set(new VnString("1801"), VnString("last_activity"));
    w.refresh(props);
    EXPECT_EQ(w.value().str(), "0");
    props.set(new VnString("1800"), VnString("last_activity"));
    w.refresh(props);
    EXPECT_EQ(w.value().str(), "1");
    EXPECT_EQ((*props.get(VnString("last_activity"))).str(), "1800");
}

TEST_F(VnMonitor, LoadMonitor) {
    VnLoadMonitor m;
    m.parse(VnString("busy|idle|30"));
    EXPECT_EQ(m.active().str(), "busy");
    EXPECT_EQ(m.quiet().str(), "idle");
    EXPECT_EQ(m.timeout(), 30);
    EXPECT_EQ(m.compose().str(), "");  // the base compose: the value text

    VnStringHash props;
    // A "1" marks load at 100000 and is reset to "0" once read. The active text holds for the full
    // 30 seconds, through 100030.
    props.set(new VnString("1"), VnString("loadmonitor"));
    m.refresh(props);
    EXPECT_EQ(m.value().str(), "busy");
    EXPECT_EQ((*props.get(VnString("loadmonitor"))).str(), "0");
    at(100030);
    m.refresh(props);
    EXPECT_EQ(m.value().str(), "busy");
    at(100031);
    m.refresh(props);
    EXPECT_EQ(m.value().str(), "idle");

    VnLoadMonitor more;
    more.parse(VnString("a"));
    // The active text is appended to, giving "ab". The third field is no number, so the default
    // 120 stays, and the 7 after it is not used.
    more.parse(VnString("b|q|x|7"));
    EXPECT_EQ(more.active().str(), "ab");
    EXPECT_EQ(more.quiet().str(), "q");
    EXPECT_EQ(more.timeout(), 120);

    // Copies keep the text only.
    VnLoadMonitor copy(m);
    EXPECT_EQ(copy.value().str(), "idle");
    EXPECT_EQ(copy.active().str(), "");
    EXPECT_EQ(copy.timeout(), 120);
}

TEST_F(VnMonitor, WeekCalendarGridAndText) {
    VnWeekCalendar c;
    EXPECT_EQ(c.get(6, 23).str(), "");
    c.set(0, 7, VnString("4"));
    c.set(6, 23, VnString("a b"));
    c.set(1, -1, VnString("x"));  // hour -1 of Monday is Sunday 23
    EXPECT_EQ(c.get(0, 23).str(), "x");
    // The grid behaves as if indexed by day * 24 + hour: 1 * 24 - 1 is 23, but day 7 gives 168,
    // past the last cell 167, so the write is dropped.
    c.set(7, 0, VnString("lost"));
    EXPECT_EQ(c.get(7, 0).str(), "");
    c.set(-1, 0, VnString("lost"));

    VnWeekCalendar back;
    back.parse(c.compose());
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            EXPECT_EQ(back.get(d, h).str(), c.get(d, h).str()) << d << " " << h;
        }
    }
    const std::string text = c.compose().str();
    EXPECT_EQ(text.substr(0, 32), "0 '' '' '' '' '' '' '' \n1 '' '' ");

    // A short row takes the next row's hour as a cell.
    VnWeekCalendar shortRow;
    // A line end does not close a row: hour 3 goes on with 4 for Tuesday and 'c' for Wednesday,
    // which leaves hour 4 empty.
    shortRow.parse(VnString("3 'a' 'b'\n4 'c'"));
    EXPECT_EQ(shortRow.get(0, 3).str(), "a");
    EXPECT_EQ(shortRow.get(2, 3).str(), "4");
    EXPECT_EQ(shortRow.get(3, 3).str(), "c");
    EXPECT_EQ(shortRow.get(0, 4).str(), "");

    // Sunday 2000-01-02 07:00 UTC.
    at(86400 + 2 * 3600);
    VnStringHash none;
    c.refresh(none);
    EXPECT_EQ(c.value().str(), "4");

    VnWeekCalendar copy(c);
    EXPECT_EQ(copy.value().str(), "4");
    EXPECT_EQ(copy.get(0, 7).str(), "");

    // An unknown spelling gives 0, which is also Sunday's index in the grid, so 0 alone does not
    // prove a match.
    EXPECT_EQ(VnWeekCalendar::daynumber(VnString("Thurs")), 4);
    EXPECT_EQ(VnWeekCalendar::daynumber(VnString("Thu")), 0);
}

TEST_F(VnMonitor, WeekCalendarLockListing) {
    VnWeekCalendar c;
    c.set(1, 0, VnString("1"));
    c.set(1, 13, VnString("1"));
    c.set(3, 23, VnString("1"));
    c.set(4, 2, VnString("11"));
    // Days run from Sunday, and one without entries still adds its newline. A cell must hold
    // exactly "1" to be listed, so Thursday's "11" leaves an empty line.
    EXPECT_EQ(c.parse_lock().str(),
              "\nMonday : 12 to 1pm,1 to 2am,\n\nWednesday : 11 to 12pm,\n\n\n\n");
}

TEST_F(VnMonitor, AssigningATextKeepsTheSettings) {
    VnScreenSaver s;
    s.parse(VnString("4"));
    VnValue& base = s;
    // Even through the base reference only the current text changes; the 7 is not parsed as
    // minutes.
    base = VnString("7");
    EXPECT_EQ(s.value().str(), "7");
    EXPECT_EQ(s.timeout(), 240);
}

TEST_F(VnMonitor, ResourcesAndPropertiesCarryMonitors) {
    VnResource r{VnString("host.slots=watchdog 1")};
    ASSERT_NE(r.monitor(), nullptr);
    EXPECT_EQ(r.fullname().str(), "host.slots=watchdog 1");
    VnStringHash props;
    // The result tells whether the total changed. The watchdog's "1" becomes total 1; later, 61
    // idle seconds exceed its one minute and the total drops to 0.
    EXPECT_TRUE(r.refresh(props));
    EXPECT_EQ(r.total(), 1);
    props.set(new VnString("61"), VnString("last_activity"));
    EXPECT_TRUE(r.refresh(props));
    EXPECT_EQ(r.total(), 0);

    VnProperty cal{VnString("host.lock=weekcalendar {0 '1' '' '' '' '' '' ''\n}")};
    ASSERT_NE(cal.objectvalue(), nullptr);
    const std::string full = cal.fullname().str();
    EXPECT_EQ(full.substr(0, 36), "host.lock=weekcalendar {0 '1' '' '' ");
    EXPECT_EQ(full.back(), '}');
    VnProperty again{VnString(full.c_str())};
    ASSERT_NE(again.objectvalue(), nullptr);
    EXPECT_EQ(again.fullname().str(), full);
}

}  // namespace
