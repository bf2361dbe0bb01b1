/*
 * Checks how a job's usage record merges with another, prints as a line of text, and travels as
 * bytes and XML. The last test writes the expected stream field by field, then sends one record
 * through both forms and compares the packed bytes after each trip.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RecordTestUtil.h"
#include "model/VnJobStats.h"

using namespace rectest;

namespace {

TEST(VnJobStats, TallyKeepsPeaks) {
    VnJobStats a;
    a.jobid(1);
    a.host(VnString("h"));
    a.maxthreads(2);
    a.maxmemory(300);
    a.maxswap(5);
    VnJobStats b;
    b.jobid(9);
    b.maxthreads(4);
    b.maxmemory(100);
    b.maxswap(0);
    // Each peak keeps the larger value: threads rise from 2 to 4, memory stays at 300, and the
    // receiver's id and host are untouched.
    a.tally(b);
    EXPECT_EQ(a.maxthreads(), 4);
    EXPECT_EQ(a.maxmemory(), 300);
    EXPECT_EQ(a.maxswap(), 5);
    EXPECT_EQ(a.jobid(), 1);
    EXPECT_EQ(a.host().str(), "h");
}

TEST(VnJobStats, DataLine) {
    VnJobStats d;
    EXPECT_EQ(d.data().str(),
              "-1.-1\tstart: [None] 0\tend: [None] 0\ttime: [0 s] 0\thost: \tthread: 0\tmem: "
              "0\tswap: 0\n");
    VnJobStats r;
    r.jobid(3);
    r.subid(1);
    r.start(VnTime(1000));
    // The end lies before the start, so the elapsed time is 940 - 1000 = -60 and must print with
    // its sign.
    r.end(VnTime(940));
    r.host(VnString("n"));
    const std::string line = r.data().str();
    EXPECT_EQ(line.rfind("3.1\tstart: [", 0), 0u);
    EXPECT_NE(line.find("] 1000\tend: ["), std::string::npos);
    EXPECT_NE(line.find("] 940\ttime: [-60 s] -60\thost: n\t"), std::string::npos);
}

TEST(VnJobStats, GoldenStreamAndXml) {
    VnJobStats r;
    r.jobid(3);
    r.subid(1);
    r.maxthreads(8);
    r.start(VnTime(10));
    r.end(VnTime(20));
    r.maxmemory(512);
    r.maxswap(7);
    r.host(VnString("node"));
    Bytes t1, t2, want;
    t1.intField(1, 10);
    t2.intField(1, 20);
    want.i32(1)
        .intField(1, 3)
        .intField(2, 1)
        .intField(3, 8)
        .objField(4, 33, t1)
        .objField(5, 33, t2)
        .intField(6, 512)
        .intField(7, 7)
        .strField(8, "node");
    EXPECT_EQ(packBytes(r), want.b);
    VnJobStats back;
    ASSERT_EQ(unpackBytes(back, want.b), 0);
    EXPECT_EQ(packBytes(back), want.b);
    const std::string xml = xmlOf(r);
    size_t at = 0;
    for (const char* n :
         {"job_id", "sub_id", "threads", "start", "end", "max_memory", "max_swap", "host"}) {
        // Searching onward from the previous hit makes this a check of element order, not just of
        // presence.
        at = xml.find("\n\t<" + std::string(n) + ">", at);
        ASSERT_NE(at, std::string::npos) << n;
    }
    VnJobStats x;
    ASSERT_EQ(unpackXml(x, xml), 0);
    EXPECT_EQ(packBytes(x), want.b);
    EXPECT_EQ(r.type(), 42);
}

}  // namespace
