// A right click on a job in a real window, the program's own "Remove" picked
// from its menu with the mouse, the question answered Yes, and the job gone
// from the farm; screenshots of the open menu and of the question stay in
// the build folder.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>

#include "BuildPaths.h"
#include "FarmSimFixture.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"
#include "TempFolder.h"
#include "api/VnApi.h"
#include "farmsim/handlers/FarmBook.h"

namespace {

using vntest::waitFor;
using vntest::xdotool;

// Looks at every second pixel across and down and counts the distinct colours, with the alpha byte
// masked off so that only red, green and blue matter. A file that is absent or can't be decoded
// gives a null image of size 0 by 0, so the loops do not run and the result is 0.
int colourCount(const QString& png) {
    const QImage image(png);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
        }
    }
    return colours.size();
}

TEST(JobActionsOnScreen, RemoveFromTheMenuAsksThenRemovesTheJob) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        VN_SCREEN_MISSING() << "xdotool is not installed (scripts/setup installs it)";
    }
    vntest::XvfbServer server(1024, 768);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    FarmSimRunner farm;
    ASSERT_TRUE(farm.started());
    {
        // The lock lives only in this block, so it is released before the program is started and
        // begins to use the farm.
        auto lock = farm.sim().lock();
        farm.sim().ext<FarmBook>().grantAdmin(vncurrentuser());
    }
    // Job 1004 is the one removed; 1005, its neighbour, is looked up at the end as the job that
    // must survive.
    const int id = 1004;
    vntest::TempFolder dir("jobactions");
    // The ports are taken from the running simulator, so this has to come after the check that the
    // farm started.
    const std::string conf = dir.write(
        "vn.conf", "supervisor_host = 127.0.0.1\nsupervisor_port = " +
                       std::to_string(farm.sim().supervisorPort()) +
                       "\nworker_port = " + std::to_string(farm.sim().workerPort()) +
                       "\nclient_timeout = 5000\nclient_logpath = " + dir.path() + "/nologs\n");
    const QString menuPng =
        vntest::freshScreenshot(vntest::screenshotFolder(), QStringLiteral("job-actions-menu.png"));
    const QString questionPng = vntest::freshScreenshot(vntest::screenshotFolder(),
                                                        QStringLiteral("job-actions-question.png"));

    const QProcessEnvironment env = vntest::onscreenEnvironment(server);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_JOB_ACTIONS_PROGRAM),
                  {QString::fromStdString(conf), vntest::qBuiltPath(VN_PYTHON_DIR),
                   QString::fromStdString(dir.path()), QString::number(id), menuPng, questionPng});
    QStringList seen;
    // The answer is the x and y of the row on the screen. An empty answer splits into one empty
    // part, not two, so it fails the size check below before row[1] is used.
    const QStringList row = waitFor(program, seen, QStringLiteral("ROW"), 30000).split(' ');
    ASSERT_EQ(row.size(), 2) << seen.join('\n').toStdString();

    ASSERT_TRUE(xdotool(env, {"mousemove", row[0], row[1], "click", "1"}));
    // No coordinates here: the pointer still rests on the row where the left click put it, so the
    // menu opens for that job.
    ASSERT_TRUE(xdotool(env, {"click", "3"}));
    const QStringList entry = waitFor(program, seen, QStringLiteral("MENU"), 10000).split(' ');
    ASSERT_EQ(entry.size(), 2) << "the menu has no Remove entry: " << seen.join('\n').toStdString();
    ASSERT_TRUE(xdotool(env, {"mousemove", entry[0], entry[1], "sleep", "0.3", "click", "1"}));
    const QString ask = waitFor(program, seen, QStringLiteral("ASK"), 10000);
    // The position comes first and the rest is text that may hold spaces: "400 300 Remove job"
    // gives four parts, and joining those from index 2 restores "Remove job".
    const QStringList parts = ask.split(' ');
    ASSERT_GE(parts.size(), 4) << seen.join('\n').toStdString();
    EXPECT_EQ(parts.mid(2).join(' '), "Remove job");
    ASSERT_TRUE(xdotool(
        env, {"sleep", "0.8", "mousemove", parts[0], parts[1], "sleep", "0.3", "click", "1"}));
    // The farm is inspected only after this wait, so the lookup below does not race with the
    // removal.
    EXPECT_EQ(waitFor(program, seen, QStringLiteral("DONE"), 20000), "ok")
        << seen.join('\n').toStdString();
    {
        auto lock = farm.sim().lock();
        EXPECT_EQ(farm.sim().state().findJob(id), nullptr) << "the job is still on the farm";
        // Catches a removal that takes more than the chosen job.
        EXPECT_NE(farm.sim().state().findJob(id + 1), nullptr);
    }
    // The pictures are counted after the program has ended or been killed, so it is no longer
    // writing them.
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    EXPECT_GE(colourCount(menuPng), 8) << "the menu screenshot looks blank";
    EXPECT_GE(colourCount(questionPng), 8) << "the question screenshot looks blank";
}

}  // namespace
