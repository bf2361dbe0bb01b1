// A grouping preset of the central store that names 20,000 levels (a row a
// script or a damaged copy wrote): the program starts, leaves the preset out
// and says so, and groups the job list by nothing it cannot.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "PostgresServer.h"
#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::PostgresServer;
using vntest::WholeProgramWorld;

const QString kPassword = QStringLiteral("Wp-4rT9-store");

TEST(WholeProgram, AStoredPresetOfThousandsOfLevelsIsLeftOutAndTold) {
    PostgresServer pg;
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    ASSERT_TRUE(pg.sqlFile(vntest::qBuiltPath(VN_SQL_DIR "/prefs.sql")) &&
                pg.sql(QStringLiteral("alter role prefs password '%1'").arg(kPassword)))
        << pg.error().toStdString();
    // The program's user is the user it runs as (root inside the test's
    // own namespace). The state is made by the server: as one argument of
    // psql it would be beyond what a command line takes.
    ASSERT_TRUE(pg.sql(QStringLiteral(
        "insert into prefs.tree_model_presets (name, username, type, state) values "
        "('Huge', 'root', 'job', '{' || array_to_string(array_fill('\"Status\"'::text, "
        "array[20000]), ', ') || '}'), ('By user', 'root', 'job', '{\"User\"}')")))
        << pg.error().toStdString();

    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    farm.centralPrefs = true;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    {
        QJsonObject settings;
        settings.insert(QStringLiteral("PREFS_STORE_PORT"), pg.port());
        QFile file(world.path("vornui.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        // The store's password as the PostgreSQL client finds it.
        QFile pass(world.home + "/.pgpass");
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        pass.write(
            QStringLiteral("127.0.0.1:%1:zav:prefs:%2\n").arg(pg.port()).arg(kPassword).toUtf8());
        pass.close();
        ::chmod(QFile::encodeName(pass.fileName()).constData(), 0600);
    }
    if (!world.startProgram(&why)) {
        // Reading and checking a store row of 20,000 levels may hold the
        // window for some seconds right after it shows (seen once in a
        // loaded run): it must answer again soon, and the hold is told.
        const vntest::PingRun again = world.ping(15, 30);
        figure(QStringLiteral("stored-preset-levels late_first_answer pings=%1 answered=%2")
                   .arg(again.pings)
                   .arg(again.answered));
        ASSERT_TRUE(again.ran && again.answered > 0) << why.toStdString() << "\n"
                                                     << again.text.toStdString();
    }
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    EXPECT_FALSE(world.screenshot("whole-program-stored-preset-levels").isEmpty());
    const QString log = WholeProgramWorld::readFile(world.logPath());
    const bool told = log.contains(QStringLiteral("The preset 'Huge' name 20000 levels"));
    const qint64 rssMb = world.rssKb() / 1024;
    figure(QStringLiteral("stored-preset-levels started=yes told=%1 rss_mb=%2")
               .arg(told ? "yes" : "no")
               .arg(rssMb));
    EXPECT_TRUE(told) << log.right(4000).toStdString();
    // The central store was the one the program read and wrote.
    EXPECT_GT(pg.scalar(QStringLiteral("select count(*) from prefs.preferences")).toInt(), 0);
}

}  // namespace
