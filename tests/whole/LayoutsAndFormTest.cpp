// The installed program as a user meets it on a 1920x1080 screen: the
// Artist, Wrangler and Admin layouts, each chosen from the View menu and
// photographed whole; and the single-command form of the command line,
// opened on its own and closed unsubmitted, which ends the program with
// status 1 and no Python error.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::WholeProgramWorld;

// xdotool on the program's own display.
bool xdotool(const WholeProgramWorld& world, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(world.program.process.processEnvironment());
    p.start("xdotool", args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

TEST(WholeProgram, TheArtistWranglerAndAdminLayoutsAtFullHd) {
    WholeProgramWorld world(1920, 1080);
    QString why;
    ASSERT_TRUE(world.start({}, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    // The window as a user makes it fill the screen (the X server has no
    // window manager to maximise it).
    ASSERT_TRUE(xdotool(world, {"search", "--onlyvisible", "--name", "Vorn!", "windowmove", "%@",
                                "0", "0", "windowsize", "%@", "1920", "1080"}));
    vntest::expectAnswering(world.ping(2), "filling the screen");
    // The first start shows the Artist layout.
    EXPECT_FALSE(world.screenshot("whole-program-layout-artist").isEmpty());
    // The others from View > Layout, by keys once the menu is open: Theme,
    // Layout, then the built-in layouts in name order (Admin, Artist,
    // Detailed, Wrangler).
    const struct {
        const char* name;
        int downs;
    } layouts[] = {{"wrangler", 3}, {"admin", 0}};
    for (const auto& layout : layouts) {
        QStringList keys = {"mousemove", "94",   "12",    "click", "1",   "sleep", "0.7",
                            "key",       "Down", "sleep", "0.2",   "key", "Down",  "sleep",
                            "0.2",       "key",  "Right", "sleep", "0.5"};
        for (int i = 0; i < layout.downs; ++i) {
            keys << "key"
                 << "Down"
                 << "sleep"
                 << "0.2";
        }
        keys << "key"
             << "Return";
        ASSERT_TRUE(xdotool(world, keys)) << layout.name;
        // The window has laid its docks out once it answers again.
        vntest::expectAnswering(world.ping(2), layout.name);
        EXPECT_FALSE(
            world.screenshot(QStringLiteral("whole-program-layout-%1").arg(layout.name)).isEmpty());
    }
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
}

TEST(WholeProgram, TheSingleCommandFormOfTheCommandLineClosedUnsubmittedEndsWithStatusOne) {
    WholeProgramWorld world(1920, 1080);
    QString why;
    ASSERT_TRUE(world.start({}, &why)) << why.toStdString();
    const QString form = QStringLiteral("Command-line (single)");
    ASSERT_TRUE(world.startProgram(&why, QString(), {"--submitJobtype", form}, form))
        << why.toStdString();
    EXPECT_FALSE(world.screenshot("whole-program-command-line-form").isEmpty());
    ASSERT_TRUE(world.closeProgram(30000, form)) << world.output().toStdString();
    EXPECT_EQ(world.program.process.exitStatus(), QProcess::NormalExit)
        << world.output().toStdString();
    EXPECT_EQ(world.program.process.exitCode(), 1) << world.output().toStdString();
    const QString said = world.output();
    EXPECT_FALSE(said.contains(QStringLiteral("Traceback"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("KeyError"))) << said.toStdString();
}

}  // namespace
