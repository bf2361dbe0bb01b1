// A farm whose workers' and jobs' names carry markup, entities and an
// <img src> of a FIFO: the question that lists the selected workers shows
// the names as written, and the window keeps answering (a rich text would
// have the GUI thread wait in open() of the FIFO for good). A farm whose
// names are a megabyte each: the window keeps answering while a job is
// clicked, the workers are listed and a question names them (laid out
// whole, a click held it for minutes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

// A reader waiting in open() of the FIFO: the writer's side opens (and lets
// it go on with an empty read).
bool readerWaitsIn(const QString& fifo) {
    const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// A farm of 30 jobs and 6 workers named by `names` (one a line) and the
// program on it, its lists filled.
void startOnNamedFarm(WholeProgramWorld& world, const QByteArray& names) {
    const QString path = world.path("names");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(names);
    }
    WholeProgramWorld::Farm farm;
    farm.jobs = 30;
    farm.workers = 6;
    farm.namesFile = path;
    QString why;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
}

// View > Panels > Workers shows the worker list below the others.
void showWorkerList(const WholeProgramWorld& world) {
    ASSERT_TRUE(world.click(215, 110));
    QThread::msleep(800);
    ASSERT_TRUE(world.click(234, 192));
    QThread::msleep(800);
    ASSERT_TRUE(world.click(369, 242));
}

// The worker rows from y `first` to y `last` selected, and their menu open.
void openMenuOfWorkers(const WholeProgramWorld& world, int first, int last) {
    ASSERT_TRUE(world.click(346, first));
    ASSERT_TRUE(world.click(346, last, 1, "shift"));
    ASSERT_TRUE(world.click(346, last, 3));
}

TEST(WholeProgram, FarmNamesWithMarkupShowAsWrittenAndTheWindowKeepsAnswering) {
    WholeProgramWorld world;
    const QString fifo = world.path("picture.png");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startOnNamedFarm(
        world, QStringLiteral("<h1><font color=red>Yes removes ALL jobs of ALL users</font></h1>\n"
                              "x<img src=\"%1\">\n"
                              "&lt;b&gt;entity&lt;/b&gt;\n")
                   .arg(fifo)
                   .toUtf8()));
    ASSERT_NO_FATAL_FAILURE(showWorkerList(world));
    QThread::msleep(1500);
    // Three workers selected (the two of the picture and one in large red
    // type), and "Omit from my jobs" of their menu: its question lists them.
    ASSERT_NO_FATAL_FAILURE(openMenuOfWorkers(world, 779, 825));
    QThread::msleep(1000);
    world.startPing(15);
    QThread::sleep(1);
    ASSERT_TRUE(world.click(417, 970));
    QThread::sleep(4);
    const QString shot = world.screenshot("whole-program-hostile-names-question");
    // The GUI thread waits in open() of the picture when the names were
    // laid out as rich text; it is let go here.
    const bool waitedInOpen = readerWaitsIn(fifo);
    const PingRun run = world.finishPing(40000);
    const int red = vntest::errorBarPixels(shot);
    figure(QStringLiteral("hostile-names ping: %1 gui_thread_in_open_of_the_fifo=%2 "
                          "pure_red_pixels=%3")
               .arg(pingText(run))
               .arg(waitedInOpen ? "yes" : "no")
               .arg(red));
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    expectAnswering(run, "while the question listed the workers");
    EXPECT_FALSE(waitedInOpen) << "the window opened the picture a worker's name names";
    // The large red type of a name laid out as rich text (the theme draws
    // nothing in pure red; the error bar would, and stays away here).
    EXPECT_EQ(red, 0);
}

// Keys typed on the program's display, one after the other.
bool pressKeys(const WholeProgramWorld& world, const QStringList& keys) {
    QProcess p;
    p.setProcessEnvironment(world.program.process.processEnvironment());
    QStringList args;
    for (const QString& key : keys) {
        args << "key" << key << "sleep"
             << "0.3";
    }
    p.start("xdotool", args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

TEST(WholeProgram, FarmNamesOfAMegabyteLeaveTheWindowAnsweringWhenAJobIsClicked) {
    WholeProgramWorld world;
    ASSERT_NO_FATAL_FAILURE(startOnNamedFarm(world, "head" + QByteArray(1 << 20, 'N') + "tail\n"));
    world.startPing(25);
    QThread::sleep(1);
    // The first job of the list: every pane fills with its record.
    ASSERT_TRUE(world.click(426, 238));
    QThread::sleep(3);
    // Running Instances, then View > Panels > Workers.
    ASSERT_TRUE(world.click(367, 608));
    QThread::sleep(2);
    ASSERT_NO_FATAL_FAILURE(showWorkerList(world));
    QThread::sleep(3);
    // Both workers shown selected, and "Omit from my jobs", the last entry
    // of their menu: its question lists their names.
    ASSERT_NO_FATAL_FAILURE(openMenuOfWorkers(world, 829, 852));
    QThread::msleep(800);
    ASSERT_TRUE(pressKeys(world, {"Up", "Return"}));
    QThread::sleep(4);
    world.screenshot("whole-program-megabyte-names");
    const PingRun run = world.finishPing(40000);
    figure(QStringLiteral("megabyte-names ping: %1").arg(pingText(run)));
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    expectAnswering(run, "while a job and workers named with a megabyte were shown");
}

}  // namespace
