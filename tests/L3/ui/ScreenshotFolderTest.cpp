// Copies of a test program run side by side, and the rounds of one run
// repeated, save their screenshots in folders of their own: in one folder
// they overwrote each other's pictures, and a test reading its picture back
// could read the other's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <cstdio>

#include "BuildPaths.h"
#include "ScreenshotFolder.h"

namespace {

TEST(ScreenshotFolder, RunsSideBySideAndTheirRoundsGetFoldersOfTheirOwn) {
    // Two copies of this program at once, each with two rounds of the case
    // below.
    QProcess copies[2];
    for (QProcess& copy : copies) {
        copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The build's root: the working folder an earlier test left may be
        // gone, and a program started there cannot begin.
        copy.setWorkingDirectory(QString::fromStdString(vntest::buildRoot()));
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=ScreenshotFolder.DISABLED_SaysItsFolder"),
                    QStringLiteral("--gtest_repeat=2")});
    }
    QStringList folders;
    for (QProcess& copy : copies) {
        ASSERT_TRUE(copy.waitForFinished(60000)) << "a copy did not end";
        EXPECT_EQ(copy.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(copy.readAllStandardOutput());
        for (const QString& line : said.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("SCREENSHOT FOLDER "))) {
                folders << line.mid(18);
            }
        }
    }
    ASSERT_EQ(folders.size(), 4) << folders.join(' ').toStdString();
    EXPECT_EQ(QSet<QString>(folders.begin(), folders.end()).size(), 4)
        << folders.join(' ').toStdString();
    for (const QString& folder : folders) {
        EXPECT_TRUE(folder.startsWith(vntest::qBuiltPath(VN_SCREENSHOT_DIR) + QLatin1Char('/')))
            << folder.toStdString();
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    }
    // The copies saved nothing: their empty folders go (each round's
    // before its run's).
    for (int i = folders.size() - 1; i >= 0; --i) {
        QDir().rmdir(folders.at(i));
    }
}

// Run by the case above in copies of this program.
TEST(ScreenshotFolder, DISABLED_SaysItsFolder) {
    std::printf("SCREENSHOT FOLDER %s\n", vntest::screenshotFolder().toLocal8Bit().constData());
    std::fflush(stdout);
}

}  // namespace
