/*
 * Checks that text written to VnDiagnostics becomes log records while the routing is on, and goes
 * to standard error again once it is off. The fixture empties the recorders, switches the routing
 * on before a test and off after it. A test then writes text itself, or makes a library call fail,
 * and compares what the recorder of the expected level holds. Recorders are looked up by level
 * name and keep their records between lookups, so old ones have to be cleared first.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <thread>
#include <vector>

#include "QtPrinters.h"
#include "QuietStdout.h"
#include "RecordingLogger.h"
#include "api/VnApiLogs.h"
#include "api/VnCommand.h"
#include "config/Constants.h"
#include "core/VnDiagnostics.h"
#include "logging/FarmClientDiagnostics.h"
#include "model/VnLog.h"
#include "model/VnLogList.h"

namespace {

using logging::logLevelError;
using logging::logLevelVerbose;
using logging::logLevelWarning;

class FarmClientDiagnosticsTest : public testing::Test {
protected:
    void SetUp() override {
        for (const QString& level : {logLevelError, logLevelWarning, logLevelVerbose}) {
            vntest::recorderFor(level)->clear();
        }
        logging::routeFarmClientDiagnostics();
    }
    void TearDown() override { logging::unrouteFarmClientDiagnostics(); }

    vntest::QuietStdout quiet_;  // the standard loggers print every record
};

TEST_F(FarmClientDiagnosticsTest, MessagesBecomeRecordsAtTheirLevel) {
    // On the error channel, text starting with WARNING: is expected as a warning and the other
    // texts as errors, with or without ERROR: in front. Display text stays verbose even when it
    // starts with WARNING. The final line end is removed, \r\n included, but the line feed inside
    // the [a] text stays.
    const struct {
        VnDiagnostics::Channel channel;
        // One text is split after \x9f because a hex escape takes in every hex digit that follows,
        // and the e of the word is one.
        std::string text;
        QString level;
        QString message;
    } cases[] = {
        {VnDiagnostics::kError, "ERROR: _socket_ready(): select() timeout expired\n", logLevelError,
         "ERROR: _socket_ready(): select() timeout expired"},
        {VnDiagnostics::kError, "WARNING: [n] missing parent base... skipping.\n", logLevelWarning,
         "WARNING: [n] missing parent base... skipping."},
        {VnDiagnostics::kError, "checkpoint(): select() timed out: Timer expired\n", logLevelError,
         "checkpoint(): select() timed out: Timer expired"},
        {VnDiagnostics::kError,
         "Gr\xc3\xb6\xc3\x9f"
         "e\r\n",
         logLevelError, QString::fromUtf8("Größe")},
        {VnDiagnostics::kDisplay, "[a]\nk = '1'\n", logLevelVerbose, "[a]\nk = '1'"},
        {VnDiagnostics::kDisplay, "WARNING shown on request\n", logLevelVerbose,
         "WARNING shown on request"},
    };
    for (const auto& c : cases) {
        // Several rows share a level, so a record left by an earlier row would break the count of
        // one.
        vntest::recorderFor(c.level)->clear();
        testing::internal::CaptureStderr();
        VnDiagnostics::write(c.channel, c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const QVector<vntest::LogRecord> records = vntest::recorderFor(c.level)->records();
        ASSERT_EQ(records.size(), 1) << c.text;
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].file, "farmclient");
    }
}

TEST_F(FarmClientDiagnosticsTest, TheLibrarysOwnErrorReachesTheLog) {
    VnCommand command;
    VnLogList logs;
    EXPECT_FALSE(_vn_get_log(command, logs, 99));
    EXPECT_EQ(vntest::recorderFor(logLevelError)->messages(),
              QStringList{"ERROR: unknown logtype: 99"});
}

TEST_F(FarmClientDiagnosticsTest, UnroutingRestoresStandardError) {
    // TearDown unroutes once more after this, so the call has to tolerate being repeated.
    logging::unrouteFarmClientDiagnostics();
    testing::internal::CaptureStderr();
    VnDiagnostics::write(VnDiagnostics::kError, "ERROR: after\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: after\n");
    EXPECT_TRUE(vntest::recorderFor(logLevelError)->records().isEmpty());
}

TEST_F(FarmClientDiagnosticsTest, ThreadsLogConcurrently) {
    constexpr int kThreads = 4;
    constexpr int kMessages = 100;
    // Texts of this round's own: a text the process logged in the last
    // minute is counted, not logged again (an earlier round's).
    static int round = 0;
    const int r = ++round;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, r] {
            for (int i = 0; i < kMessages; ++i) {
                VnDiagnostics::format(VnDiagnostics::kError, "ERROR: %d %d/%d\n", r, t, i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const QStringList messages = vntest::recorderFor(logLevelError)->messages();
    EXPECT_EQ(messages.size(), kThreads * kMessages);
    // One lost and one doubled record would still add up to 400; 400 different texts rule that
    // out.
    EXPECT_EQ(QSet<QString>(messages.begin(), messages.end()).size(), kThreads * kMessages);
}

}  // namespace
