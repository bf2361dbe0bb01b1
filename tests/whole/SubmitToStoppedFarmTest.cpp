// A job submitted from a form while the supervisor holds still, as a user
// meets it: the form opened from the command line, the farm stopped, Submit
// clicked. The form must go on answering every ping until the farm answers,
// and the job the farm then makes ends the form's program with status 0.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

// What xdotool on the program's own display printed; empty when it failed.
QString xdotoolSays(const WholeProgramWorld& world, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(world.program.process.processEnvironment());
    p.start("xdotool", args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(WholeProgram, ASubmissionToAStoppedSupervisorLeavesTheFormAnswering) {
    WholeProgramWorld world(1600, 1000);
    QString why;
    ASSERT_TRUE(world.start({}, &why)) << why.toStdString();
    const QString form = QStringLiteral("Command-line (single)");
    ASSERT_TRUE(world.startProgram(
        &why, QString(),
        {"--submitDict",
         "{'name': 'held', 'prototype': 'cmdline', 'package': {'cmdline': 'true'}}"},
        form))
        << why.toStdString();
    // Submit stands at the form's bottom right, left of Cancel.
    const QString geometry =
        xdotoolSays(world, {"search", "--onlyvisible", "--name", QRegularExpression::escape(form),
                            "getwindowgeometry", "--shell"});
    const auto value = [&](const char* name) {
        return QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(name)))
            .match(geometry)
            .captured(1)
            .toInt();
    };
    ASSERT_GT(value("WIDTH"), 200) << geometry.toStdString();
    const int x = value("X") + value("WIDTH") - 114;
    const int y = value("Y") + value("HEIGHT") - 26;

    world.farmSim.signal(SIGUSR1);  // the supervisor stops answering
    world.startPing(8, form);
    QThread::msleep(1000);
    ASSERT_TRUE(world.click(x, y));
    const vntest::PingRun held = world.finishPing(60000);
    world.screenshot("whole-program-submit-held");
    world.farmSim.signal(SIGUSR2);  // and answers again

    // The farm's answer: the box that names the job, then the form closes.
    bool told = false;
    for (int i = 0; i < 60 && !told; ++i) {
        told = !xdotoolSays(world, {"search", "--onlyvisible", "--name", "Job\\(s\\) submitted"})
                    .isEmpty();
        if (!told) {
            QThread::msleep(500);
        }
    }
    EXPECT_TRUE(told) << world.output().toStdString();
    world.screenshot("whole-program-submit-answered");
    xdotoolSays(world, {"key", "Return"});
    const bool ended = world.program.process.waitForFinished(30000);
    figure(QStringLiteral("submit to a stopped supervisor: %1").arg(vntest::pingText(held)));
    ASSERT_TRUE(held.ran) << held.text.toStdString();
    EXPECT_EQ(held.unanswered, 0) << vntest::pingText(held).toStdString();
    EXPECT_LE(held.longestMs, 1000) << vntest::pingText(held).toStdString();
    ASSERT_TRUE(ended) << world.output().toStdString();
    EXPECT_EQ(world.program.process.exitCode(), 0) << world.output().toStdString();
}

}  // namespace
