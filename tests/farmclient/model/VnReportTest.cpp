/*
 * Checks that a default report packs its four parts in a fixed order, reads back from bytes and
 * XML, and packs the same after being copied and assigned.
 */
#include <gtest/gtest.h>

#include <string>

#include "RunWireBytes.h"
#include "model/VnReport.h"

using namespace runwire;

namespace {

TEST(VnReport, GoldenStreamXmlAndCopy) {
    VnReport r;
    EXPECT_EQ(r.type(), 43);
    EXPECT_EQ(r.typeXML().str(), "report");

    // The subjob, field 2, comes before the job statistics, field 1; the XML elements follow the
    // same order.
    Bytes want;
    want.header()
        .objField(2, VnSubjob::kType, body(r.subjob()))
        .objField(1, VnJobStats::kType, body(r.jobstats()))
        .objField(3, VnLog::kType, body(r.outlog()))
        .objField(4, VnLog::kType, body(r.errlog()));
    EXPECT_EQ(packBytes(r), want.b);
    VnReport back;
    EXPECT_EQ(fromBytes(back, want), 0);

    const std::string xml = xmlOf(r);
    EXPECT_TRUE(inOrder(xml, {"subjob", "job_stats", "out_log", "err_log"})) << xml;
    EXPECT_EQ(topLevelCount(xml), 4);
    VnReport fromX;
    EXPECT_EQ(fromXml(fromX, xml), 0);

    VnReport copied(r);
    VnReport assigned;
    assigned = copied;
    EXPECT_EQ(packBytes(assigned), want.b);
}

}  // namespace
