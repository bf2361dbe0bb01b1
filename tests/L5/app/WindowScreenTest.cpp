// The program in a real window under an X server of its own, against the
// farmsim program with its change feed: the title, a theme switch, a
// built-in layout, the state across a restart and the error bar when the
// farm is gone; screenshots stay in the build folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "BuildPaths.h"
#include "FarmProgramWorld.h"
#include "ScreenNeeds.h"
#include "XvfbServer.h"

namespace {

// Runs the window program twice against one farm and one settings path, and judges it by its
// printed lines, its exit status and its screenshots. The run lambda starts the program, gathers
// its standard output and calls a hook once when RESTORED appears; linesStarting then picks the
// lines of one kind without their leading word. The order of the runs matters: the first switches
// theme and layout, and the second must come up with both before its hook kills the farm.
QStringList linesStarting(const QStringList& lines, const QString& word) {
    QStringList found;
    for (const QString& l : lines) {
        if (l.startsWith(word + ' ')) {
            found << l.mid(word.size() + 1);
        }
    }
    return found;
}

TEST(WindowOnScreen, ThemeLayoutStateAndFeedLossInARealWindow) {
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    vntest::FarmProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start(40, 10, 170, &why)) << why.toStdString();
    const QString& shots = world.shots;
    vntest::ChildProcess& farm = world.farm;

    const QString settings = world.path("vornui.json");
    auto run = [&](const QString& scenario, QStringList& out,
                   const std::function<void(QProcess&)>& during) {
        vntest::ChildProcess program;
        QProcessEnvironment env = world.environment(server, "main-window");
        env.insert("VN_SCENARIO", scenario);
        program.process.setProcessEnvironment(env);
        // Errors go straight to the test's own error stream, so the text parsed below holds
        // standard output only.
        program.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.process.start(vntest::qBuiltPath(VN_WINDOW_PROGRAM), {"--config", settings});
        if (!program.process.waitForStarted(10000)) {
            // Negative results are the lambda's own: -1 for no start, -2 for still running after
            // 100 s, -3 for a crash. With -1 and -2 the list in out stays as it was.
            return -1;
        }
        QString text;
        QElapsedTimer clock;
        clock.start();
        bool hooked = false;
        // The scenario program gives up by itself after 60 s with status 4, so a window that never
        // gets ready normally ends this loop with its output intact, well before the 100 s are
        // over.
        while (program.process.state() != QProcess::NotRunning && clock.elapsed() < 100000) {
            program.process.waitForReadyRead(200);
            text += QString::fromLocal8Bit(program.process.readAllStandardOutput());
            // The search covers all text so far, so a word split between two reads is still found;
            // hooked keeps the later rounds from calling the hook again.
            if (!hooked && text.contains("RESTORED")) {
                hooked = true;
                during(program.process);
            }
        }
        if (program.process.state() != QProcess::NotRunning) {
            return -2;  // the destructor kills it
        }
        // Lines may arrive between the last read in the loop and the end of the process; without
        // this read the final ones could be lost.
        text += QString::fromLocal8Bit(program.process.readAllStandardOutput());
        out = text.split('\n', Qt::SkipEmptyParts);
        return program.process.exitStatus() == QProcess::NormalExit ? program.process.exitCode()
                                                                    : -3;
    };

    QStringList first;
    ASSERT_EQ(run("first", first, [](QProcess&) {}), 0) << first.join("\n").toStdString();
    EXPECT_TRUE(linesStarting(first, "MODAL").isEmpty()) << first.join("\n").toStdString();
    ASSERT_EQ(linesStarting(first, "TITLE").size(), 1) << first.join("\n").toStdString();
    EXPECT_TRUE(linesStarting(first, "TITLE").at(0).startsWith("Vorn! 7.5-2-23286"));
    EXPECT_EQ(linesStarting(first, "THEME"), (QStringList{"Blue", "Dark"}));
    ASSERT_EQ(linesStarting(first, "DOCKS").size(), 1);
    const QStringList admin = linesStarting(first, "DOCKS").at(0).split(' ');
    EXPECT_TRUE(admin.contains("MainCustomWorkerDock")) << admin.join(' ').toStdString();
    EXPECT_FALSE(admin.contains("MainCustomJobDock")) << admin.join(' ').toStdString();
    EXPECT_TRUE(admin.contains("hostPropertiesDock"));
    // Copied ids go to the clipboard only: the text the user marked last
    // (X11's selection) stays for the middle button.
    const QStringList copies = linesStarting(first, "COPY");
    ASSERT_EQ(copies.size(), 2) << first.join("\n").toStdString();
    for (const QString& copy : copies) {
        // A line such as "5 4 | key | 5 4 | marked | yes" gives five parts: wanted ids, way of
        // copying, clipboard, selection, selection support. The clipboard held "before" ahead of
        // each copy, so a copy that did nothing fails the comparison of parts 2 and 0.
        const QStringList parts = copy.split(" | ");
        ASSERT_EQ(parts.size(), 5) << copy.toStdString();
        EXPECT_EQ(parts.at(0).split(' ').size(), 2) << copy.toStdString();
        EXPECT_EQ(parts.at(2).toStdString(), parts.at(0).toStdString()) << copy.toStdString();
        EXPECT_EQ(parts.at(3).toStdString(), "marked") << copy.toStdString();
        EXPECT_EQ(parts.at(4).toStdString(), "yes") << "the X server offers no selection";
    }
    QImage blue(shots + "/main-window-blue.png");
    QImage dark(shots + "/main-window-dark.png");
    ASSERT_FALSE(blue.isNull());
    ASSERT_FALSE(dark.isNull());
    EXPECT_NE(blue, dark) << "the theme switch changed nothing on the screen";

    QStringList second;
    ASSERT_EQ(run("second", second,
                  [&](QProcess&) {
                      farm.process.kill();
                      // Waiting here means the farm has really ended before the program's output
                      // is read on.
                      farm.process.waitForFinished(5000);
                  }),
              0)
        << second.join("\n").toStdString();
    EXPECT_EQ(linesStarting(second, "THEME"), QStringList{"Dark"});
    ASSERT_EQ(linesStarting(second, "DOCKS").size(), 1);
    // The program sorts the dock names before printing, so comparing the lists compares the sets
    // of visible docks, whatever order the window holds them in.
    EXPECT_EQ(linesStarting(second, "DOCKS").at(0).split(' '), admin);
    // The farm is gone, supervisor and proxy: the bar names the supervisor.
    ASSERT_EQ(linesStarting(second, "ERRORBAR").size(), 1) << second.join("\n").toStdString();
    // Matches for example "The supervisor host:1234 does not answer (since 14:03:27)"; the anchors
    // rule out any further text in the bar.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^The supervisor \\S+ does not answer \\(since "
                                                  "\\d\\d:\\d\\d:\\d\\d\\)$"))
                    .match(linesStarting(second, "ERRORBAR").at(0))
                    .hasMatch())
        << linesStarting(second, "ERRORBAR").at(0).toStdString();
    EXPECT_FALSE(QImage(shots + "/main-window-errorbar.png").isNull());
}

}  // namespace
