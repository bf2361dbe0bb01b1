/*
 * Tests the debug log: where a record goes, what its prefix looks like, how values are printed and
 * how threads share it. A record is what is written between lock() and unlock(), and the target
 * follows from the file name, the mode and, for weekly files, the clock. The fixture replaces that
 * clock with one that returns a global, so a test sets the global before it writes a record that
 * depends on time. Files go into a scratch folder and are read back after unlock().
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <thread>
#include <vector>

#include "ScratchDir.h"
#include "core/VnAddress.h"
#include "core/VnDebug.h"
#include "core/VnFile.h"
#include "core/VnMacAddress.h"
#include "core/VnStringList.h"
#include "core/VnTime.h"

namespace {

// Unix time of a UTC date and time.
std::time_t utc(int year, int month, int day, int hour = 12, int min = 0, int sec = 0) {
    // struct tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
    // timegm() reads the fields as UTC whatever the time zone of the process is.
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return ::timegm(&t);
}

// The clock is a plain function without arguments or state of its own, so the time it reports has
// to be passed through this global.
std::time_t g_now = 0;
std::time_t fixedClock() {
    return g_now;
}

class VnDebugTest : public ::testing::Test {
protected:
    // The time zone is fixed so that a prefix shows the same hour that was given to utc(), on a
    // machine in another zone too.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        debug_.clock(fixedClock);
    }

    // Writes one complete record. The file can be read right after it returns, because unlock()
    // ends the record.
    void record(const char* text) {
        debug_.lock();
        debug_ << text;
        debug_.unlock();
    }

    ScratchDir dir_;
    VnDebug debug_;
};

TEST_F(VnDebugTest, PrefixNamesMomentHostAndProcess) {
    // Day and hour are printed without padding, minutes and seconds with two digits: 9:05:03, and
    // 0:00:00 at midnight.
    EXPECT_EQ(VnDebug::prefix(utc(2021, 3, 7, 9, 5, 3), "render01", 4711).str(),
              "[Mar 7, 2021 9:05:03] render01[4711]: ");
    EXPECT_EQ(VnDebug::prefix(utc(1999, 12, 31, 23, 59, 59), "h", 1).str(),
              "[Dec 31, 1999 23:59:59] h[1]: ");
    EXPECT_EQ(VnDebug::prefix(utc(2024, 1, 1, 0, 0, 0), "", 2).str(),
              "[Jan 1, 2024 0:00:00] [2]: ");
}

TEST_F(VnDebugTest, MarkWritesThePrefixOfThisProcess) {
    g_now = utc(2021, 3, 7, 9, 5, 3);
    debug_.filename(dir_.vfile("log"));
    debug_.lock();
    debug_.mark() << "hello\n";
    debug_.unlock();
    const std::string text = dir_.get("log");
    const std::string head = "[Mar 7, 2021 9:05:03] ";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    // The host name between head and tail differs from machine to machine, so only the two ends of
    // the text are compared.
    const std::string tail = "[" + std::to_string(::getpid()) + "]: hello\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(VnDebugTest, WeeklyFileNames) {
    const std::string base = dir_.file("vn.log");
    debug_.filename(VnString(base.c_str()));
    debug_.mode(VnDebug::kWeekly);
    EXPECT_EQ(debug_.mode(), 1);
    // The suffix is the day of the year, counted from 0, divided by 7 without remainder. January 7
    // is day 6 and gives 0, January 8 is day 7 and gives 1, and day 363 gives 51. Days 364 and 365
    // both give 52, so the last file covers one or two days.
    struct Case {
        std::time_t when;
        const char* suffix;
    } cases[] = {
        {utc(2021, 1, 1), ".0"},    {utc(2021, 1, 7), ".0"},
        {utc(2021, 1, 8), ".1"},    {utc(2021, 12, 30), ".51"},  // day 363
        {utc(2020, 12, 31), ".52"},                              // leap year: day 365
        {utc(2021, 12, 31), ".52"},                              // day 364
    };
    for (const Case& c : cases) {
        EXPECT_EQ(debug_.target(c.when).str(), base + c.suffix);
    }
    // Records really land in those files, opened and closed per record.
    g_now = utc(2021, 1, 7);
    record("first\n");
    g_now = utc(2021, 1, 8);
    record("second\n");
    // The clock may go backwards between records, since the target is worked out anew for each
    // one. The name carries no year.
    g_now = utc(2020, 12, 31);
    record("third\n");
    EXPECT_EQ(dir_.get("vn.log.0"), "first\n");
    EXPECT_EQ(dir_.get("vn.log.1"), "second\n");
    EXPECT_EQ(dir_.get("vn.log.52"), "third\n");

    VnStringList found;
    vn_debug_logfiles(VnString(base.c_str()), found);
    ASSERT_EQ(found.length(), 3);
    EXPECT_EQ(found.get(0)->str(), base + ".0");
    EXPECT_EQ(found.get(1)->str(), base + ".1");
    EXPECT_EQ(found.get(2)->str(), base + ".52");
}

TEST_F(VnDebugTest, PlainFileIsAppendedRecordByRecord) {
    debug_.filename(dir_.vfile("plain.log"));
    dir_.put("plain.log", "old\n");
    record("one\n");
    debug_.lock();
    // A null character pointer prints nothing, which is why 0.5 is followed directly by the blank
    // and the 5. The large numbers show that unsigned and 64-bit values are not narrowed, and true
    // prints as 1.
    debug_ << VnString("v=") << 42 << ' ' << -7 << ' ' << 3000000000u << ' ' << 1234567890123LL
           << ' ' << 0.5f << static_cast<const char*>(nullptr) << ' ' << 5L << ' '
           << static_cast<size_t>(18446744073709551615ULL) << ' ' << 0.25 << ' ' << true << "\n";
    debug_.unlock();
    EXPECT_EQ(dir_.get("plain.log"),
              "old\none\nv=42 -7 3000000000 1234567890123 0.5 5 18446744073709551615 0.25 1\n");
}

TEST_F(VnDebugTest, NoFileNameWritesToStandardOutput) {
    // Without a file name the mode makes no difference, not even the weekly one: no file called
    // just ".0" or the like is used.
    for (int mode : {0, 1, 5}) {
        debug_.mode(mode);
        ::testing::internal::CaptureStdout();
        record("to stdout\n");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout\n") << "mode " << mode;
    }
    // A mode other than 0 and 1 ignores the file name.
    debug_.filename(dir_.vfile("unused"));
    debug_.mode(7);
    ::testing::internal::CaptureStdout();
    record("still stdout\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "still stdout\n");
    EXPECT_FALSE(VnFile::exists(dir_.vfile("unused")));
}

TEST_F(VnDebugTest, FileThatDoesNotOpenDropsTheRecord) {
    // The parent folder does not exist, so opening fails. The record must not fall back to
    // standard output either, hence the capture.
    debug_.filename(dir_.vfile("missing-folder/log"));
    ::testing::internal::CaptureStdout();
    record("lost\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The next record tries again.
    debug_.filename(dir_.vfile("log"));
    record("kept\n");
    EXPECT_EQ(dir_.get("log"), "kept\n");
}

TEST_F(VnDebugTest, ValueTypesPrintTheirText) {
    debug_.filename(dir_.vfile("values.log"));
    debug_.lock();
    // Each group of the hardware address is filled up to two upper-case digits, so "0:1b" becomes
    // "00:1B". A default-constructed time prints None.
    debug_ << VnAddress(VnString("10.0.0.1")) << " " << VnMacAddress(VnString("0:1b:21:a:b:c"))
           << " " << VnTime() << "\n";
    debug_.unlock();
    EXPECT_EQ(dir_.get("values.log"), "10.0.0.1 00:1B:21:0A:0B:0C None\n");
}

TEST_F(VnDebugTest, RecordsOfSeveralThreadsDoNotInterleave) {
    debug_.filename(dir_.vfile("threads.log"));
    constexpr int kThreads = 8;
    constexpr int kRecords = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int r = 0; r < kRecords; ++r) {
                // The lock has to span all the pieces, as each << is a separate call and another
                // thread could otherwise write between them.
                debug_.lock();
                debug_ << "<" << t << ":";
                for (int k = 0; k < 5; ++k) {
                    debug_ << static_cast<char>('a' + t);
                }
                debug_ << r << ">\n";
                debug_.unlock();
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    const std::string text = dir_.get("threads.log");
    // Holds the record number due next from each thread. Lines of different threads may come in
    // any order, but those of one thread must count up from 0 without gaps.
    std::vector<int> next(kThreads, 0);
    size_t pos = 0;
    int lines = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // The length is checked before line[1] is read. One digit is enough for the thread number
        // because kThreads is below 10.
        ASSERT_GE(line.size(), 9u) << line;
        const int t = line[1] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // Record 12 of thread 2, for example, must read "<2:ccccc12>".
        const std::string expected = "<" + std::to_string(t) + ":" +
                                     std::string(5, static_cast<char>('a' + t)) +
                                     std::to_string(next[t]) + ">";
        ASSERT_EQ(line, expected);
        ++next[t];
        ++lines;
    }
    EXPECT_EQ(lines, kThreads * kRecords);
}

TEST_F(VnDebugTest, UnlockWithoutLockIsHarmless) {
    debug_.filename(dir_.vfile("l"));
    // No lock is held here, so this call must leave the log usable. The same goes for the unlock
    // after "a", which was written without a lock.
    debug_.unlock();
    debug_ << "a";
    debug_.unlock();
    debug_.lock();
    debug_.lock();  // nests within one thread
    debug_ << "b";
    debug_.unlock();
    debug_ << "c";
    debug_.unlock();
    EXPECT_EQ(dir_.get("l"), "abc");
}

TEST(VnDebugGlobal, VerbosityMaskAndProcessInstance) {
    // The starting mask has every bit set except 0x1000. This holds only while no earlier test in
    // the process has left another mask behind.
    EXPECT_EQ(vn_debug_verb(), static_cast<int>(0xFFFFEFFFu));
    // The mask is the process's: left at 0x2000 it silenced the records
    // the tests after this one look for, in a second round of them too.
    struct Restore {
        // The old mask is read when the object is created, which must be before the mask is
        // changed below. The destructor puts it back on every way out of the test.
        int mask = vn_debug_verb();
        ~Restore() { vn_debug_verbosity(mask); }
    } restore;
    vn_debug_verbosity(0x2000);
    EXPECT_EQ(vn_debug_verb(), 0x2000);
    EXPECT_EQ(vn_debug_obj(), vn_debug_obj());

    ScratchDir dir;
    vn_debug_filename(dir.vfile("global"), 0);
    EXPECT_EQ(vn_debug_obj()->mode(), 0);
    EXPECT_EQ(vn_debug_obj()->filename().str(), dir.file("global"));
    vn_debug_obj()->lock();
    *vn_debug_obj() << "global record\n";
    vn_debug_obj()->unlock();
    EXPECT_EQ(dir.get("global"), "global record\n");
    // The process-wide log outlives this test, so the empty name detaches it from the file in the
    // scratch folder.
    vn_debug_filename(VnString(), 0);
}

}  // namespace
