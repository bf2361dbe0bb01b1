// Reading the logs that a command names straight from a log tree: the
// windows of the "pos" and "len" filters, the length limit with its note,
// the work-item cut, and whether the tree is local for a command.

#include <gtest/gtest.h>

#include <string>

#include "../core/ScratchDir.h"
#include "api/VnCommand.h"
#include "core/VnFile.h"
#include "model/VnLog.h"
#include "model/VnLogList.h"

namespace {

// Gives each test a scratch log tree for job 12: a 50-byte log for instance 0, a log with work
// items for instance 1, and a map that ties f10 to instance 1.
class VnLogCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = VnString(dir_.path().c_str());
        VnLog::jobbuilddir(root_, 12);
        text_ = "0123456789abcdefghijABCDEFGHIJ0123456789klmnopqrst";  // 50 bytes
        VnFile::save(VnLog::joblogfile(root_, 12, 0, 1), VnString(text_.c_str()));
        // f10 appears twice with f11 in between, so a correct cut has to leave out the middle and
        // pick up again.
        VnFile::save(VnLog::joblogfile(root_, 12, 1, 1),
                     VnString("start\ngot work: 12:f10 - begin\nten a\n"
                              "got work: 12:f11 - begin\neleven\n"
                              "got work: 12:f10 - again\nten b\n"));
        // A work id in a command carries no instance; this entry is what leads f10 to instance 1.
        VnLog::writemap(root_, 12, 1, 0, VnString("f10"));
    }

    ScratchDir dir_;
    VnString root_;
    std::string text_;
};

TEST_F(VnLogCommandTest, WholeFileWithoutFilters) {
    VnCommand c;
    c.jobids().push(new VnJobId(12, 0));
    VnLogList logs;
    logs.load(root_, c, VnLog::kOut);
    ASSERT_EQ(logs.length(), 1);
    EXPECT_EQ(logs.get(0)->data().str(), text_);
    EXPECT_EQ(logs.get(0)->pos(), 0);
    EXPECT_EQ(logs.get(0)->fullsize(), 50);
    EXPECT_EQ(logs.get(0)->jobid(), 12);
}

TEST_F(VnLogCommandTest, WindowFiltersAndLengthLimit) {
    // A null pos becomes "0" and a null len adds no filter. Position -5 counts from the end and
    // gives bytes 45 to 49, "pqrst". With a limit of 10, the text is cut after 11 bytes and the
    // note follows, whereas position 40 leaves exactly 10 bytes and gets no note.
    struct Case {
        const char* pos;
        const char* len;
        int maxlen;
        std::string expect;
    } cases[] = {
        {"10", "5", -1, "abcde"},
        {"-5", nullptr, -1, "pqrst"},
        {nullptr, "0", -1, ""},
        {nullptr, nullptr, 10, text_.substr(0, 11) + "\n(log truncated)\n"},
        {"40", nullptr, 10, "klmnopqrst"},
    };
    for (const Case& k : cases) {
        VnCommand c;
        c.jobids().push(new VnJobId(12, 0));
        c.filters().push(new VnFilter(VnString("pos"), VnString("999")));  // a later one wins
        if (k.pos)
            c.filters().push(new VnFilter(VnString("pos"), VnString(k.pos)));
        else
            c.filters().push(new VnFilter(VnString("pos"), VnString("0")));
        if (k.len)
            c.filters().push(new VnFilter(VnString("len"), VnString(k.len)));
        VnLogList logs;
        logs.load(root_, c, VnString("(log truncated)"), k.maxlen, VnLog::kOut);
        ASSERT_EQ(logs.length(), 1);
        EXPECT_EQ(logs.get(0)->data().str(), k.expect)
            << (k.pos ? k.pos : "-") << "/" << (k.len ? k.len : "-");
        // The full size describes the file, not the window, so it stays 50 even when len is 0.
        EXPECT_EQ(logs.get(0)->fullsize(), 50);
    }
}

TEST_F(VnLogCommandTest, WorkItemsFirstThenJobs) {
    VnCommand c;
    c.jobids().push(new VnJobId(12, 0));
    c.workids().push(new VnWorkId(12, VnString("f10")));
    c.workids().push(new VnWorkId(12, VnString()));  // no name: skipped
    VnLogList logs;
    logs.load(root_, c, VnLog::kOut);
    // Two logs from three ids, with the work item first although the job id was pushed before it.
    ASSERT_EQ(logs.length(), 2);
    EXPECT_EQ(logs.get(0)->workname().str(), "f10");
    EXPECT_EQ(logs.get(0)->subid(), 1);
    EXPECT_EQ(logs.get(0)->data().str(),
              "got work: 12:f10 - begin\nten a\ngot work: 12:f10 - again\nten b\n");
    EXPECT_EQ(logs.get(1)->data().str(), text_);
}

// A tree counts as local once a single job named by the command has a folder there; a command
// without ids never does.
TEST_F(VnLogCommandTest, LocalWhenOneJobFolderExists) {
    VnCommand none;
    EXPECT_FALSE(VnLog::islocal(root_, none));
    VnCommand other;
    other.jobids().push(new VnJobId(13));
    EXPECT_FALSE(VnLog::islocal(root_, other));
    other.jobids().push(new VnJobId(12));
    EXPECT_TRUE(VnLog::islocal(root_, other));
}

}  // namespace
