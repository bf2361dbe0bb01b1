// A full home disk under the user's cache folder (XDG_CACHE_HOME): choosing
// a job makes the previewer, whose OpenGL has the window composed by OpenGL,
// and the graphics driver's shader cache wrote there through a
// memory-mapped file, which ended the program with SIGBUS. The program goes
// on. The full disk is a tiny filled tmpfs mounted in a mount namespace of
// the test's own, so it needs root.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

// The first job row of the first start's job list, and the Preview tab.
const QPoint kFirstJobRow(190, 240);
const QPoint kPreviewTab(1329, 137);

// A filled tmpfs at `path`, unmounted at the end.
struct FullDisk {
    QString path;
    bool mounted = false;
    QString why;
    explicit FullDisk(const QString& at) : path(at) {
        if (::geteuid() != 0) {
            why = QStringLiteral(
                "a full disk needs root (a tmpfs mounted in the test's own mount "
                "namespace)");
            return;
        }
        // Mounts made from here on stay in this process and its children.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = QStringLiteral("no mount namespace of the test's own");
            return;
        }
        QDir().mkpath(path);
        const QByteArray where = QFile::encodeName(path);
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k,mode=0700") != 0) {
            why = QStringLiteral("the tmpfs could not be mounted");
            return;
        }
        mounted = true;
        QFile filler(path + QStringLiteral("/filler"));
        if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            for (int i = 0; i < 64 && filler.write(block) == block.size(); ++i) {
                filler.flush();
            }
        }
    }
    ~FullDisk() {
        if (mounted) {
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
        }
    }
};

TEST(WholeProgram, AFullCacheDiskDoesNotEndTheProgramWhenAJobIsChosen) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    FullDisk disk(world.home + QStringLiteral("/cache"));
    if (!disk.mounted) {
        GTEST_SKIP() << disk.why.toStdString();
    }
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    ASSERT_TRUE(world.click(kFirstJobRow.x(), kFirstJobRow.y()));
    QThread::msleep(1500);
    ASSERT_TRUE(world.click(kPreviewTab.x(), kPreviewTab.y()));
    // The program's answers to pings while the panes and the previewer draw.
    const vntest::PingRun run = world.ping(8);
    EXPECT_FALSE(world.screenshot("whole-program-full-cache-disk").isEmpty());
    const bool running = world.program.running();
    figure(QStringLiteral("full-cache-disk running=%1 exit_status=%2 %3")
               .arg(running ? "yes" : "no")
               .arg(running ? QStringLiteral("-")
                            : QString::number(world.program.process.exitStatus()))
               .arg(vntest::pingText(run)));
    ASSERT_TRUE(running) << world.output().right(3000).toStdString();
    vntest::expectAnswering(run, "with the cache disk full");
}

}  // namespace
