/*
 * Checks the log tree's naming scheme, the log record's byte and XML forms, and the reading of log
 * files from disk. The name tests need no files, while the VnLogTree fixture builds a real job
 * folder in a scratch directory and fills it through put. Reads come in two kinds: a plain window
 * of bytes, and a cut that finds a work item's instance through the job's map file and then keeps
 * only that item's sections. The last test scans a whole folder and has to ignore files that
 * merely look similar.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "../core/ScratchDir.h"
#include "ModelTestUtil.h"
#include "core/VnDir.h"
#include "core/VnFile.h"
#include "model/VnLog.h"
#include "model/VnLogList.h"

using model_test::Bytes;

namespace {

TEST(VnLogNames, LogTreeTable) {
    const VnString r("/logs");
    struct Case {
        VnString got;
        const char* want;
    };
    // Job and process group folders are grouped by thousands: 12345 goes under 12000, 999 under 0
    // and 1999 under 1000. Codes 8 and 15 name files for the whole job, so the instance is left
    // out, and a code without an extension leaves a bare dot at the end. The codes differ by tree:
    // "hst" is 208 for hosts but 108 for users.
    const Case cases[] = {
        {VnLog::joblogfile(r, 12345, 3, 1), "/logs/job/12000/12345/12345_3.out"},
        {VnLog::joblogfile(r, 12345, 3, 8), "/logs/job/12000/12345/12345.hst"},
        {VnLog::joblogfile(r, 12345, 3, 4), "/logs/job/12000/12345/12345_3."},
        {VnLog::joblogfile(r, 12345, 15), "/logs/job/12000/12345/12345.map"},
        {VnLog::joblogfile(r, 12345, 2), "/logs/job/12000/12345/12345_0.err"},
        {VnLog::joblogfile(r, 12345, 3, VnString("hst")), "/logs/job/12000/12345/12345_3.hst"},
        {VnLog::joblogdir(r, 999), "/logs/job/0/999"},
        {VnLog::joblogdir(r), "/logs/job"},
        {VnLog::joblogbasedir(r, 12345), "/logs/job/12000"},
        {VnLog::pgrplogdir(r), "/logs/pgrp"},
        {VnLog::pgrplogbasedir(r, 1000), "/logs/pgrp/1000"},
        {VnLog::pgrplogdir(r, 1999), "/logs/pgrp/1000/1999"},
        {VnLog::hostlogdir(r), "/logs/host"},
        {VnLog::hostlogfile(r, VnString("node7"), 208), "/logs/host/node7/node7.hst"},
        {VnLog::hostlogfile(r, VnString("node7"), 8), "/logs/host/node7/node7."},
        {VnLog::userlogdir(r, VnString("ann")), "/logs/user/ann"},
        {VnLog::userlogfile(r, VnString("ann"), 108), "/logs/user/ann/ann.hst"},
        {VnLog::userlogfile(r, VnString("ann"), 208), "/logs/user/ann/ann."},
        // A peer's name never climbs out of the tree.
        {VnLog::hostlogfile(r, VnString("../x"), 208), "/logs/host/.._x/.._x.hst"},
        {VnLog::userlogdir(r, VnString("..")), "/logs/user/_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.str(), c.want);
    }
    // The index is the log code, so the position of each entry matters; the empty ones are codes
    // without an extension. 16 and -1 check both sides of the range.
    const char* exts[] = {"",    "out", "err", "sts", "",    "",     "",    "", "hst",
                          "vja", "acc", "cb",  "",    "xja", "mail", "map", ""};
    for (int code = 0; code <= 16; ++code) {
        EXPECT_EQ(VnLog::logext(code).str(), exts[code]) << code;
    }
    EXPECT_EQ(VnLog::logext(-1).str(), "");
}

TEST(VnLogNames, SeparatorAndUniqueNames) {
    const std::string sep = VnLog::separate(1, 2).str();
    // Only the fixed start and the last 23 characters are compared; the part between them is left
    // open.
    EXPECT_EQ(sep.rfind("\n=================  vorn! - retry/requeue on ", 0), 0u);
    EXPECT_EQ(sep.substr(sep.size() - 23), "  ===================\n\n");

    const std::string a = VnLog::uniquefile().str();
    const std::string b = VnLog::uniquefile().str();
    const std::string prefix = "vorn" + std::to_string(::getpid()) + "u";
    EXPECT_EQ(a.rfind(prefix, 0), 0u);
    EXPECT_EQ(b.rfind(prefix, 0), 0u);
    EXPECT_NE(a, b);
    // The name is made of the process id and a counter, and two calls in a row differ by exactly
    // one. Stripping the prefix leaves just the counter for stoi.
    EXPECT_EQ(std::stoi(b.substr(prefix.size())), std::stoi(a.substr(prefix.size())) + 1);

    VnLog l;
    l.workid(4);
    l.jobid(7);
    l.subid(2);
    l.workname(VnString("f10"));
    // The order is work id, job id, instance, work name, which is not the order of the setters
    // above.
    EXPECT_EQ(l.uniquename().str(), "4:7:2:f10");
}

TEST(VnLogStream, GoldenBytesAndXml) {
    VnLog l;
    l.jobid(7);
    l.subid(2);
    l.data(VnString("out"));
    l.host(VnString("n1"));
    l.cls(1);
    l.workid(3);
    l.workname(VnString("f1"));
    l.pos(-10);
    // id and logtype are set here but must not appear in the expected bytes: they stay with the
    // object and are neither sent nor copied.
    l.id(99);
    l.logtype(5);
    const std::string expected = Bytes()
                                     .header()
                                     .i32(1, 7)
                                     .i32(2, 2)
                                     .s(3, "out")
                                     .s(5, "n1")
                                     .i32(4, 1)
                                     .i32(6, 3)
                                     .s(7, "f1")
                                     .i32(8, -10)
                                     .i64(9, 0)
                                     .str();
    // The order is part of the format: field 5 (host) comes before field 4 (cls), and the full
    // size is written as 64 bits even when it is 0.
    EXPECT_EQ(model_test::packed(l), expected);
    // A stream with a full size.
    const std::string sized = Bytes().header().i32(1, 7).i64(9, 5000000000LL).str();
    VnLog back;
    ASSERT_TRUE(model_test::unpacks(back, sized));
    EXPECT_EQ(back.jobid(), 7);
    EXPECT_EQ(back.subid(), -1);
    EXPECT_EQ(back.fullsize(), 5000000000LL);
    EXPECT_EQ(l.type(), 36);
    EXPECT_EQ(model_test::xmlElementOrder(l),
              "job_id,sub_id,data,host,cls,work_id,work_name,pos,fullsize");
    VnLog xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(l, xml));
    EXPECT_EQ(xml.data().str(), "out");
    EXPECT_EQ(xml.host().str(), "n1");
    EXPECT_EQ(xml.pos(), -10);
    EXPECT_EQ(xml.workid(), 3);
    EXPECT_EQ(xml.id(), 0);

    // A copy keeps the log's content but starts again with id and logtype at 0.
    VnLog copy(l);
    EXPECT_EQ(copy.id(), 0);
    EXPECT_EQ(copy.logtype(), 0);
    EXPECT_EQ(copy.workname().str(), "f1");
    VnLogList list;
    list.push(new VnLog(l));
    EXPECT_EQ(list.type(), 37);
    EXPECT_EQ(list.typeXML().str(), "log_list");
}

// A job's log folder with a few files, built in the test's own folder.
class VnLogTree : public ::testing::Test {
protected:
    // Checks that the scratch folder exists before building in it, since an empty path would put
    // the tree somewhere else.
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        root_ = VnString(dir_.path().c_str());
        VnLog::jobbuilddir(root_, 12345);
        ASSERT_TRUE(VnLog::islocal(root_, 12345));
    }
    // Saves text as one instance's log under the given code. The length is passed along, so the
    // content does not depend on a terminating zero.
    void put(int sub, int code, const std::string& text) {
        VnFile::save(VnLog::joblogfile(root_, 12345, sub, code),
                     VnString(text.data(), static_cast<int>(text.size())));
    }
    ScratchDir dir_;
    VnString root_;
};

TEST_F(VnLogTree, BuildDirsAndIsLocal) {
    EXPECT_FALSE(VnLog::islocal(root_, 12346));
    VnLog::hostbuilddir(root_, VnString("node7"));
    EXPECT_TRUE(VnDir::isdir(VnLog::hostlogdir(root_, VnString("node7"))));
    VnLog::userbuilddir(root_, VnString("ann"));
    EXPECT_TRUE(VnDir::isdir(VnLog::userlogdir(root_, VnString("ann"))));
    VnLog::pgrpbuilddir(root_, 2001);
    EXPECT_TRUE(VnDir::isdir(VnLog::pgrplogdir(root_, 2001)));
    VnLog::jobbuilddir(root_, 12345);  // again: nothing changes
    EXPECT_TRUE(VnLog::islocal(root_, 12345));
}

TEST_F(VnLogTree, PlainReads) {
    put(0, 1, "0123456789");
    put(3, 1, "abcdefghij");
    // The last two arguments are start and length; a length of -1 reads to the end of the file.
    VnLog whole(root_, 12345, 3, 1, 0, -1);
    EXPECT_EQ(whole.data().str(), "abcdefghij");
    EXPECT_EQ(whole.fullsize(), 10);
    EXPECT_EQ(whole.subid(), 3);
    EXPECT_EQ(whole.cls(), 1);

    // A negative start counts from the end, giving the last four of ten bytes. pos keeps the -4
    // that was asked for and is not turned into 6.
    VnLog tail(root_, 12345, 3, 1, -4, -1);
    EXPECT_EQ(tail.data().str(), "ghij");
    EXPECT_EQ(tail.pos(), -4);
    VnLog part(root_, 12345, 3, 1, 2, 3);
    EXPECT_EQ(part.data().str(), "cde");
    // Length 0 means no bytes, unlike -1, but the file's full size is still reported.
    VnLog none(root_, 12345, 3, 1, 0, 0);
    EXPECT_EQ(none.data().str(), "");
    EXPECT_EQ(none.fullsize(), 10);

    // A negative instance is read as instance 0, hence the digits and not the letters.
    VnLog negative(root_, 12345, -5, 1, 0, -1);
    EXPECT_EQ(negative.subid(), 0);
    EXPECT_EQ(negative.data().str(), "0123456789");

    // The constructor turns a missing file into an empty log of size 0. Callers that need to tell
    // it from an empty file must use loaddata, which returns -1.
    VnLog missing(root_, 12345, 9, 1, 0, -1);
    EXPECT_EQ(missing.data().str(), "");
    EXPECT_EQ(missing.fullsize(), 0);
    VnLog plain;
    EXPECT_EQ(plain.loaddata(VnLog::joblogfile(root_, 12345, 9, 1), 0, -1), -1);

    // Reading appends.
    whole.loaddata(VnLog::joblogfile(root_, 12345, 0, 1), 8, -1);
    // Bytes 8 and 9 of the other file follow the text that was already there; nothing is cleared
    // first.
    EXPECT_EQ(whole.data().str(), "abcdefghij89");
    VnLog file(VnLog::joblogfile(root_, 12345, 0, 1));
    EXPECT_EQ(file.data().str(), "0123456789");
}

TEST_F(VnLogTree, WorkItemMapAndCut) {
    VnLog::writemap(root_, 12345, 2, 0, VnString("f10"));
    VnLog::writemap(root_, 12345, 5, 0, VnString("f10"));
    VnLog::writemap(root_, 12345, 9, 0, VnString("f11"));
    EXPECT_EQ(VnFile::load(VnLog::joblogfile(root_, 12345, 15)).str(),
              "12345\t2\t0\tf10\n12345\t5\t0\tf10\n12345\t9\t0\tf11\n");
    // f10 is listed for instances 2 and 5, and the first line wins. Names are compared whole, so
    // "f1" below does not match "f10".
    EXPECT_EQ(VnLog::readmap(root_, 12345, VnString("f10")), 2);
    EXPECT_EQ(VnLog::readmap(root_, 12345, VnString("f11")), 9);
    EXPECT_EQ(VnLog::readmap(root_, 12345, VnString("f1")), -1);
    EXPECT_EQ(VnLog::readmap(root_, 12346, VnString("f10")), -1);

    // Carriage returns are dropped; three fields never match.
    VnFile::save(VnLog::joblogfile(root_, 12345, 15), VnString("1\t4\tf12\n1\t7\t0\tf12\r\n"));
    // The first line has only three fields, so its 4 is passed over and the second line gives 7.
    // The leading 1 is not this job's number, and the line still matches.
    EXPECT_EQ(VnLog::readmap(root_, 12345, VnString("f12")), 7);

    // Back to a single entry, so that f10 leads to instance 2, where the log below is stored.
    VnFile::save(VnLog::joblogfile(root_, 12345, 15), VnString("12345\t2\t0\tf10\n"));
    const std::string log =
        "start\n"
        "got work: 1:f10 - frame\n"
        "render 10\n"
        "got work: 2:f11 - frame\n"
        "render 11\n"
        "got work:3:f10 -\n"
        "render 10 again";
    put(2, 1, log);
    // The start of 17 falls inside the first f10 heading, yet the cut begins at that heading; the
    // value is only kept in pos. Headings count with or without a space after the colon.
    VnLog cut(root_, 12345, VnString("f10"), 1, 17, -1);
    EXPECT_EQ(cut.data().str(),
              "got work: 1:f10 - frame\nrender 10\ngot work:3:f10 -\nrender 10 again");
    EXPECT_EQ(cut.subid(), 2);
    EXPECT_EQ(cut.pos(), 17);
    // The size is that of the whole log, not of the sections that were kept.
    EXPECT_EQ(cut.fullsize(), static_cast<long long>(log.size()));
    EXPECT_EQ(cut.workname().str(), "f10");

    // In a cut the length counts lines, not bytes: 3 keeps the first heading, its one line of
    // output and the second heading.
    VnLog lines(root_, 12345, VnString("f10"), 1, 0, 3);
    EXPECT_EQ(lines.data().str(), "got work: 1:f10 - frame\nrender 10\ngot work:3:f10 -\n");

    // Without a map entry there is no instance to open, so the result is instance -1 with no data.
    VnLog unmapped(root_, 12345, VnString("f99"), 1, 0, -1);
    EXPECT_EQ(unmapped.subid(), -1);
    EXPECT_EQ(unmapped.data().str(), "");
    VnLog noFile;
    // Unlike the plain read, which returns -1, the work-item form returns 0 when the file does not
    // exist.
    EXPECT_EQ(noFile.loaddata(VnLog::joblogfile(root_, 12345, 8, 1), VnString("f10"), 0, -1), 0);
}

TEST_F(VnLogTree, LoadsEveryInstanceLogOfAJob) {
    put(0, 1, "zero");
    put(3, 1, "three");
    put(3, 2, "err");
    put(0, 8, "history");
    const VnString d = VnLog::joblogdir(root_, 12345);
    // Near misses that the scan must skip: another job, no instance number, no extension, extra
    // text before the job id, and a longer extension.
    for (const char* name :
         {"12346_1.out", "12345_.out", "12345_4.", "x12345_5.out", "12345_6.outx"}) {
        VnFile::save(d + "/" + name, VnString("no"));
    }
    VnLogList list;
    list.load(root_, 12345, 1);
    ASSERT_EQ(list.length(), 2);
    // Collected in a set because the order in which the folder's files are listed is not part of
    // what is checked.
    std::set<std::string> seen;
    for (int i = 0; i < list.length(); ++i) {
        const VnLog* l = list.get(i);
        EXPECT_EQ(l->jobid(), 12345);
        EXPECT_EQ(l->pos(), 0);
        seen.insert(std::to_string(l->subid()) + ":" + l->data().str());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"0:zero", "3:three"}));

    VnLogList histories;
    histories.load(root_, 12345, 8);
    EXPECT_EQ(histories.length(), 0);  // job-wide files have no instance part
    VnLogList nothing;
    // A job without a folder gives an empty list.
    nothing.load(root_, 777, 1);
    EXPECT_EQ(nothing.length(), 0);
}

}  // namespace
