// A job makes its rarely filled members (collections, path map, scripts,
// mail and scheduling extras) only when something is stored in them. These
// tests pin down that a job without them behaves exactly like one that
// holds their defaults: copies, partial copies, decoding over a filled job,
// writing from several threads, and the memory a decoded list keeps.
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RecordTestUtil.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

using namespace rectest;

namespace {

// A job with a value in a member of each kind that lives apart.
std::unique_ptr<VnJob> filledJob() {
    std::unique_ptr<VnJob> j(new VnJob());
    j->id(7);
    j->domain(VnString("studio"));
    j->password(VnString("hunter2"));
    j->notes(VnString("notes"));
    j->preflights(VnString("check.sh"));
    j->deadline(VnTime(1234));
    j->maskstatus(VnStatus(VnStatus::kRunning));
    j->agenda().push(new VnWork());
    j->children().push(new VnJob());
    j->pathmap().directmap_keys().push(new VnString("/a"));
    return j;
}

TEST(VnJobExtras, PlainJobsReadTheDefaults) {
    const VnJob plain;
    const VnJob fresh;
    VnJob touched;
    touched.notes(VnString("x"));
    touched.notes(VnString(""));
    // Same bytes whether the members were ever made or not.
    VnJob reset;
    reset.agenda();
    EXPECT_EQ(packBytes(const_cast<VnJob&>(plain)), packBytes(reset));
    EXPECT_EQ(plain.domain().str(), "");
    EXPECT_TRUE(plain.domain().isundef());
    EXPECT_EQ(plain.agenda().length(), 0);
    EXPECT_EQ(plain.deadline().value(), fresh.deadline().value());
    EXPECT_TRUE(plain.maskstatus().none());
    EXPECT_EQ(plain.password().secure(), 1);
}

TEST(VnJobExtras, CopiesOfPlainJobsEmptyTheTarget) {
    const VnJob plain;
    std::unique_ptr<VnJob> target = filledJob();
    *target = plain;
    EXPECT_EQ(packBytes(*target), packBytes(const_cast<VnJob&>(plain)));
    EXPECT_EQ(target->agenda().length(), 0);
    EXPECT_EQ(target->children().length(), 0);
    EXPECT_EQ(target->domain().str(), "");

    // base() takes the own attributes, the collections stay.
    std::unique_ptr<VnJob> partial = filledJob();
    partial->base(plain);
    EXPECT_EQ(partial->domain().str(), "");
    EXPECT_EQ(partial->password().str(), "");
    EXPECT_EQ(partial->deadline().value(), VnTime().value());
    EXPECT_EQ(partial->agenda().length(), 1);
    EXPECT_EQ(partial->children().length(), 1);
    EXPECT_EQ(partial->password().secure(), 1);

    // And a filled job copies into a plain one whole.
    std::unique_ptr<VnJob> src = filledJob();
    VnJob copy(*src);
    EXPECT_EQ(packBytes(copy), packBytes(*src));
    EXPECT_EQ(copy.password().secure(), 1);
}

TEST(VnJobExtras, DecodingOverAFilledJobKeepsTheStreamsMeaning) {
    std::unique_ptr<VnJob> src = filledJob();
    const ByteVec bytes = packBytes(*src);
    VnJob back;
    ASSERT_EQ(unpackBytes(back, bytes), 0);
    EXPECT_EQ(packBytes(back), bytes);
    EXPECT_EQ(back.domain().str(), "studio");
    EXPECT_EQ(back.deadline().value(), 1234);
    EXPECT_EQ(back.pathmap().directmap_keys().length(), 1);

    // A stream of default members read into a job with values: the members
    // are read as they would be into made ones (texts of length 0 leave the
    // old text, like every other text field; objects are read over).
    VnJob plain;
    plain.id(7);
    std::unique_ptr<VnJob> target = filledJob();
    ASSERT_EQ(unpackBytes(*target, packBytes(plain)), 0);
    EXPECT_EQ(target->domain().str(), "studio");
    EXPECT_TRUE(target->maskstatus().none());

    VnJob fromXml;
    ASSERT_EQ(unpackXml(fromXml, xmlOf(*src)), 0);
    EXPECT_EQ(packBytes(fromXml), bytes);
}

TEST(VnJobExtras, PlainJobsWriteFromSeveralThreads) {
    const ByteVec expected = packBytes(*filledJob());
    VnJob plainRef;
    const ByteVec plainBytes = packBytes(plainRef);
    const std::string plainXml = xmlOf(plainRef);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                VnJob plain;
                std::unique_ptr<VnJob> filled = filledJob();
                if (packBytes(plain) != plainBytes || packBytes(*filled) != expected ||
                    xmlOf(plain) != plainXml) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A decoded list of jobs that carry none of those members keeps no more
// than the jobs themselves and their texts.
TEST(VnJobExtras, DecodedListsMakeNoMembersTheyDoNotCarry) {
    VnJobList list;
    for (int i = 0; i < 1000; ++i) {
        VnJob* j = new VnJob();
        j->id(i + 1);
        j->name(VnString("comp_shot010"));
        list.push(j);
    }
    const ByteVec bytes = packBytes(list);
    const size_t before = mallinfo2().uordblks;
    VnJobList back;
    ASSERT_EQ(unpackBytes(back, bytes), 0);
    const size_t used = mallinfo2().uordblks - before;
    ASSERT_EQ(back.length(), 1000);
    EXPECT_LT(used, 1000 * (sizeof(VnJob) + 128));
}
#endif

}  // namespace
