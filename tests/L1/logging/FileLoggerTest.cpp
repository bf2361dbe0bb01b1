/*
 * Runs FileLogger and rotateLog on real files and checks the names and bytes left behind.
 * Constructing a logger is what applies the size limit: with a count above one, a log that is too
 * big is renamed to a dated file and the oldest dated files are deleted; with a count of one, the
 * log is cut down in place. Logging a record then only appends. The tests that call rotateLog
 * directly can pass limits of a few bytes, and some pass a fixed time so that the dated name is
 * known beforehand.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <vector>

#include "QtPrinters.h"
#include "logging/FileLogger.h"

namespace {

using logging::pack::FileLogger;
using logging::pack::util::rotateLog;

constexpr qint64 mb = 1048576;

// Every test works in a folder of its own below the temporary directory.
class FileLoggerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString file(const QString& name) const { return dir_.filePath(name); }
    QString logPath() const { return file(QStringLiteral("vornUI.log")); }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // A failing ASSERT leaves only this helper, not the calling test, and needs the void
        // return type. The file closes when f goes out of scope, so its bytes are written before a
        // logger looks at its size.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as empty, which is why the tests for a missing log
        // ask QFile::exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir_;
};

TEST_F(FileLoggerTest, LineFormatPadsOrCutsTheLevelAndKeepsTheFileNameOnly) {
    const QDateTime when(QDate(2024, 1, 31), QTime(23, 59, 58, 7));
    struct Case {
        QString level;
        QString expected;
    };
    // The level fills eight columns: INFO is followed by four spaces of padding, and VERYLONGLEVEL
    // loses its last five letters. The 7 milliseconds appear as 007.
    const std::vector<Case> cases{
        {"CRITICAL", "2024/01/31 23:59:58.007 CRITICAL (b.cpp:7): m\n"},
        {"INFO", "2024/01/31 23:59:58.007 INFO     (b.cpp:7): m\n"},
        {"VERYLONGLEVEL", "2024/01/31 23:59:58.007 VERYLONG (b.cpp:7): m\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileLogger::formatLine(when, c.level, "m", "src/a/b.cpp", 7), c.expected)
            << c.level.toStdString();
    }
}

TEST_F(FileLoggerTest, RecordsAreAppendedAsLinesUpToANul) {
    FileLogger logger(logPath());
    logger.log("CRITICAL", "m", "src/a/b.cpp", 7);
    logger.log("INFO", QStringLiteral("before") + QChar(0) + QStringLiteral("after"), "x.cpp", 12);
    const QString text = QString::fromUtf8(readFile(logPath()));
    const QRegularExpression expected(
        "^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} CRITICAL \\(b\\.cpp:7\\): m\n"
        "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} INFO     \\(x\\.cpp:12\\): before$");
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
}

TEST_F(FileLoggerTest, ACountBelowOneNeverTouchesTheFile) {
    // Ten bytes above the 1 MB limit passed below, so a logger with a positive count would cut or
    // rotate this file on construction.
    const QByteArray big(static_cast<int>(mb) + 10, 'x');
    const QString existing = file("other.log");
    writeFile(existing, big);
    for (int count : {0, -1}) {
        FileLogger fresh(logPath(), count, 1);
        fresh.log("INFO", "m", "a.cpp", 1);
        EXPECT_FALSE(QFile::exists(logPath())) << count;
        FileLogger onBig(existing, count, 1);
        onBig.log("INFO", "m", "a.cpp", 1);
        EXPECT_EQ(readFile(existing), big) << count;
    }
}

TEST_F(FileLoggerTest, SizeLimitIsSixtyFourBitAndFollowsTheSettingWithoutAFile) {
    EXPECT_EQ(FileLogger(logPath(), 3, 3).sizeLimit(), 3145728);
    // 2048 MB is 2147483648 bytes, one more than a signed 32-bit integer can hold, so a narrower
    // calculation would fail here.
    EXPECT_EQ(FileLogger(logPath(), 3, 2048).sizeLimit(), 2048 * mb);
    EXPECT_EQ(FileLogger(logPath(), 3, 100000).sizeLimit(), 100000 * mb);
    EXPECT_EQ(FileLogger(logPath()).sizeLimit(), 2 * mb);
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(FileLoggerTest, RotationMovesTheLogToADatedNameAndKeepsTheNewest) {
    writeFile(file("vornUI_20230101_000000.log"), "a");
    writeFile(file("vornUI_20230102_000000.log"), "b");
    writeFile(file("vornUI_20230103_000000.log"), "c");
    writeFile(file("unrelated.log"), "u");
    writeFile(logPath(), "current");
    // The count of 3 leaves room for the log that the next record starts, so two dated files stay:
    // the one just made from the current log and the newest older one. The files of January 1 and
    // 2 go, and unrelated.log is neither counted nor deleted. The 7 bytes of the log exceed the
    // limit of 1.
    rotateLog(logPath(), 3, 1, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)));
    EXPECT_EQ(entries(), (QStringList{"unrelated.log", "vornUI_20230103_000000.log",
                                      "vornUI_20240131_235959.log"}));
    EXPECT_EQ(readFile(file("vornUI_20240131_235959.log")), "current");
}

TEST_F(FileLoggerTest, RotationLeavesTheLogWhenTheDatedNameIsTaken) {
    writeFile(file("vornUI_20240131_235959.log"), "old");
    writeFile(logPath(), "current");
    // Renaming must not replace an existing file, so the log stays in place under its own name
    // although it is over the limit.
    rotateLog(logPath(), 3, 1, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)));
    EXPECT_EQ(readFile(logPath()), "current");
    EXPECT_EQ(readFile(file("vornUI_20240131_235959.log")), "old");
}

TEST_F(FileLoggerTest, MakingALoggerRotatesALogAboveTheLimit) {
    writeFile(file("vornUI_20230101_000000.log"), "a");
    writeFile(file("vornUI_20230102_000000.log"), "b");
    // One byte over the limit is enough to rotate; a log of exactly the limit is not, as the next
    // test shows.
    writeFile(logPath(), QByteArray(static_cast<int>(3 * mb) + 1, 'x'));
    FileLogger logger(logPath(), 3, 3);
    EXPECT_FALSE(QFile::exists(logPath()));
    const QStringList names = entries();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.at(0), "vornUI_20230102_000000.log");
    EXPECT_TRUE(QRegularExpression("^vornUI_\\d{8}_\\d{6}\\.log$").match(names.at(1)).hasMatch());
    // The next record starts a new log.
    logger.log("INFO", "fresh", "a.cpp", 1);
    EXPECT_TRUE(QFile::exists(logPath()));
}

TEST_F(FileLoggerTest, ALogAtTheLimitIsLeftAlone) {
    const QByteArray exact(static_cast<int>(mb), 'x');
    writeFile(logPath(), exact);
    FileLogger logger(logPath(), 3, 1);
    EXPECT_EQ(readFile(logPath()), exact);
    EXPECT_EQ(entries(), QStringList{"vornUI.log"});
}

TEST_F(FileLoggerTest, WithOneFileTheLogIsCutToItsNewestWholeLines) {
    writeFile(file("vornUI_20230101_000000.log"), "a");
    // Lines of 100 bytes; the limit of 1 MB cuts inside a line.
    QByteArray text;
    int n = 0;
    // The loop ends at 1049100 bytes. The last 1048576 of them begin at offset 524, inside the
    // sixth line, so the cut moves on to offset 600 and keeps 1048500 bytes. That is within 100
    // bytes of the limit, and the byte before it is the line feed at 599.
    while (text.size() <= mb + 500) {
        text += QByteArray::number(n++).rightJustified(99, '0') + '\n';
    }
    writeFile(logPath(), text);
    FileLogger logger(logPath(), 1, 1);
    const QByteArray cut = readFile(logPath());
    EXPECT_EQ(entries(), QStringList{"vornUI.log"});
    EXPECT_LE(cut.size(), mb);
    EXPECT_GT(cut.size(), mb - 100);
    EXPECT_TRUE(text.endsWith(cut));
    EXPECT_EQ(text.at(text.size() - cut.size() - 1), '\n');
    // While the program runs the single log grows without a check.
    logger.log("INFO", "more", "a.cpp", 1);
    EXPECT_GT(readFile(logPath()).size(), cut.size());
}

TEST_F(FileLoggerTest, CuttingRightAfterALineFeedKeepsTheFirstWholeLine) {
    writeFile(logPath(), "first\nsecond\nthird\n");
    // The text has 19 bytes. A limit of 13 starts at offset 6, just behind a line feed, so
    // "second" is still whole. A limit of 12 starts one byte later, inside that line, and drops
    // it. Without any line feed in the kept part, as in the last case, the bare last bytes are
    // kept.
    rotateLog(logPath(), 1, 13);
    EXPECT_EQ(readFile(logPath()), "second\nthird\n");
    writeFile(logPath(), "first\nsecond\nthird\n");
    rotateLog(logPath(), 1, 12);
    EXPECT_EQ(readFile(logPath()), "third\n");
    writeFile(logPath(), "one very long line");
    rotateLog(logPath(), 1, 4);
    EXPECT_EQ(readFile(logPath()), "line");
}

TEST_F(FileLoggerTest, ANonPositiveLimitNeverRotatesOrDeletes) {
    writeFile(file("vornUI_20230101_000000.log"), "a");
    writeFile(logPath(), "current");
    // A count of 1 would cut the log and a count of 3 would rename it, so both ways are tried with
    // a limit of zero and a negative one.
    for (int count : {1, 3}) {
        rotateLog(logPath(), count, 0);
        rotateLog(logPath(), count, -5);
        FileLogger logger(logPath(), count, 0);
        FileLogger negative(logPath(), count, -1);
        negative.log("INFO", "m", "a.cpp", 1);
    }
    EXPECT_EQ(entries(), (QStringList{"vornUI.log", "vornUI_20230101_000000.log"}));
    EXPECT_TRUE(readFile(logPath()).startsWith("current"));
}

}  // namespace
