// A failure that repeats is logged once, then counted and summarised.
#include <gtest/gtest.h>

#include <QDateTime>
#include <string>

#include "QtPrinters.h"
#include "QuietStdout.h"
#include "RecordingLogger.h"
#include "core/VnDiagnostics.h"
#include "logging/FarmClientDiagnostics.h"
#include "logging/RepeatedFailureLog.h"

namespace {

using logging::logLevelError;
using logging::logLevelInfo;

class RepeatedFailureLogTest : public testing::Test {
protected:
    // The recorders are fetched by level and not owned by the fixture, so records left by an
    // earlier test would otherwise count in the sizes checked below.
    void SetUp() override {
        vntest::recorderFor(logLevelError)->clear();
        vntest::recorderFor(logLevelInfo)->clear();
        // The lambda reads now_ at each call, so adding to now_ is all it takes to move the log's
        // time. It holds this; log_ is declared after now_ and so is destroyed before it.
        log_.setClock([this] { return now_; });
    }
    QStringList errors() const { return vntest::recorderFor(logLevelError)->messages(); }
    QStringList infos() const { return vntest::recorderFor(logLevelInfo)->messages(); }
    QString at(qint64 ms) const {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
    }

    vntest::QuietStdout quiet_;
    qint64 now_ = 1700000000000;
    logging::RepeatedFailureLog log_{logLevelError, 60000};
};

TEST_F(RepeatedFailureLogTest, TheFirstFailureIsLoggedTheRestCountedAndSummarised) {
    const qint64 start = now_;
    // A minute of failures twice a second: one record, then one summary.
    for (int i = 0; i <= 120; ++i) {
        // The 121 calls fall at start, start + 500 and so on up to start + 60000. The first is
        // written at once, the other 120 are counted, and the last, a full 60000 ms after the
        // first, brings the summary. The count therefore dates from start + 500, the first failure
        // not written.
        log_.failed(QStringLiteral("The farm did not answer"), QStringLiteral("here.cpp"), 7);
        now_ += 500;
    }
    const QStringList written = errors();
    ASSERT_EQ(written.size(), 2) << written.join('\n').toStdString();
    EXPECT_EQ(written.at(0), QStringLiteral("The farm did not answer"));
    EXPECT_EQ(written.at(1),
              QStringLiteral("The farm did not answer (failed 120 more times since %1)")
                  .arg(at(start + 500)));
    EXPECT_EQ(vntest::recorderFor(logLevelError)->records().at(0).file, "here.cpp");
    EXPECT_EQ(vntest::recorderFor(logLevelError)->records().at(0).line, 7);
    EXPECT_TRUE(log_.failing());
    EXPECT_EQ(log_.pending(), 0);

    // Three more, then the end of the run writes what was counted.
    const qint64 since = now_;
    // These fall at since, since + 100 and since + 200, well inside the next minute, so they raise
    // pending() to 3 without a third error record.
    for (int i = 0; i < 3; ++i) {
        log_.failed(QStringLiteral("The farm did not answer"), QStringLiteral("here.cpp"), 7);
        now_ += 100;
    }
    EXPECT_EQ(errors().size(), 2);
    EXPECT_EQ(log_.pending(), 3);
    // The end of a run is reported at info level, with the count still pending, so the error list
    // stays at two records.
    log_.succeeded(QStringLiteral("here.cpp"), 9);
    EXPECT_EQ(
        infos(),
        QStringList{
            QStringLiteral("The farm did not answer (failed 3 more times since %1); it works again")
                .arg(at(since))});
    EXPECT_FALSE(log_.failing());

    // Success without a run writes nothing; a new run is logged at once.
    log_.succeeded(QStringLiteral("here.cpp"), 9);
    EXPECT_EQ(infos().size(), 1);
    log_.failed(QStringLiteral("Again"), QStringLiteral("here.cpp"), 7);
    EXPECT_EQ(errors().size(), 3);
    EXPECT_EQ(errors().last(), QStringLiteral("Again"));
    // The one failure of this run was already written, so there is no count to report and the
    // message has no "more times" part.
    log_.succeeded(QStringLiteral("here.cpp"), 9);
    EXPECT_EQ(infos().last(), QStringLiteral("Again: it works again"));
}

TEST_F(RepeatedFailureLogTest, TheFarmLibrarysRepeatedErrorIsLoggedOnceAndCounted) {
    logging::routeFarmClientDiagnostics();
    // The same error from every failing call; a different one still shows.
    const std::string repeated = "ERROR: unable to reach the test farm " +
                                 std::to_string(QDateTime::currentMSecsSinceEpoch()) + ".\n";
    for (int i = 0; i < 50; ++i) {
        // The 49 repeats add no record of their own, so 51 writes in all leave two error records.
        VnDiagnostics::write(VnDiagnostics::kError, repeated);
    }
    VnDiagnostics::write(VnDiagnostics::kError, "ERROR: something else\n");
    // Unrouted before the first ASSERT, which would return from the test and leave the route in
    // place for later ones.
    logging::unrouteFarmClientDiagnostics();
    const QStringList written = errors();
    ASSERT_EQ(written.size(), 2) << written.join('\n').toStdString();
    // The record lacks the line end that the library's text carries, so it is added back to
    // compare.
    EXPECT_EQ(written.at(0) + QStringLiteral("\n"), QString::fromStdString(repeated));
    EXPECT_EQ(written.at(1), QStringLiteral("ERROR: something else"));
}

}  // namespace
