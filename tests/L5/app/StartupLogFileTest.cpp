// The log file start-up writes: as many files kept, and each as large, as
// the two log settings say; none at all with a count of 0.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/Startup.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "logging/LogManager.h"

namespace {

constexpr qint64 kMB = 1048576;

void writeFile(const QString& path, qint64 bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray line(99, 'x');
    for (qint64 written = 0; written < bytes; written += 100) {
        file.write(line + '\n', std::min<qint64>(100, bytes - written));
    }
}

// The rotated files beside the log ("vornUI_<date>_<time>.log").
QStringList rotated(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("vornUI_*_*.log")}, QDir::Files);
}

struct LogCase {
    const char* name;
    int count;
    int sizeMB;
    qint64 logBefore;    // bytes of the log before start-up, -1: none
    bool rotatedAway;    // a dated file beside it afterwards
    bool recordInFile;   // a record logged afterwards is in the log
    qint64 atMostAfter;  // the log's size before the record, -1: no bound
};

void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupLogFile : public ::testing::TestWithParam<LogCase> {
protected:
    void TearDown() override {
        config::ConfigManager::config(config::constants::configUILogfileCount)->setValue(3);
        config::ConfigManager::config(config::constants::configUIMaxLogfileSize)->setValue(3);
    }
};

TEST_P(StartupLogFile, KeepsTheFilesTheSettingsSay) {
    const LogCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("vornUI.log"));
    if (c.logBefore >= 0) {
        writeFile(log, c.logBefore);
    }
    config::InternalConfigManager::setConfig(config::constants::configInternalVornUILogPath, log);
    config::ConfigManager::config(config::constants::configUILogfileCount)->setValue(c.count);
    config::ConfigManager::config(config::constants::configUIMaxLogfileSize)->setValue(c.sizeMB);

    app::registerFileLoggers();

    EXPECT_EQ(!rotated(dir.path()).isEmpty(), c.rotatedAway)
        << rotated(dir.path()).join(", ").toStdString();
    if (c.atMostAfter >= 0) {
        EXPECT_LE(QFileInfo(log).size(), c.atMostAfter);
    }
    const QString message = QStringLiteral("start-up log case %1").arg(QLatin1String(c.name));
    VN_LOG_WARNING(message);
    QFile file(log);
    const bool read = file.open(QIODevice::ReadOnly);
    EXPECT_EQ(read && file.readAll().contains(message.toUtf8()), c.recordInFile);
    if (c.logBefore < 0 && !c.recordInFile) {
        EXPECT_FALSE(QFileInfo::exists(log));
    }
}

// Every level start-up gives a file logger reaches the log file, ERROR
// included: the window points the user to the log for what it logs there.
TEST(StartupLogLevels, EveryLevelOfTheProgramReachesTheFile) {
    config::ConfigManager::config(config::constants::configUILogfileCount)->setValue(3);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("vornUI.log"));
    config::InternalConfigManager::setConfig(config::constants::configInternalVornUILogPath, log);
    app::registerFileLoggers();
    const QStringList levels = {QStringLiteral("VERBOSE"), QStringLiteral("WARNING"),
                                QStringLiteral("FATAL"),   QStringLiteral("CRITICAL"),
                                QStringLiteral("INFO"),    QStringLiteral("ERROR")};
    for (const QString& level : levels) {
        logging::LogManager::log(level, QStringLiteral("a record at %1").arg(level),
                                 QStringLiteral(__FILE__), __LINE__);
    }
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    for (const QString& level : levels) {
        EXPECT_TRUE(written.contains(QStringLiteral("a record at %1").arg(level)))
            << level.toStdString() << ":\n"
            << written.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StartupLogFile,
    ::testing::Values(
        // Nothing written, nothing touched.
        LogCase{"off", 0, 3, -1, false, false, -1},
        LogCase{"offWithLog", 0, 1, 2 * kMB, false, false, 2 * kMB},
        // Three files of 3 MB: a log of 2.5 MB stays, one above 3 MB is moved aside.
        LogCase{"belowLimit", 3, 3, 5 * kMB / 2, false, true, 5 * kMB / 2},
        LogCase{"aboveLimit", 3, 3, 3 * kMB + 100, true, true, 0},
        // A larger limit keeps a log the default would have moved.
        LogCase{"largerLimit", 3, 8, 4 * kMB, false, true, 4 * kMB},
        // One file: cut to its newest lines within the limit.
        LogCase{"oneFile", 1, 1, 3 * kMB / 2, false, true, kMB}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

}  // namespace
