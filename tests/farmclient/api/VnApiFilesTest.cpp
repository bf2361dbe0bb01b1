/*
 * Covers fetching files from the supervisor and waiting for events there. A wait registers a
 * listener with the simulated supervisor and blocks, so the tests run it in a second thread, poll
 * until the listener shows up and then trigger the event. The simulator's record of listeners and
 * wait outcomes is shared between threads and is read under its lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "SupervisorFarmFixture.h"
#include "api/VnApiFiles.h"
#include "api/VnApiPing.h"
#include "api/VnApiRunning.h"
#include "api/VnApiWait.h"
#include "model/VnAssignment.h"
#include "model/VnPostList.h"

class VnApiFilesTest : public SupervisorFarmTest {
protected:
    void SetUp() override {
        SupervisorFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Shortens the passes of the waiting loop for these tests; skipped if the farm could not
        // be set up.
        _vn_waitfor_pass_timeout(50);
    }
    void TearDown() override {
        // Puts the setting back before the farm is taken down, so other tests do not inherit it.
        _vn_waitfor_pass_timeout(0);
        SupervisorFarmTest::TearDown();
    }
    std::vector<std::string> outcomes() {
        auto lock = sim().lock();
        // Returns a copy, so the caller can examine it after the lock is released.
        return book().waitOutcomes;
    }
    size_t listeners() {
        auto lock = sim().lock();
        return book().listeners.size();
    }
};

TEST_F(VnApiFilesTest, FileNamesAndFilesArriveAppended) {
    VnStringList names;
    ASSERT_TRUE(vnlistfiles(names));
    ASSERT_EQ(names.length(), 2);
    ASSERT_TRUE(vnlistfiles(names));
    ASSERT_EQ(names.length(), 4) << "a second call appends";
    // Entry 2 is the first name of the second batch, so it must equal entry 0.
    EXPECT_EQ(names.get(0)->str(), names.get(2)->str());

    VnStringList wanted;
    wanted.push(new VnString("motd.txt"));
    VnFileList files;
    ASSERT_TRUE(vngetfiles(wanted, files));
    ASSERT_EQ(files.length(), 1);
    EXPECT_EQ(files.get(0)->name().str(), "motd.txt");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(files.get(0)->data().str().rfind("Welcome to the farm.", 0), 0u);
    EXPECT_EQ(wanted.length(), 1) << "the caller's names are lent, not taken";
}

TEST_F(VnApiFilesTest, FileFailuresAreReported) {
    VnStringList wanted;
    wanted.push(new VnString("nope.txt"));
    VnFileList files;
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vngetfiles(wanted, files)); }), "");
    EXPECT_EQ(vnerror().value().str(), "no such file");
    EXPECT_EQ(files.length(), 0);

    farmGone();
    VnStringList names;
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnlistfiles(names)); }),
              "ERROR: unable to contact supervisor.\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vngetfiles(wanted, files)); }),
              "ERROR: unable to contact supervisor.\n");
}

TEST_F(VnApiFilesTest, WaitEndsWhenTheEventIsPostedAndReportsIt) {
    bool waited = false;
    std::thread waiter([&] { waited = vnwaitfor(VnString("comp_done, render_done"), 20); });
    // Fire once the listener is registered (bounded: 10 s).
    for (int i = 0; i < 1000 && listeners() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(listeners(), 1u);
    const auto fired = std::chrono::steady_clock::now();
    ASSERT_TRUE(vntrigger(VnString("render_done")));
    waiter.join();
    // Read only after the join, when the waiting thread can no longer write to it.
    EXPECT_TRUE(waited);
    EXPECT_LT(std::chrono::steady_clock::now() - fired, std::chrono::seconds(5));
    ASSERT_EQ(outcomes().size(), 1u);
    // The wait named two events, and only the one that was triggered is reported.
    EXPECT_EQ(outcomes()[0], "render_done");
    EXPECT_EQ(listeners(), 0u);
}

TEST_F(VnApiFilesTest, AWaitInsideARunningJobIsThatJobs) {
    // Outside a job, then inside job 77.
    std::vector<int> jobs;
    VnAssignment assignment;
    assignment.job().id(77);
    // The null pointer stands for running outside a job, which the supervisor must see as job -1.
    for (VnAssignment* running : {static_cast<VnAssignment*>(nullptr), &assignment}) {
        _vn_set_assign(running);
        std::thread waiter([] { vnwaitfor(VnString("comp_done"), 20); });
        for (int i = 0; i < 1000 && listeners() == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        {
            auto lock = sim().lock();
            // The 0 marks a listener that never appeared; it matches neither expected value, so
            // the final comparison fails.
            jobs.push_back(book().listeners.empty() ? 0 : book().listeners.front().job);
        }
        EXPECT_TRUE(vntrigger(VnString("comp_done")));
        // The wait must be over before the next round changes the current assignment.
        waiter.join();
    }
    // The assignment is a local object, so the pointer to it is cleared before the test ends.
    _vn_set_assign(nullptr);
    EXPECT_EQ(jobs, (std::vector<int>{-1, 77}));
}

TEST_F(VnApiFilesTest, WaitGivesUpAfterItsTimeAndReportsNothingArrived) {
    const auto start = std::chrono::steady_clock::now();
    // Running out of time still counts as success; the empty outcome recorded by the supervisor is
    // what shows that no event came.
    EXPECT_TRUE(vnwaitfor(VnString("never"), 1));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(1));
    EXPECT_LT(took, std::chrono::seconds(4));
    ASSERT_EQ(outcomes().size(), 1u);
    EXPECT_EQ(outcomes()[0], "");
}

TEST_F(VnApiFilesTest, WaitWithoutASupervisorFailsAndKeepsNoPortOpen) {
    farmGone();
    // Counts this process's open descriptors. The one used to read the directory is included both
    // times, so it cancels out in the comparison.
    const auto openFiles = [] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)e;
            ++n;
        }
        return n;
    };
    const int before = openFiles();
    EXPECT_EQ(stderrOf([] { EXPECT_FALSE(vnwaitfor(VnString("x"), 0)); }), "");
    EXPECT_EQ(openFiles(), before);
}
