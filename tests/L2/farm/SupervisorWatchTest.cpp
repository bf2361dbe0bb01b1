// The watch that tells when the supervisor answers again: pings until one
// is answered, and says "again" only after one that was not.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <memory>
#include <vector>

#include "EventLoopHelpers.h"
#include "farm/SupervisorWatch.h"

namespace {

// Answers from a script, one per ping (the last one repeated).
struct ScriptedPing {
    std::vector<bool> answers;
    std::shared_ptr<std::atomic<int>> pings = std::make_shared<std::atomic<int>>(0);
    farm::SupervisorWatch::Ping ping() const {
        auto count = pings;
        const std::vector<bool> script = answers;
        return [count, script] {
            const int n = count->fetch_add(1);
            return script.at(
                static_cast<size_t>(qMin<int>(n, static_cast<int>(script.size()) - 1)));
        };
    }
};

TEST(SupervisorWatch, TellsOnlyAnAnswerThatFollowsSilence) {
    struct Case {
        const char* what;
        std::vector<bool> answers;
        int pings;         // until the watch ends
        int notAnswering;  // signals
        int again;         // signals
    };
    for (const Case& c : {Case{"answers at once", {true}, 1, 0, 0},
                          Case{"silent twice, then answers", {false, false, true}, 3, 1, 1},
                          Case{"silent once, then answers", {false, true}, 2, 1, 1}}) {
        SCOPED_TRACE(c.what);
        farm::SupervisorWatch watch;
        ScriptedPing script{c.answers};
        watch.setPing(script.ping());
        watch.setInterval(20);
        QSignalSpy silent(&watch, &farm::SupervisorWatch::notAnswering);
        QSignalSpy again(&watch, &farm::SupervisorWatch::answersAgain);
        watch.watch();
        watch.watch();  // watching already: no second round of pings
        EXPECT_TRUE(watch.watching());
        ASSERT_TRUE(vntest::spinUntil([&] { return !watch.watching(); }));
        EXPECT_EQ(script.pings->load(), c.pings);
        EXPECT_EQ(silent.count(), c.notAnswering);
        EXPECT_EQ(again.count(), c.again);
        EXPECT_FALSE(watch.notAnsweringSince().isValid());
    }
}

TEST(SupervisorWatch, KeepsPingingWhileSilentAndKnowsSinceWhen) {
    farm::SupervisorWatch watch;
    ScriptedPing script{{false}};
    watch.setPing(script.ping());
    watch.setInterval(10);
    QSignalSpy again(&watch, &farm::SupervisorWatch::answersAgain);
    watch.watch();
    ASSERT_TRUE(vntest::spinUntil([&] { return script.pings->load() >= 5; }));
    EXPECT_TRUE(watch.watching());
    EXPECT_TRUE(watch.notAnsweringSince().isValid());
    EXPECT_EQ(again.count(), 0);
    // The watch ends with its owner; a ping under way reaches nobody.
}

}  // namespace
