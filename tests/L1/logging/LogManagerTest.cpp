/*
 * Checks how LogManager passes a record to the loggers registered for its level, and what happens
 * to unknown levels, bad registrations, quiet mode and messages from Qt. The manager's settings
 * and registrations belong to the whole process, so the fixture resets quiet mode and the default
 * level around each test. Registrations are not undone, which is why tests that add loggers use
 * level names of their own. Results are read from recording loggers and from captured standard
 * output, so a test can also show that nothing was printed.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "QtPrinters.h"
#include "QuietStdout.h"
#include "RecordingLogger.h"
#include "config/Constants.h"
#include "exception/AssertionFailureError.h"
#include "logging/LogManager.h"
#include "logging/StdoutLogger.h"

namespace {

using logging::LogManager;
namespace constants = config::constants;

// Everything the standard-output loggers print is captured and checked.
class LogManagerTest : public ::testing::Test {
protected:
    // Both settings are reset here as well as in TearDown, so a test neither depends on what ran
    // before it nor leaves the manager quiet for the tests that follow.
    void SetUp() override {
        LogManager::setQuiet(false);
        LogManager::setDefaultLogLevel(logging::logLevelVerbose);
        // Failed assertions write their text to the fatal level, so this recorder shows what they
        // reported.
        fatal_ = vntest::recorderFor(logging::logLevelFatal);
        fatal_->clear();
    }
    void TearDown() override {
        LogManager::setQuiet(false);
        LogManager::setDefaultLogLevel(logging::logLevelVerbose);
    }
    std::string stdoutText() { return quiet_.take(); }

    vntest::QuietStdout quiet_;
    std::shared_ptr<vntest::RecordingLogger> fatal_;
};

TEST_F(LogManagerTest, StandardLevelsPrintWithTheirPrefix) {
    struct Case {
        QString level;
        std::string expected;
    };
    const std::vector<Case> cases{
        {logging::logLevelVerbose, "plain\n"},
        {logging::logLevelInfo, "INFO: plain\n"},
        {logging::logLevelWarning, "WARNING: plain\n"},
        {logging::logLevelError, "ERROR: plain\n"},
        {logging::logLevelCritical, "CRITICAL: plain\n"},
    };
    std::string expected;
    // The output is compared once as a whole, which also proves the order of the lines and that no
    // level printed twice. The verbose level has no prefix.
    for (const Case& c : cases) {
        LogManager::log(c.level, "plain", "x.cpp", 1);
        expected += c.expected;
    }
    EXPECT_EQ(stdoutText(), expected);
}

TEST_F(LogManagerTest, RecordReachesExactlyTheLoggersOfItsLevel) {
    // A level of its own so that no other test's registrations interfere.
    auto first = std::make_shared<vntest::RecordingLogger>();
    auto second = std::make_shared<vntest::RecordingLogger>();
    auto other = std::make_shared<vntest::RecordingLogger>();
    // Registering adds to a list and does not replace or merge: both loggers get the record, and
    // the one added twice gets it twice. The logger at EXACT_B must stay empty.
    LogManager::addLogger("EXACT_A", first);
    LogManager::addLogger("EXACT_A", second);
    LogManager::addLogger("EXACT_A", first);  // twice: writes twice
    LogManager::addLogger("EXACT_B", other);

    LogManager::log("EXACT_A", "m", "src/f.cpp", 42);

    EXPECT_EQ(first->records().size(), 2);
    // ASSERT rather than EXPECT, because the test must stop here if there is no element to read at
    // index 0.
    ASSERT_EQ(second->records().size(), 1);
    EXPECT_TRUE(other->records().isEmpty());
    const vntest::LogRecord record = second->records()[0];
    EXPECT_EQ(record.level, "EXACT_A");
    EXPECT_EQ(record.message, "m");
    EXPECT_EQ(record.file, "src/f.cpp");
    EXPECT_EQ(record.line, 42);
    // No fall-through to other levels and nothing printed: EXACT_A has no
    // standard-output logger.
    EXPECT_EQ(stdoutText(), "");
}

TEST_F(LogManagerTest, LevelNamesAreCaseSensitive) {
    auto upper = std::make_shared<vntest::RecordingLogger>();
    LogManager::addLogger("CASE_LEVEL", upper);
    // The lower-case name was never registered, so it counts as an unknown level and throws
    // instead of finding the upper-case one.
    EXPECT_THROW(LogManager::log("case_level", "m", "f.cpp", 1), exception::AssertionFailureError);
    EXPECT_TRUE(upper->records().isEmpty());
}

TEST_F(LogManagerTest, UnknownLevelIsAFailedAssertion) {
    try {
        LogManager::log("NO_SUCH_LEVEL", "lost", "f.cpp", 1);
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(), "Attempted to log at a non existent level");
    }
    // A failed assertion leaves two fatal records before it throws: the first names the place of
    // the check, which is inside LogManager.cpp and not in the caller, the second carries the
    // further information.
    const auto records = fatal_->records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].message.startsWith("Assert failure at "));
    EXPECT_TRUE(records[0].message.contains("LogManager.cpp:"));
    EXPECT_EQ(records[1].message,
              "    Further information: 'Attempted to log at a non existent level'");
}

TEST_F(LogManagerTest, RegistrationChecks) {
    try {
        LogManager::addLogger("", std::make_shared<vntest::RecordingLogger>());
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(), "Empty string used for log level");
    }
    try {
        // The logger is checked before the level is entered. Otherwise the level would exist with
        // nothing usable behind it, and logging to it would no longer be reported as an error.
        LogManager::addLogger("NULL_LOGGER_LEVEL", nullptr);
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(), "Attempted to use an invalid logger");
    }
    // Nothing was registered by the failed call.
    EXPECT_FALSE(LogManager::levels().contains("NULL_LOGGER_LEVEL"));
}

TEST_F(LogManagerTest, QuietDropsEveryLevelFatalIncluded) {
    LogManager::setQuiet(true);
    for (const QString& level :
         {logging::logLevelVerbose, logging::logLevelInfo, logging::logLevelWarning,
          logging::logLevelError, logging::logLevelCritical, logging::logLevelFatal}) {
        LogManager::log(level, "hidden", "f.cpp", 1);
    }
    // The short forms have to respect quiet mode too. They would otherwise print at the default
    // level, which the fixture set to verbose.
    LogManager::log("hidden");
    LogManager::log("hidden", "f.cpp", 2);
    // Even an unknown level is dropped before its check.
    EXPECT_NO_THROW(LogManager::log("NO_SUCH_LEVEL", "hidden", "f.cpp", 1));
    EXPECT_EQ(stdoutText(), "");
    EXPECT_TRUE(fatal_->records().isEmpty());
}

TEST_F(LogManagerTest, ShortFormsUseTheDefaultLevel) {
    auto recorder = vntest::recorderFor(logging::logLevelError);
    recorder->clear();
    LogManager::setDefaultLogLevel(logging::logLevelError);
    // The default level decides where both short forms go. The one without a place reports
    // LogManager.cpp as its file, since the caller's place is not known to it.
    LogManager::log("with place", "g.cpp", 5);
    LogManager::log("without place");
    const auto records = recorder->records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].file, "g.cpp");
    EXPECT_EQ(records[0].line, 5);
    EXPECT_TRUE(records[1].file.endsWith("LogManager.cpp"));
    EXPECT_EQ(stdoutText(), "ERROR: with place\nERROR: without place\n");
}

TEST_F(LogManagerTest, MacrosLogTheCallingPlace) {
    auto recorder = vntest::recorderFor(logging::logLevelWarning);
    recorder->clear();
    // The macro has to stay on the line directly after this one, because the expected number is
    // computed as the current line plus one.
    const int line = __LINE__ + 1;
    VN_LOG_WARNING(QStringLiteral("careful"));
    ASSERT_EQ(recorder->records().size(), 1);
    EXPECT_TRUE(recorder->records()[0].file.endsWith("LogManagerTest.cpp"));
    EXPECT_EQ(recorder->records()[0].line, line);
}

TEST_F(LogManagerTest, StdoutLoggerWritesUtf8) {
    // The logger is called directly, so the level ANY needs no registration and does not appear in
    // the output. The prefix is printed exactly as given, including its space, and a line feed is
    // added.
    auto logger = std::make_shared<logging::pack::StdoutLogger>("» ");
    logger->log("ANY", QString::fromUtf8("Größe"), "f.cpp", 1);
    EXPECT_EQ(stdoutText(), "» Größe\n");
}

// The test installs no message handler itself, so one that forwards Qt's messages to LogManager
// must already be in place. Debug text goes to verbose; the other three go to the level of the
// same name.
TEST_F(LogManagerTest, QtMessagesBecomeRecordsAtTheirLevel) {
    auto verbose = vntest::recorderFor(logging::logLevelVerbose);
    auto warning = vntest::recorderFor(logging::logLevelWarning);
    auto critical = vntest::recorderFor(logging::logLevelCritical);
    auto info = vntest::recorderFor(logging::logLevelInfo);
    for (const auto& r : {verbose, warning, critical, info}) {
        r->clear();
    }
    qDebug("debug text");
    qWarning("warning text");
    qCritical("critical text");
    qInfo("info text");
    EXPECT_EQ(verbose->messages(), QStringList{"debug text"});
    EXPECT_EQ(warning->messages(), QStringList{"warning text"});
    EXPECT_EQ(critical->messages(), QStringList{"critical text"});
    EXPECT_EQ(info->messages(), QStringList{"info text"});
    ASSERT_EQ(warning->records().size(), 1);
    // The record names the file of the forwarding code, not the place where qWarning was called.
    EXPECT_TRUE(warning->records()[0].file.endsWith("LogManager.cpp"));
}

TEST_F(LogManagerTest, QtMessagesThatAreDropped) {
    auto warning = vntest::recorderFor(logging::logLevelWarning);
    auto critical = vntest::recorderFor(logging::logLevelCritical);
    warning->clear();
    critical->clear();
    const QStringList droppedWarnings{
        "Unsupported ICC profile class 70727472",
        "fromIccProfile: failed general sanity check",
        "QPngHandler: Failed to parse ICC profile",
        "libpng warning: iCCP: known incorrect sRGB profile",
        "QLayout: Attempting to add QLayout \"\" to QFrame \"\", which already has a layout",
        "Incompatible version of OpenSSL",
    };
    for (const QString& text : droppedWarnings) {
        // The text is passed as an argument and not as the format, so a percent sign in it could
        // not be misread.
        qWarning("%s", qPrintable(text));
    }
    qCritical("QSslSocket: cannot resolve SSL_foo");  // any type
    EXPECT_TRUE(warning->records().isEmpty());
    EXPECT_TRUE(critical->records().isEmpty());

    // Only exact texts are dropped.
    qWarning("QPngHandler: Failed to parse ICC profile!");
    // The same text as in the dropped list, but at the critical level, where it must be kept: that
    // filter applies to warnings. The QSslSocket one above also applied to a critical message, and
    // it is case-sensitive.
    qCritical("QPngHandler: Failed to parse ICC profile");
    qWarning("qsslsocket: cannot resolve x");
    EXPECT_EQ(warning->messages(), (QStringList{"QPngHandler: Failed to parse ICC profile!",
                                                "qsslsocket: cannot resolve x"}));
    EXPECT_EQ(critical->messages(), QStringList{"QPngHandler: Failed to parse ICC profile"});
}

TEST_F(LogManagerTest, LoggingWhileAnotherThreadRegisters) {
    // Dispatch reads a snapshot; registrations racing records on other
    // threads must neither crash nor lose the records of a known level.
    auto recorder = std::make_shared<vntest::RecordingLogger>();
    // Registered before any thread starts. A record for a level not yet known would throw, and an
    // exception leaving a std::thread ends the process.
    LogManager::addLogger("RACE_LEVEL", recorder);
    std::atomic<bool> stop{false};
    std::thread registrar([&stop] {
        // The 200 rounds use 20 names, so the first 20 create new levels and the later ones add
        // loggers to existing levels. Both kinds of change run against the dispatch.
        for (int i = 0; i < 200 && !stop.load(); ++i) {
            LogManager::addLogger(QStringLiteral("RACE_OTHER_%1").arg(i % 20),
                                  std::make_shared<vntest::RecordingLogger>());
        }
    });
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t) {
        loggers.emplace_back([] {
            for (int i = 0; i < 300; ++i) {
                LogManager::log("RACE_LEVEL", "r", "f.cpp", i);
            }
        });
    }
    for (auto& thread : loggers) {
        thread.join();
    }
    // The loggers are joined first, so registrations can go on for as long as records are written.
    // The flag then only shortens what is left.
    stop.store(true);
    registrar.join();
    // Three threads with 300 records each.
    EXPECT_EQ(recorder->records().size(), 900);
}

}  // namespace
