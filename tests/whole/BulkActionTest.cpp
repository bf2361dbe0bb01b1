// A menu action on thousands of selected jobs, as a user does it: every job
// of the list selected (Ctrl+A), right click, Priority > Raise priority.
// The window must answer every ping meanwhile, and the farm's supervisor
// log tells how many requests the action cost.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

// xdotool on the program's own display.
bool xdotool(const WholeProgramWorld& world, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(world.program.process.processEnvironment());
    p.start("xdotool", args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

int linesMatching(const QString& text, const QString& pattern) {
    return text.count(QRegularExpression(pattern));
}

TEST(WholeProgram, RaisingThePriorityOfThousandsOfJobsLeavesTheWindowAnswering) {
    WholeProgramWorld::Farm farm;
    farm.jobs = qEnvironmentVariableIsSet("VN_BULK_JOBS")
                    ? qEnvironmentVariableIntValue("VN_BULK_JOBS")
                    : 3000;
    farm.workers = 40;
    farm.rate = 0;  // the farm holds still: what changes is the action's
    WholeProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();

    // A row of the job list in the first layout, then every row.
    const QString x = QStringLiteral("190");
    const QString y = QStringLiteral("240");
    ASSERT_TRUE(xdotool(
        world, {"mousemove", x, y, "click", "1", "sleep", "0.5", "key", "ctrl+a", "sleep", "1"}));
    world.screenshot("whole-program-bulk-selected");
    const int logFrom = world.supervisorLog().toUtf8().size();

    // The menu's last entry is the Priority sub-menu; Raise is its second.
    world.startPing(20);
    QThread::msleep(1000);
    ASSERT_TRUE(xdotool(world, {"mousemove", x, y, "click", "3", "sleep", "0.7", "key", "Up",
                                "sleep", "0.3", "key", "Right", "sleep", "0.5"}));
    world.screenshot("whole-program-bulk-menu");
    ASSERT_TRUE(xdotool(world, {"key", "Down", "sleep", "0.3", "key", "Return"}));
    // Until the program says the plug-in ended (or it ran on the GUI thread
    // and said nothing), then a little more of the window's answers.
    const QRegularExpression ran("Plugin Raise priority ran in (\\d+) ms for (\\d+) items");
    vntest::waitFor([&] { return ran.match(world.output()).hasMatch(); }, 15000);
    const vntest::PingRun pings = world.finishPing(40000);
    world.screenshot("whole-program-bulk-done");

    const QString log = world.supervisorLog(logFrom);
    const int modifies = linesMatching(log, "request 211 \\(modify job\\)[^\n]* answered");
    const int queries = linesMatching(log, "request 100 \\(job info\\)[^\n]* answered");
    const QRegularExpressionMatch m = ran.match(world.output());
    figure(QStringLiteral("bulk raise-priority jobs=%1 selected=%2 run_ms=%3 modify_requests=%4 "
                          "jobinfo_requests=%5 %6")
               .arg(farm.jobs)
               .arg(m.hasMatch() ? m.captured(2) : QStringLiteral("?"))
               .arg(m.hasMatch() ? m.captured(1) : QStringLiteral("?"))
               .arg(modifies)
               .arg(queries)
               .arg(vntest::pingText(pings)));
    ASSERT_TRUE(m.hasMatch()) << "the plug-in did not end in the background:\n"
                              << world.output().right(3000).toStdString();
    EXPECT_EQ(m.captured(2).toInt(), farm.jobs) << "every job selected";
    ASSERT_TRUE(pings.ran) << pings.text.toStdString();
    EXPECT_EQ(pings.unanswered, 0) << vntest::pingText(pings).toStdString();
    EXPECT_LE(pings.longestMs, 300) << vntest::pingText(pings).toStdString();
    // One request per new priority (the farm's jobs have at most 90), not
    // one per job.
    EXPECT_GE(modifies, 1);
    EXPECT_LE(modifies, 90);
}

}  // namespace
