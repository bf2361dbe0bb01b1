// A grouping preset of the central store that names 20,000 levels (a row a
// script or a damaged copy wrote): the program starts as it starts without
// that row, leaves the preset out, says so once, and groups the job list by
// nothing it cannot. The start is measured beside one against a store like
// it without the row; both keep the store's one connection while they read
// the settings, where each setting's read was a connection of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <atomic>
#include <thread>

#include "PostgresServer.h"
#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::kMainWindow;
using vntest::PostgresServer;
using vntest::WholeProgramWorld;

const QString kPassword = QStringLiteral("Wp-4rT9-store");
const QString kHugeTold = QStringLiteral("The preset 'Huge' name 20000 levels");

struct Start {
    qint64 answeringMs = -1;  // from the start to the main window's first answer
    qint64 listsMs = -1;      // from the start to the farm's answers of both lists
    int storeConnections = -1;
    int tells = -1;  // times the log tells the huge preset
};

int storeConnections(const PostgresServer& pg) {
    return pg.logText().count(QStringLiteral("connection authorized: user=prefs"));
}

// A store of its own, as a farm's first start meets it, holding a preset of
// one level and, with `hugeLevels`, one of that many.
void makeStore(PostgresServer& pg, int hugeLevels) {
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    ASSERT_TRUE(pg.sqlFile(vntest::qBuiltPath(VN_SQL_DIR "/prefs.sql")) &&
                pg.sql(QStringLiteral("alter role prefs password '%1'").arg(kPassword)) &&
                pg.sql(QStringLiteral("alter system set log_connections = on")) &&
                pg.sql(QStringLiteral("select pg_reload_conf()")))
        << pg.error().toStdString();
    // The program's user is the user it runs as (root inside the test's
    // own namespace).
    ASSERT_TRUE(
        pg.sql(QStringLiteral("insert into prefs.tree_model_presets (name, username, "
                              "type, state) values ('By user', 'root', 'job', '{\"User\"}')")))
        << pg.error().toStdString();
    if (hugeLevels > 0) {
        // The state is made by the server: as one argument of psql it would
        // be beyond what a command line takes.
        ASSERT_TRUE(pg.sql(QStringLiteral("insert into prefs.tree_model_presets (name, username, "
                                          "type, state) values ('Huge', 'root', 'job', '{' || "
                                          "array_to_string(array_fill('\"Status\"'::text, "
                                          "array[%1]), ', ') || '}')")
                               .arg(hugeLevels)))
            << pg.error().toStdString();
    }
}

// Starts the program against a store of its own (with a preset of
// `hugeLevels` levels when not 0) and measures, from outside, when its main
// window first answers and when the farm has answered its list queries.
void startAgainstStore(int hugeLevels, const QString& shot, Start* out) {
    PostgresServer pg;
    makeStore(pg, hugeLevels);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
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
    const int connectionsBefore = storeConnections(pg);
    std::atomic<bool> stop{false};
    std::atomic<qint64> answeringMs{-1};
    std::atomic<qint64> listsMs{-1};
    QElapsedTimer clock;
    clock.start();
    // Both watches end by themselves within 90 s.
    std::thread answering([&] {
        while (!stop && clock.elapsed() < 90000) {
            const qint64 before = clock.elapsed();
            const vntest::PingRun run = world.ping(0.1, 0, kMainWindow);
            if (run.ran && run.answered > 0) {
                answeringMs = before + run.longestMs;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::thread lists([&] {
        while (!stop && clock.elapsed() < 90000) {
            const QString log = world.supervisorLog();
            if (log.contains("(job info) from 127.0.0.1 answered") &&
                log.contains("(host info) from 127.0.0.1 answered")) {
                listsMs = clock.elapsed();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // The first window (the splash, then the main window) answers within
    // the one-second look every start is given.
    const bool started = world.startProgram(&why);
    // Measured also when the look failed, to tell by how much.
    const bool loaded = world.program.process.state() == QProcess::Running && world.waitForLists();
    stop = true;
    answering.join();
    lists.join();
    out->answeringMs = answeringMs;
    out->listsMs = listsMs;
    out->storeConnections = storeConnections(pg) - connectionsBefore;
    out->tells = WholeProgramWorld::readFile(world.logPath()).count(kHugeTold);
    figure(QStringLiteral("stored-preset-levels %1 first_look=%2 answering_ms=%3 lists_ms=%4 "
                          "store_connections=%5 tells=%6")
               .arg(hugeLevels > 0 ? "huge" : "plain", started ? "answered" : "unanswered")
               .arg(out->answeringMs)
               .arg(out->listsMs)
               .arg(out->storeConnections)
               .arg(out->tells));
    ASSERT_TRUE(started) << why.toStdString();
    ASSERT_TRUE(loaded) << world.output().toStdString();
    // And the main window answers every ping right after.
    vntest::expectAnswering(world.ping(3, 30, kMainWindow), "after showing");
    EXPECT_FALSE(world.screenshot(shot).isEmpty());
    // The central store was the one the program read and wrote.
    EXPECT_GT(pg.scalar(QStringLiteral("select count(*) from prefs.preferences")).toInt(), 0);
}

TEST(WholeProgram, AStoredPresetOfThousandsOfLevelsIsLeftOutAndTold) {
    Start plain;
    startAgainstStore(0, QStringLiteral("whole-program-stored-preset-plain"), &plain);
    if (HasFatalFailure()) {
        return;
    }
    Start huge;
    startAgainstStore(20000, QStringLiteral("whole-program-stored-preset-levels"), &huge);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(huge.tells, 1);
    EXPECT_EQ(plain.tells, 0);
    ASSERT_GT(plain.answeringMs, 0);
    ASSERT_GT(huge.answeringMs, 0);
    // The start keeps the store's connection open while it reads: one
    // connection per setting read took seconds of password exchanges.
    EXPECT_LE(plain.storeConnections, 30);
    EXPECT_LE(huge.storeConnections, plain.storeConnections + 2);
    // The huge row costs the start nothing a user waits for.
    EXPECT_LE(huge.answeringMs, plain.answeringMs + qMax<qint64>(1000, plain.answeringMs / 2));
    EXPECT_LE(huge.listsMs, plain.listsMs + qMax<qint64>(1000, plain.listsMs / 2));
}

}  // namespace
