// A right click on a job in a real window, the shipped "Raise priority"
// plug-in picked from its menu with the keyboard, and the farm changed; the
// screenshot of the open menu stays in the build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <fstream>

#include "BuildPaths.h"
#include "FarmSimFixture.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"
#include "TempFolder.h"

namespace {

using vntest::waitFor;
using vntest::xdotool;

TEST(JobMenuOnScreen, RightClickRaisesThePriorityOnTheFarm) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        VN_SCREEN_MISSING() << "xdotool is not installed (scripts/setup installs it)";
    }
    vntest::XvfbServer server(1024, 768);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    FarmSimRunner farm;
    ASSERT_TRUE(farm.started());
    vntest::TempFolder dir("jobmenu");
    const std::string conf =
        dir.write("vn.conf", "supervisor_port = " + std::to_string(farm.sim().supervisorPort()) +
                                 "\nworker_port = " + std::to_string(farm.sim().workerPort()) +
                                 "\nclient_logpath = " + dir.path() + "/nologs\n");
    const QString png =
        vntest::freshScreenshot(vntest::screenshotFolder(), QStringLiteral("job-menu.png"));

    const QProcessEnvironment env = vntest::onscreenEnvironment(server);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_JOB_MENU_PROGRAM),
                  {QString::fromStdString(conf), vntest::qBuiltPath(VN_PYTHON_DIR),
                   vntest::qBuiltPath(VN_SHIPPED_PLUGINS "/menus/jobList"),
                   QString::fromStdString(dir.path()), png});
    QStringList seen;
    const int id = waitFor(program, seen, QStringLiteral("JOB"), 30000).toInt();
    ASSERT_GT(id, 0) << seen.join('\n').toStdString();
    const QStringList row = waitFor(program, seen, QStringLiteral("ROW"), 20000).split(' ');
    ASSERT_EQ(row.size(), 2) << seen.join('\n').toStdString();

    // Select the row, open its menu, then Priority > Raise priority: the
    // sub-menu's entries sort by name, so Raise is the second.
    ASSERT_TRUE(xdotool(env, {"mousemove", row[0], row[1], "click", "1"}));
    ASSERT_TRUE(xdotool(env, {"click", "3"}));
    ASSERT_TRUE(xdotool(env, {"sleep", "0.5", "key", "Down", "sleep", "0.2", "key", "Right"}));
    EXPECT_FALSE(waitFor(program, seen, QStringLiteral("SHOT"), 10000).isEmpty())
        << "the Priority menu did not open";
    ASSERT_TRUE(xdotool(env, {"key", "Down", "sleep", "0.2", "key", "Return"}));
    const QString priority = waitFor(program, seen, QStringLiteral("PRIORITY"), 20000);
    // Lower priorities render first: raised, the job at 20 goes to 10.
    EXPECT_EQ(priority, "10") << seen.join('\n').toStdString();
    {
        auto lock = farm.sim().lock();
        const VnJob* job = farm.sim().state().findJob(id);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->priority(), 10);
    }
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }

    // The screenshot shows the window with its menu and sub-menu open.
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
        }
    }
    EXPECT_GE(colours.size(), 8) << "the screen looks blank";
}

}  // namespace
