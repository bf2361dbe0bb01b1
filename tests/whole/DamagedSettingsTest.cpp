// A settings file that does not read whole (cut in the middle of a value):
// the program keeps its bytes and tells the user where.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

TEST(WholeProgram, ADamagedSettingsFileIsKeptAndTheUserIsTold) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    // A settings file the program wrote itself, cut in the middle.
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    world.waitForLists();
    ASSERT_TRUE(world.closeProgram()) << world.output().toStdString();
    const QByteArray whole = WholeProgramWorld::readFile(world.settingsFile).toUtf8();
    ASSERT_GT(whole.size(), 100) << whole.toStdString();
    const QByteArray damaged = whole.left(whole.size() / 2);
    {
        QFile f(world.settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    const qint64 logBefore = QFileInfo(world.logPath()).size();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    world.waitForLists();
    // The program tells it in a message box of its own over the window.
    EXPECT_FALSE(world.screenshot("whole-program-damaged-settings").isEmpty());
    QStringList keeping;
    const QDir folder = QFileInfo(world.settingsFile).dir();
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.readAll() == damaged) {
            keeping << name;
        }
    }
    const QString log =
        WholeProgramWorld::readFile(world.logPath()).mid(static_cast<int>(logBefore));
    const QString kept = keeping.value(0);
    figure(QStringLiteral("damaged-settings kept_as=%1 log_names_it=%2")
               .arg(keeping.isEmpty() ? QStringLiteral("(nothing)") : keeping.join(','))
               .arg(!kept.isEmpty() && log.contains(kept) ? "yes" : "no"));
    EXPECT_FALSE(keeping.isEmpty()) << "the damaged file's bytes are gone";
    // The user is told where the bytes were kept.
    EXPECT_TRUE(!kept.isEmpty() && log.contains(kept)) << log.toStdString();
}

}  // namespace
