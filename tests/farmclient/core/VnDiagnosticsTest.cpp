/*
 * Tests the one point through which diagnostic text leaves the library, either to the standard
 * streams or to a sink the program installs. Messages enter through write(), format() or a display
 * helper and reach the current sink together with their channel. The sink is shared by the whole
 * process, so the fixture restores the default after each test. A recorder stands in as the sink
 * where a test needs to look at single messages, including those from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/VnDiagnostics.h"
#include "core/VnPackage.h"

namespace {

// One delivered message, with its text kept as a string so that zero bytes and line ends survive.
struct Message {
    VnDiagnostics::Channel channel;
    std::string text;
};

// Collects what reaches it; safe to call from several threads.
class Recorder {
public:
    VnDiagnostics::Sink sink() {
        // The function keeps a pointer to this recorder, so the recorder must outlive every write
        // that can still reach the sink.
        return [this](VnDiagnostics::Channel channel, const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back({channel, text});
        };
    }
    // Returns a copy made under the lock, so the caller can go through it while other threads go
    // on adding messages.
    std::vector<Message> messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<Message> messages_;
};

// Every test leaves the default sink behind, also when it fails.
class VnDiagnosticsTest : public testing::Test {
protected:
    void TearDown() override { VnDiagnostics::setSink(nullptr); }
};

TEST_F(VnDiagnosticsTest, DefaultWritesEachChannelToItsStandardStream) {
    // The explicit length of 11 keeps the zero byte and what follows it. Built from the literal
    // alone, the string would end after "a".
    const std::string withZero("ERROR: a\0b\n", 11);
    const struct {
        VnDiagnostics::Channel channel;
        std::string text;
    } cases[] = {
        {VnDiagnostics::kError, "ERROR: _socket_ready(): select() timeout expired\n"},
        {VnDiagnostics::kError, withZero},
        {VnDiagnostics::kError, ""},
        {VnDiagnostics::kDisplay, "items: 2\n"},
        {VnDiagnostics::kDisplay, "caf\xc3\xa9 => \xe2\x82\xac\n"},
    };
    for (const auto& c : cases) {
        // Both streams are captured for each case, because a message must appear on its own stream
        // and leave the other one empty.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        VnDiagnostics::write(c.channel, c.text);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.channel == VnDiagnostics::kError ? err : out, c.text);
        EXPECT_EQ(c.channel == VnDiagnostics::kError ? out : err, "");
    }
}

TEST_F(VnDiagnosticsTest, FormatsLikePrintfWhateverTheLength) {
    Recorder recorder;
    VnDiagnostics::setSink(recorder.sink());
    // Long enough to outgrow a modest fixed buffer: the formatted message has 5000 + 4 characters
    // and must arrive uncut.
    const std::string longPart(5000, 'x');
    VnDiagnostics::format(VnDiagnostics::kError, "WARNING: %s missing parent %s... skipping.\n",
                          "[node]", "base");
    VnDiagnostics::format(VnDiagnostics::kError, "%s%d\n", longPart.c_str(), -42);
    // An empty result is still delivered as a message, which makes the count below 3 and not 2.
    VnDiagnostics::format(VnDiagnostics::kDisplay, "%s", "");
    const std::vector<Message> got = recorder.messages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].text, "WARNING: [node] missing parent base... skipping.\n");
    EXPECT_EQ(got[1].text, longPart + "-42\n");
    EXPECT_EQ(got[2].channel, VnDiagnostics::kDisplay);
    EXPECT_EQ(got[2].text, "");
}

TEST_F(VnDiagnosticsTest, SetSinkTakesEverythingAndAnEmptyOneRestoresTheDefault) {
    Recorder recorder;
    VnDiagnostics::setSink(recorder.sink());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    VnDiagnostics::write(VnDiagnostics::kError, "ERROR: one\n");
    // A library display helper goes the same way.
    VnPackage package(VnString("name"), VnString("value"));
    package._display(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::vector<Message> got = recorder.messages();
    // The display helper's line arrives as a single message on the display channel, so two
    // messages are expected in all.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].channel, VnDiagnostics::kError);
    EXPECT_EQ(got[0].text, "ERROR: one\n");
    EXPECT_EQ(got[1].channel, VnDiagnostics::kDisplay);
    EXPECT_EQ(got[1].text, "  name => value\n");

    VnDiagnostics::setSink(nullptr);
    testing::internal::CaptureStderr();
    VnDiagnostics::write(VnDiagnostics::kError, "ERROR: two\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: two\n");
    // The count stays at 2, which shows that the message after the reset did not reach the old
    // sink as well.
    EXPECT_EQ(recorder.messages().size(), 2u);
}

// Writers on several threads while the sink is swapped back and forth: each
// message reaches exactly one of the two sinks, whole.
TEST_F(VnDiagnosticsTest, ConcurrentWritersWhileTheSinkChanges) {
    constexpr int kThreads = 6;
    constexpr int kMessages = 400;
    constexpr int kSwaps = 200;
    Recorder first;
    Recorder second;
    VnDiagnostics::setSink(first.sink());
    // Counts the writers still at work, so that the swapping below can stop early once no messages
    // are left to divert.
    std::atomic<int> running{kThreads};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run. The counter is shared by reference and stays alive until the joins.
        writers.emplace_back([t, &running] {
            for (int i = 0; i < kMessages; ++i) {
                VnDiagnostics::format(VnDiagnostics::kError, "thread %d message %d\n", t, i);
            }
            running.fetch_sub(1);
        });
    }
    for (int s = 0; s < kSwaps && running.load() > 0; ++s) {
        // The first recorder is already installed, so even steps switch to the second and odd ones
        // back. Every step is therefore a real change.
        VnDiagnostics::setSink(s % 2 == 0 ? second.sink() : first.sink());
        std::this_thread::yield();
    }
    // The writers must be finished before the default sink returns, or late messages would go to
    // standard error and be missing from the count.
    for (std::thread& w : writers) {
        w.join();
    }
    VnDiagnostics::setSink(nullptr);

    // Counts arrivals per thread and message over both recorders. A 0 at the end means a lost
    // message, a 2 one that was delivered twice.
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kMessages, 0));
    for (Recorder* r : {&first, &second}) {
        for (const Message& m : r->messages()) {
            int t = -1;
            int i = -1;
            ASSERT_EQ(std::sscanf(m.text.c_str(), "thread %d message %d\n", &t, &i), 2) << m.text;
            // The range check has to come before the two numbers are used as indexes into seen.
            ASSERT_TRUE(t >= 0 && t < kThreads && i >= 0 && i < kMessages) << m.text;
            // sscanf() ignores whatever follows the part it matched, so only the comparison of the
            // whole text reveals two messages run together.
            EXPECT_EQ(m.text,
                      "thread " + std::to_string(t) + " message " + std::to_string(i) + "\n");
            ++seen[t][i];
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kMessages; ++i) {
            EXPECT_EQ(seen[t][i], 1) << "thread " << t << " message " << i;
        }
    }
}

}  // namespace
