/*
 * Checks VnTime, which counts seconds from its own epoch and can add an offset that brings the
 * local clock in line with a server. The first tests cover conversion, parsing and streams, with
 * the time zone set through TZ. The fixture tests replace the system clock, the server query and
 * the temporary directory, then follow the offset from measurement to its file and back. That
 * state is static, so the fixture resets it around each test; otherwise an offset loaded earlier
 * would be used again.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "ScratchDir.h"
#include "core/VnDebug.h"
#include "core/VnFile.h"
#include "core/VnStringList.h"
#include "core/VnTime.h"

namespace {

// Library-epoch seconds of a UTC date and time.
int farm(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
    // The braces zero the fields not set below. timegm reads the fields as UTC whatever TZ says,
    // so expected values do not shift with setZone().
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return static_cast<int>(::timegm(&t) - VnTime::kEpoch);
}

// tzset() makes the C library take up the new TZ value. The setting is process-wide and outlasts
// the test, so tests that depend on a zone set their own.
void setZone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
}

bool haveZone(const char* name) {
    struct stat st;
    // Without its data file a zone name may silently behave like UTC, so callers ask first and
    // leave such zones out.
    return ::stat((std::string("/usr/share/zoneinfo/") + name).c_str(), &st) == 0;
}

// The fake system time in Unix seconds; tests move it by hand, so results are exact and need no
// waiting.
std::time_t g_clock = 0;
std::time_t testClock() {
    return g_clock;
}

class VnTimeClockTest : public ::testing::Test {
protected:
    // Points the offset file at an empty scratch directory and forgets any offset already loaded,
    // so the first setToNow() of a test looks there. The fake clock starts at library time 1000,
    // the base for the values expected below.
    void SetUp() override {
        savedTempdir_ = VnTime::tempdir();
        VnTime::tempdir(VnString(dir_.path().c_str()));
        VnTime::clock(testClock);
        VnTime::resetClock();
        g_clock = VnTime::kEpoch + 1000;
    }
    // Null arguments remove the fake clock and query. The directory saved in SetUp comes back
    // last, so plain tests again see the built-in one.
    void TearDown() override {
        VnTime::clock(nullptr);
        VnTime::serverquery(nullptr);
        VnTime::resetClock();
        vn_debug_filename(VnString(), 0);
        VnTime::tempdir(savedTempdir_);
    }
    // The bare name, without directory, as the scratch directory's helpers expect it.
    std::string offsetName() const { return VnFile::filename(VnTime::offsetfile()).str(); }

    ScratchDir dir_;
    VnString savedTempdir_;
};

TEST(VnTime, OffsetFileLivesInTheBuiltInTemporaryDirectory) {
    // Relies on the fixture having restored the directory after its own tests.
    EXPECT_EQ(VnTime::tempdir().str(), "/tmp");
    const std::string name = VnTime::offsetfile().str();
    EXPECT_EQ(name.rfind("/tmp/time_", 0), 0u) << name;
}

TEST(VnTime, ValueAndUnixValue) {
    VnTime t;
    EXPECT_EQ(t.value(), 0);
    EXPECT_EQ(t.unixvalue(), 946702800LL);
    t.unixvalue(946702800LL);
    // 946702800 is the Unix time of library second 0, that is 2000-01-01 05:00:00 UTC.
    EXPECT_EQ(t.value(), 0);
    // Zero doubles as "no time set", so the epoch itself has no date text.
    EXPECT_EQ(t.ascii().str(), "None");
    t.unixvalue(946702800LL + 86400);
    EXPECT_EQ(t.value(), 86400);
    EXPECT_EQ(VnTime(5).value(), 5);
    EXPECT_EQ(VnTime(5, 0).value(), 5);
    // A second argument of 1 marks the number as Unix time: 946702805 - 946702800 = 5; with 0 it
    // is taken as it stands.
    EXPECT_EQ(VnTime(946702805, 1).value(), 5);
    // Dates after 2038 still convert.
    EXPECT_EQ(VnTime(2000000000).unixvalue(), 2946702800LL);
}

TEST(VnTime, AsciiIsLocalTimeText) {
    setZone("UTC");
    // Hours are not padded but minutes and seconds are. The case of Jan 1, 2000 5:00:01 is library
    // second 1, the first value after "None".
    struct Case {
        int value;
        const char* text;
    } cases[] = {
        {farm(2021, 3, 7, 9, 5, 3), "Mar 7, 2021 9:05:03"},
        {farm(2000, 1, 1, 5, 0, 1), "Jan 1, 2000 5:00:01"},
        {farm(2026, 12, 16, 23, 59, 59), "Dec 16, 2026 23:59:59"},
        {farm(1999, 6, 30, 0, 0, 0), "Jun 30, 1999 0:00:00"},
        {0, "None"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VnTime(c.value).ascii().str(), c.text);
    }
    setZone("UTC+3");  // three hours behind UTC
    EXPECT_EQ(VnTime(farm(2021, 3, 7, 9, 5, 3)).ascii().str(), "Mar 7, 2021 6:05:03");
}

TEST(VnTime, Counter) {
    // Seconds are shown below 120, minutes below 7200 and hours from there on. The decimal is cut,
    // not rounded: 7199 / 60 = 119.98 gives "119.9 m". Negative values stay in seconds.
    struct Case {
        int value;
        const char* text;
    } cases[] = {
        {0, "0 s"},      {95, "95 s"},        {119, "119 s"},  {120, "2.0 m"},
        {150, "2.5 m"},  {7199, "119.9 m"},   {7200, "2.0 h"}, {7300, "2.0 h"},
        {9000, "2.5 h"}, {360000, "100.0 h"}, {-5, "-5 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VnTime(c.value).counter().str(), c.text) << c.value;
    }
}

TEST(VnTime, HourAndDay) {
    setZone("UTC");
    // 2021-03-04 was a Thursday.
    const char* days[] = {"Thurs", "Fri", "Sat", "Sun", "Mon", "Tues", "Wed"};
    // Seven consecutive days from the 4th cover the whole week, including the longer forms "Thurs"
    // and "Tues".
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(VnTime(farm(2021, 3, 4 + i, 17)).day().str(), days[i]);
    }
    EXPECT_EQ(VnTime(farm(2021, 3, 4, 17, 30)).hour(), 17);
    EXPECT_EQ(VnTime(farm(2021, 3, 4, 0, 0)).hour(), 0);
}

TEST(VnTime, Tokenizer) {
    // Blanks, tabs and line ends separate tokens and vanish, while each comma or colon is a token
    // of its own, even when repeated. The literal with \x01 is split because "\x01b" would be read
    // as one hex escape.
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"Mar 7, 2021 9:05:03", {"Mar", "7", ",", "2021", "9", ":", "05", ":", "03"}},
        {"  a\tb\r\nc  ", {"a", "b", "c"}},
        {"x,,y::", {"x", ",", ",", "y", ":", ":"}},
        {"", {}},
        {"a\x01"
         "b",
         {"a\x01"
          "b"}},
    };
    for (const Case& c : cases) {
        VnStringList list;
        vn_time_tokenize(VnString(c.text), list);
        // Must stop the test on a mismatch, since the loop below indexes the expected tokens by
        // the list's length.
        ASSERT_EQ(list.length(), static_cast<int>(c.tokens.size())) << c.text;
        for (int i = 0; i < list.length(); ++i) {
            EXPECT_EQ(list.get(i)->str(), c.tokens[static_cast<size_t>(i)]);
        }
    }
}

TEST(VnTime, ParsingUtc) {
    // Spaces around the comma do not matter, and a time may stop early: "Jun 1 , 2020 7" is
    // 7:00:00. A date without a time means midnight.
    struct Case {
        const char* text;
        int expected;  // -1: the value stays as it was
    } cases[] = {
        {"Mar 7, 2021 9:05:03", farm(2021, 3, 7, 9, 5, 3)},
        {"Dec 31, 2030 23:59:59", farm(2030, 12, 31, 23, 59, 59)},
        {"Feb 29, 2024", farm(2024, 2, 29)},
        {"Jun 1 , 2020 7", farm(2020, 6, 1, 7)},
        {"Foo 7, 2021", farm(2021, 1, 7)},  // unknown month: January
        {"mar 7, 2021", farm(2021, 1, 7)},  // case-sensitive
        {"Mar 7 2021 9:05:03", -1},         // no comma
        {"Mar 7,", -1},                     // fewer than 4 tokens
        {"", -1},
        {"Mar 7, 999999999", -1},  // beyond the farm's range
        {"Mar 7, 1800", -1},
        {"Mar 7, -2147483648", -1},
    };
    for (const Case& c : cases) {
        // Starts from a recognisable value, so a failed parse that had stored something would
        // show.
        VnTime t(12345);
        const bool ok = t.ascii_utc(VnString(c.text));
        if (c.expected == -1) {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_EQ(t.value(), 12345) << c.text;
        } else {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_EQ(t.value(), c.expected) << c.text;
        }
    }
}

TEST(VnTime, ParsingLocalTimeRoundTrips) {
    // "UTC-9" is a rule in itself and needs no zone file, so at least one zone away from UTC is
    // tested on each machine.
    std::vector<const char*> zones = {"UTC", "UTC-9"};
    for (const char* z : {"America/New_York", "Europe/Berlin", "Australia/Sydney"}) {
        if (haveZone(z)) {
            zones.push_back(z);
        }
    }
    // Winter and summer dates, so daylight-saving time is in force for some.
    const int values[] = {farm(2021, 1, 15, 10, 30, 7), farm(2021, 7, 15, 10, 30, 7),
                          farm(2024, 3, 31, 12, 0, 0), farm(2009, 10, 25, 3, 0, 0)};
    for (const char* z : zones) {
        setZone(z);
        for (int v : values) {
            const VnTime original(v);
            // Starts at a value different from those tested, so a parse that stored nothing would
            // be noticed.
            VnTime back(1);
            // The text carries no zone or daylight-saving mark, so the parser has to work out
            // which offset held on that date. In New York, 10:30:07 UTC reads 5:30:07 in January
            // and 6:30:07 in July.
            ASSERT_TRUE(back.ascii(original.ascii())) << z;
            EXPECT_EQ(back.value(), v) << z << " " << original.ascii().value();
        }
    }
    // POSIX zone strings count westwards, so this zone is two hours ahead of UTC and 9:05:03 local
    // is 7:05:03 UTC.
    setZone("UTC-2");
    VnTime t;
    ASSERT_TRUE(t.ascii(VnString("Mar 7, 2021 9:05:03")));
    EXPECT_EQ(t.value(), farm(2021, 3, 7, 7, 5, 3));
}

TEST(VnTime, StreamsRoundTrip) {
    VnTime t(farm(2021, 3, 7, 9, 5, 3));
    t.pack();
    // The value follows an 8-byte prefix as four bytes, highest first. The explicit length 8 is
    // needed because the prefix contains zero bytes, at which a plain literal would end.
    EXPECT_EQ(std::string(t.packContents(), t.packSize()),
              std::string("\0\0\0\1\0\1\0\1", 8) +
                  std::string({static_cast<char>((t.value() >> 24) & 0xFF),
                               static_cast<char>((t.value() >> 16) & 0xFF),
                               static_cast<char>((t.value() >> 8) & 0xFF),
                               static_cast<char>(t.value() & 0xFF)}));
    VnTime back;
    ASSERT_EQ(back.unpack(t.packContents(), t.packSize()), 0);
    EXPECT_EQ(back.value(), t.value());

    t.packXML();
    const std::string xml(t.packContents(), t.packSize());
    EXPECT_NE(xml.find("<object type = 'time'>"), std::string::npos);
    // packXML() yields the object element without the enclosing pack element, which is added here
    // for unpackXML().
    const std::string wrapped = "<pack>\n" + xml + "\n</pack>";
    VnTime fromXml;
    ASSERT_EQ(fromXml.unpackXML(wrapped.data(), static_cast<int>(wrapped.size())), 0);
    EXPECT_EQ(fromXml.value(), t.value());
    EXPECT_EQ(t.type(), 33);
}

TEST_F(VnTimeClockTest, OffsetFileIsReadOnce) {
    EXPECT_EQ(VnTime::offsetfile().str(), dir_.path() + "/" + offsetName());
    EXPECT_EQ(offsetName().rfind("time_", 0), 0u);
    EXPECT_EQ(offsetName().substr(offsetName().size() - 4), ".tmp");
    dir_.put(offsetName(), "30");
    VnTime now;
    // The first use loads the file: 1000 + 30 = 1030.
    now.setToNow();
    EXPECT_EQ(now.value(), 1030);
    EXPECT_EQ(VnTime::diff(), 30);
    // Later changes of the file are not seen.
    dir_.put(offsetName(), "99");
    now.setToNow();
    EXPECT_EQ(now.value(), 1030);
    VnTime local;
    // The local clock is read without the offset, even though 30 has been loaded.
    local.setToLocalClock();
    EXPECT_EQ(local.value(), 1000);
}

TEST_F(VnTimeClockTest, ThreadsShareOneLoadOfTheOffset) {
    // The threads race for the first load. Whoever wins, each must get 1000 - 45 = 955; a thread
    // that saw the offset marked as loaded before it was set would get 1000.
    dir_.put(offsetName(), "-45");
    std::vector<int> seen(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            for (int k = 0; k < 200; ++k) {
                VnTime t;
                t.setToNow();
                // Each thread writes its own element, and the vector is read after the joins, so
                // no lock is needed.
                seen[i] = t.value();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int v : seen) {
        EXPECT_EQ(v, 955);
    }
}

TEST_F(VnTimeClockTest, UnusableOffsetFilesMeanNoOffset) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*prepare)(const ScratchDir&, const std::string&);
    } cases[] = {
        {"missing", [](const ScratchDir&, const std::string&) {}},
        {"no digits", [](const ScratchDir& d, const std::string& n) { d.put(n, "abc"); }},
        {"empty", [](const ScratchDir& d, const std::string& n) { d.put(n, ""); }},
        {"a link",
         [](const ScratchDir& d, const std::string& n) {
             // The link's target holds a usable offset, so a result of 1000 shows that the link
             // itself was refused.
             d.put("elsewhere", "30");
             ASSERT_EQ(::symlink(d.file("elsewhere").c_str(), d.file(n).c_str()), 0);
         }},
        {"a folder", [](const ScratchDir& d,
                        const std::string& n) { ASSERT_EQ(::mkdir(d.file(n).c_str(), 0700), 0); }},
    };
    for (const Case& c : cases) {
        ScratchDir own;
        VnTime::tempdir(VnString(own.path().c_str()));
        // Without a reset the outcome of the previous case would be kept and this file would never
        // be looked at.
        VnTime::resetClock();
        c.prepare(own, offsetName());
        VnTime now;
        now.setToNow();
        EXPECT_EQ(now.value(), 1000) << c.what;
    }
}

TEST_F(VnTimeClockTest, OffsetFileOfAnotherUserIsIgnored) {
    // Changing a file's owner normally takes root rights, so other users skip the test.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file away";
    }
    dir_.put(offsetName(), "30");
    ASSERT_EQ(::chown(dir_.file(offsetName()).c_str(), 12345, 12345), 0);
    VnTime now;
    now.setToNow();
    EXPECT_EQ(now.value(), 1000);
    // Nor is it overwritten by a synchronisation.
    VnTime::serverquery([](const VnString&, VnTime& reply, bool& has) {
        reply.value(2000);
        has = true;
        return true;
    });
    // Success is reported for the time query, even though the file could not be updated.
    EXPECT_TRUE(VnTime::syncToServer());
    EXPECT_EQ(dir_.get(offsetName()), "30");
}

// These steer fakeServer() and keep their values between tests, so a test that depends on them
// sets them first.
int g_replyValue = 0;
int g_queryTook = 0;
std::string g_askedHost;

bool fakeServer(const VnString& host, VnTime& reply, bool& hasTime) {
    g_askedHost = host.str();
    // Moves the fake clock during the query, which is how a slow reply is imitated.
    g_clock += g_queryTook;
    reply.value(g_replyValue);
    hasTime = true;
    return true;
}

TEST_F(VnTimeClockTest, SynchronisationMeasuresAndStoresTheOffset) {
    EXPECT_EQ(VnTime::measuredOffset(990, 994, 1000), 12);
    EXPECT_EQ(VnTime::measuredOffset(990, 993, 1000), 11);  // 3 / 2 truncates
    EXPECT_EQ(VnTime::measuredOffset(1000, 1000, 900), -100);

    // The clock reads 990 before the query and 994 after it, the same input as the first
    // measuredOffset() case, hence the 12 below.
    g_clock = VnTime::kEpoch + 990;
    g_queryTook = 4;
    g_replyValue = 1000;
    VnTime::serverquery(fakeServer);
    ASSERT_TRUE(VnTime::syncToServer(VnString("supe01")));
    EXPECT_EQ(g_askedHost, "supe01");
    EXPECT_EQ(VnTime::diff(), 12);
    EXPECT_EQ(dir_.get(offsetName()), "12");
    struct stat st;
    ASSERT_EQ(::stat(dir_.file(offsetName()).c_str(), &st), 0);
    // Readable and writable by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new process picks the stored offset up.
    VnTime::resetClock();
    VnTime now;
    now.setToNow();
    // The clock still stands at 994 after the query, and the 12 now comes from the file instead of
    // memory.
    EXPECT_EQ(now.value(), 994 + 12);

    // The configured supervisor: an empty host.
    ASSERT_TRUE(VnTime::syncToServer());
    EXPECT_EQ(g_askedHost, "");
}

TEST_F(VnTimeClockTest, SynchronisationNeverWritesThroughALink) {
    dir_.put("target", "untouched");
    ASSERT_EQ(::symlink(dir_.file("target").c_str(), dir_.file(offsetName()).c_str()), 0);
    g_queryTook = 0;
    g_replyValue = 1100;
    VnTime::serverquery(fakeServer);
    ASSERT_TRUE(VnTime::syncToServer());
    // The offset 1100 - 1000 takes effect in memory although storing it was refused.
    EXPECT_EQ(VnTime::diff(), 100);
    EXPECT_EQ(dir_.get("target"), "untouched");
}

TEST_F(VnTimeClockTest, FailedSynchronisationLeavesNoOffset) {
    dir_.put(offsetName(), "30");
    vn_debug_filename(dir_.vfile("debug.log"), 0);
    VnTime::serverquery([](const VnString&, VnTime&, bool& has) {
        has = false;
        return false;
    });
    // A failed query also counts as a load: the offset becomes 0 and the 30 in the file is not
    // used afterwards.
    EXPECT_FALSE(VnTime::syncToServer());
    EXPECT_EQ(VnTime::diff(), 0);
    EXPECT_EQ(dir_.get("debug.log"), "ERROR: couldn't obtain time from supervisor.\n");
    EXPECT_EQ(dir_.get(offsetName()), "30");  // file untouched
    VnTime now;
    now.setToNow();  // already loaded: the file is not read
    EXPECT_EQ(now.value(), 1000);

    // A reply without a time leaves the offset at 0 as well.
    VnTime::serverquery([](const VnString&, VnTime&, bool& has) {
        has = false;
        return true;
    });
    // The return value tells whether the query worked, not whether a time arrived.
    EXPECT_TRUE(VnTime::syncToServer());
    EXPECT_EQ(VnTime::diff(), 0);
    EXPECT_EQ(dir_.get(offsetName()), "30");
}

TEST_F(VnTimeClockTest, ReferenceAndDatabaseClocks) {
    VnTime::syncToDatabase(VnTime(1250));
    // The database time minus the clock: 1250 - 1000 = 250.
    EXPECT_EQ(VnTime::diff(), 250);
    VnTime now;
    now.setToNow();
    EXPECT_EQ(now.value(), 1250);

    // A stored offset that would show up as 30 if becoming the reference led to a load, and as
    // another text if the later synchronisation wrote the file.
    dir_.put(offsetName(), "30");
    VnTime::setAsReference();
    EXPECT_EQ(VnTime::diff(), 0);
    VnTime::syncToDatabase(VnTime(5000));  // a reference keeps its own clock
    EXPECT_EQ(VnTime::diff(), 0);
    VnTime::serverquery(fakeServer);
    EXPECT_TRUE(VnTime::syncToServer());
    EXPECT_EQ(VnTime::diff(), 0);
    EXPECT_EQ(dir_.get(offsetName()), "30");
    now.setToNow();
    EXPECT_EQ(now.value(), 1000);
}

TEST(VnTime, SleepsLastTheirTimeAndNoneForZeroOrLess) {
    using Clock = std::chrono::steady_clock;
    // Takes the sleep as a callable and times it with the steady clock, which changes of the wall
    // clock do not disturb. The cast drops fractions of a millisecond, so a sleep cut short cannot
    // round up to the limit.
    const auto took = [](auto sleep) {
        const auto start = Clock::now();
        sleep();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    EXPECT_GE(took([] { VnTime::sleep_milliseconds(40); }), 40);
    EXPECT_GE(took([] { VnTime::sleep_seconds(1); }), 1000);
    // A count of zero or less never blocks (read as unsigned it would be
    // weeks): far below a second even on a loaded machine.
    for (int n : {0, -5, std::numeric_limits<int>::min()}) {
        EXPECT_LT(took([n] { VnTime::sleep_milliseconds(n); }), 1000) << n;
        EXPECT_LT(took([n] { VnTime::sleep_seconds(n); }), 1000) << n;
    }
}

}  // namespace
