// The farm dies and another starts on its ports at once, without the job
// the user is looking at (farmsim killed and started again with fewer
// jobs): the job list reloads from the new farm, not from answers cached
// from the old one, and Job Properties and Instances no longer show the
// old job; the note above Job Properties says it is no longer on the farm.
// What the panes show is read off the screen: lines of text in Job
// Properties, the coloured rows of Instances and of the job list.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

// farmsim's farm of 30 jobs (1000 to 1029, the highest first): job 1025 is
// the list's fifth row; the farm started again has 1000 to 1009.
const QPoint kJob1025(190, 329);
const QPoint kInstancesTab(248, 604);
// Job Properties: the note's line at its top (the job's properties begin
// there too), and below it the rest of the pane.
const QRect kNoteLine(vntest::kFirstStartPanesLeft + 3, 180,
                      1475 - vntest::kFirstStartPanesLeft - 3, 23);
const QRect kProperties(vntest::kFirstStartPanesLeft + 3, 206,
                        1475 - vntest::kFirstStartPanesLeft - 3, 264);
// The rows of Instances below its header, the job list's first ten rows
// (both farms have them) and its rows 12 to 16 (the first farm has them,
// the second not).
const QRect kInstanceRows(125, 690, 665, 180);
const QRect kFirstJobRows(175, 230, 605, 225);
const QRect kLastJobRows(175, 470, 605, 105);

// Lines of the rectangle holding text (pixels far lighter than the dark
// theme's panes).
int textLines(const QImage& screen, const QRect& rect) {
    int lines = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 450) {
                ++lines;
                break;
            }
        }
    }
    return lines;
}

// Pixels of the rectangle in a row's colour (a status colour: saturated,
// where the theme's panes and texts are greys).
int rowPixels(const QImage& screen, const QRect& rect) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            const int high = qMax(qRed(p), qMax(qGreen(p), qBlue(p)));
            const int low = qMin(qRed(p), qMin(qGreen(p), qBlue(p)));
            n += high - low > 80 ? 1 : 0;
        }
    }
    return n;
}

struct Look {
    int noteLines = 0;
    int propertyLines = 0;
    int instancePixels = 0;
    int firstJobPixels = 0;
    int lastJobPixels = 0;

    bool showsJob() const { return propertyLines > 0 && instancePixels > 0; }
    // Ten rows, as the second farm has ten jobs.
    bool listReloaded() const { return firstJobPixels > 0 && lastJobPixels == 0; }
    // No pane shows the job, and a line of text above the empty
    // properties: the note.
    bool cleared() const { return propertyLines == 0 && instancePixels == 0 && noteLines > 0; }
    QString text() const {
        return QStringLiteral(
                   "note_lines=%1 property_lines=%2 instance_pixels=%3 "
                   "pixels_of_job_rows_1_to_10=%4 pixels_of_job_rows_12_to_16=%5")
            .arg(noteLines)
            .arg(propertyLines)
            .arg(instancePixels)
            .arg(firstJobPixels)
            .arg(lastJobPixels);
    }
};

Look lookAt(const QString& png) {
    const QImage screen = QImage(png).convertToFormat(QImage::Format_RGB32);
    Look look;
    if (screen.isNull()) {
        look.propertyLines = look.instancePixels = look.firstJobPixels = look.lastJobPixels = -1;
        return look;
    }
    look.noteLines = textLines(screen, kNoteLine);
    look.propertyLines = textLines(screen, kProperties);
    look.instancePixels = rowPixels(screen, kInstanceRows);
    look.firstJobPixels = rowPixels(screen, kFirstJobRows);
    look.lastJobPixels = rowPixels(screen, kLastJobRows);
    return look;
}

TEST(WholeProgram, AFarmStartedAgainWithoutTheShownJobClearsItsPanesAndSaysSo) {
    WholeProgramWorld world;
    WholeProgramWorld::Farm farm;
    farm.jobs = 30;
    farm.workers = 6;
    farm.restartable = true;
    QString why;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();

    // Job 1025 chosen, its instances shown.
    ASSERT_TRUE(world.click(kJob1025.x(), kJob1025.y()));
    QThread::msleep(500);
    ASSERT_TRUE(world.click(kInstancesTab.x(), kInstancesTab.y()));
    Look look;
    ASSERT_TRUE(vntest::waitFor(
        [&] {
            look = lookAt(world.screenshot("whole-program-replaced-farm-job-shown"));
            return look.showsJob() && !look.listReloaded();
        },
        15000))
        << "job 1025 was not shown: " << look.text().toStdString();

    // The farm dies and another starts on its ports at once, before the
    // window can notice that the supervisor went: the change feed meets the
    // new farm's proxy, and every list answer cached from the old farm must
    // be asked again.
    world.startPing(60);
    world.farmSim.process.kill();
    world.farmSim.process.waitForFinished(5000);
    ASSERT_TRUE(world.restartFarm({"--jobs", "10"}, &why)) << why.toStdString();
    QElapsedTimer clock;
    clock.start();
    qint64 reloadedMs = -1;
    const bool cleared = vntest::waitFor(
        [&] {
            look = lookAt(world.screenshot("whole-program-replaced-farm"));
            if (reloadedMs < 0 && look.listReloaded()) {
                reloadedMs = clock.elapsed();
            }
            return look.listReloaded() && look.cleared();
        },
        30000);
    const qint64 clearedMs = cleared ? clock.elapsed() : -1;
    // And they stay so.
    QThread::sleep(3);
    const Look settled = lookAt(world.screenshot("whole-program-replaced-farm-settled"));
    world.pinger.signal(SIGINT);  // it tells what it saw so far and ends
    const PingRun run = world.finishPing(20000);
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    figure(QStringLiteral("replaced-farm list_reloaded_ms=%1 panes_cleared_ms=%2 ping: %3")
               .arg(reloadedMs)
               .arg(clearedMs)
               .arg(pingText(run)));
    figure(QStringLiteral("replaced-farm at_end %1").arg(look.text()));
    figure(QStringLiteral("replaced-farm 3_s_later %1").arg(settled.text()));
    EXPECT_GE(reloadedMs, 0) << "the job list still shows the old farm's jobs";
    EXPECT_TRUE(cleared) << "30 s after the new farm answered the panes still show job 1025 "
                            "or do not say why they are empty: "
                         << look.text().toStdString() << "\n"
                         << world.output().right(6000).toStdString();
    EXPECT_TRUE(!cleared || (settled.listReloaded() && settled.cleared()))
        << "3 s later: " << settled.text().toStdString();
    expectAnswering(run, "while the farm was replaced");
}

}  // namespace
