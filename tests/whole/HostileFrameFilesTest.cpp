// A job's frame folder holds hostile files named like its frames beside
// good ones (a cut PNG or OpenEXR, 800 MB of zeros that take no disk, a
// FIFO, a folder): the user selects the job and shows Thumbnails, and every
// thumbnail ends within seconds, the warning picture for each bad file and
// the picture for each good one, while the window answers every ping. The
// cells are told apart on the screen by the colours of what they show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

// farmsim's farm of 30 jobs (seed 1): jobs 1024 (PNG frames) and 1004
// (OpenEXR frames) are complete with their frames written, 24 each, the
// third missing; the list shows 1024 in its sixth row, and 1004 in its
// fifth once sorted up by ID.
struct FrameJob {
    int id;
    const char* extension;
    double keptOfCut;  // what is left of the cut frame
    QPoint row;        // where its row is clicked
};
const FrameJob kPngJob{1024, "png", 0.05, {190, 352}};
const FrameJob kExrJob{1004, "exr", 0.3, {190, 329}};
const QPoint kThumbnailsTab(1425, 137);
const QPoint kIdHeader(161, 213);

// Where the first six frames show: the icons of the Frames pane's rows (one
// a frame, in order), and the Thumbnails dock (a grid whose rows are as
// high as their tallest picture, the first frame at its top left).
QRect frameIcon(int frame) {
    return QRect(141, 673 + (frame - 1) * 32, 30, 31);
}
const QRect kThumbnails(807, 182, 640, 280);
const QRect kFirstThumbnail(807, 182, 200, 112);

// What each of the first six frames is: frame 1 and 6 stay as the farm
// wrote them; 2 is cut, 3 (the one the renderer lost) 800 MB of zeros,
// 4 a FIFO and 5 a folder.
const char* const kExpected[6] = {"picture", "warning", "warning", "warning", "warning", "picture"};

QString framePath(const WholeProgramWorld& world, const FrameJob& job, int frame) {
    const QDir folder(world.path(QStringLiteral("frames/%1").arg(job.id)));
    const QStringList names = folder.entryList(
        {QStringLiteral("*.%1.%2").arg(frame, 4, 10, QChar('0')).arg(job.extension)});
    if (!names.isEmpty()) {
        return folder.filePath(names.first());
    }
    // The lost frame: named as the others are.
    const QStringList first = folder.entryList({QStringLiteral("*.0001.%1").arg(job.extension)});
    return first.isEmpty() ? QString()
                           : folder.filePath(QString(first.first())
                                                 .replace(QStringLiteral(".0001."),
                                                          QStringLiteral(".%1.").arg(frame, 4, 10,
                                                                                     QChar('0'))));
}

bool makeHostile(const WholeProgramWorld& world, const FrameJob& job, QStringList* fifos) {
    const QString cut = framePath(world, job, 2);
    const QString zeros = framePath(world, job, 3);
    const QString fifo = framePath(world, job, 4);
    const QString folder = framePath(world, job, 5);
    if (cut.isEmpty() || zeros.isEmpty() || fifo.isEmpty() || folder.isEmpty()) {
        return false;
    }
    QFile cutFile(cut);
    QFile zerosFile(zeros);
    const bool cutOk = cutFile.resize(static_cast<qint64>(cutFile.size() * job.keptOfCut));
    // A hole: 800 MB that cost no disk.
    const bool zerosOk =
        zerosFile.open(QIODevice::WriteOnly) && zerosFile.resize(qint64(800) << 20);
    const bool fifoOk =
        QFile::remove(fifo) && ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0;
    *fifos << fifo;
    const bool folderOk = QFile::remove(folder) && QDir().mkpath(folder);
    return cutOk && zerosOk && fifoOk && folderOk;
}

bool near(QRgb pixel, QRgb colour, int tolerance) {
    return qAbs(qRed(pixel) - qRed(colour)) <= tolerance &&
           qAbs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           qAbs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// What a part of the screen shows: the placeholder while a frame is read
// ("Caching..." in blue on dark grey), the warning picture (its yellow), a
// picture (the farm's frames: most of them a light sky over a dark
// ground), or nothing of these ("blank"), by the share of its pixels in
// those colours.
QString shows(const QImage& screen, const QRect& rect) {
    if (screen.isNull()) {
        return QStringLiteral("none");
    }
    int caching = 0;
    int warning = 0;
    int light = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            caching += near(p, qRgb(0x5a, 0xa0, 0xdc), 24) ? 1 : 0;
            warning += near(p, qRgb(0xf0, 0xbe, 0x28), 12) ? 1 : 0;
            light += qRed(p) + qGreen(p) + qBlue(p) > 300 ? 1 : 0;
        }
    }
    const int all = rect.width() * rect.height();
    if (caching * 50 > all) {
        return QStringLiteral("caching");
    }
    if (warning * 20 > all) {
        return QStringLiteral("warning");
    }
    return light * 3 > all ? QStringLiteral("picture") : QStringLiteral("blank");
}

// What the screen shows of the job's frames: the six icons of the Frames
// pane, then whether the Thumbnails dock still shows a frame being read
// anywhere and what its first thumbnail is.
struct Look {
    QStringList icons;
    bool thumbnailCaching = true;
    bool thumbnailWarning = false;
    QString firstThumbnail;

    bool ended() const {
        for (int i = 0; i < 6; ++i) {
            if (icons.value(i) != QLatin1String(kExpected[i])) {
                return false;
            }
        }
        return !thumbnailCaching && thumbnailWarning && firstThumbnail == "picture";
    }
    QString text() const {
        return QStringLiteral(
                   "icons=%1 thumbnails_caching=%2 thumbnails_warning=%3 "
                   "first_thumbnail=%4")
            .arg(icons.join(','), thumbnailCaching ? "yes" : "no", thumbnailWarning ? "yes" : "no",
                 firstThumbnail);
    }
};

Look lookAt(const QString& png) {
    const QImage screen = QImage(png).convertToFormat(QImage::Format_RGB32);
    Look look;
    for (int frame = 1; frame <= 6; ++frame) {
        look.icons << shows(screen, frameIcon(frame));
    }
    // A caching placeholder takes a thumbnail's whole cell: a few hundred
    // of its pixels are its blue, far more than the share a small part of
    // the dock needs.
    int caching = 0;
    int warning = 0;
    for (int y = kThumbnails.top(); !screen.isNull() && y <= kThumbnails.bottom(); ++y) {
        for (int x = kThumbnails.left(); x <= kThumbnails.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            caching += near(p, qRgb(0x5a, 0xa0, 0xdc), 24) ? 1 : 0;
            warning += near(p, qRgb(0xf0, 0xbe, 0x28), 12) ? 1 : 0;
        }
    }
    look.thumbnailCaching = screen.isNull() || caching > 200;
    look.thumbnailWarning = warning > 2000;
    look.firstThumbnail = shows(screen, kFirstThumbnail);
    return look;
}

// Looks at the screen until the frames show what they should or
// `timeoutMs` is over: the milliseconds until then (-1), the last look in
// `last`, its screenshot as `name`.
qint64 untilFramesEnd(const WholeProgramWorld& world, const QString& name, int timeoutMs,
                      Look* last) {
    QElapsedTimer clock;
    clock.start();
    const bool ended = vntest::waitFor(
        [&] {
            *last = lookAt(world.screenshot(name));
            return last->ended();
        },
        timeoutMs);
    return ended ? clock.elapsed() : -1;
}

TEST(WholeProgram, HostileFrameFilesEndAsTheWarningPictureAndHoldUpNoThumbnail) {
    WholeProgramWorld world;
    WholeProgramWorld::Farm farm;
    farm.jobs = 30;
    farm.workers = 6;
    farm.rate = 0;  // the frames stay as they are made here
    farm.farmArgs << "--output-folder" << world.path("frames");
    QString why;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    QStringList fifos;
    // The FIFOs are let go at the end (a reader that waits in open() gets
    // an end of file), so that the program can end.
    struct Release {
        const QStringList& fifos;
        ~Release() {
            for (const QString& fifo : fifos) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        }
    } release{fifos};
    for (const FrameJob& job : {kPngJob, kExrJob}) {
        ASSERT_TRUE(vntest::waitFor([&] { return !framePath(world, job, 6).isEmpty(); }, 20000))
            << "farmsim wrote no frames for job " << job.id;
        ASSERT_TRUE(makeHostile(world, job, &fifos)) << "job " << job.id;
    }
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();

    world.startPing(60);
    QThread::sleep(1);
    // The PNG job is selected and Thumbnails shown.
    ASSERT_TRUE(world.click(kPngJob.row.x(), kPngJob.row.y()));
    QThread::msleep(500);
    ASSERT_TRUE(world.click(kThumbnailsTab.x(), kThumbnailsTab.y()));
    Look png;
    const qint64 pngMs =
        untilFramesEnd(world, QStringLiteral("whole-program-hostile-frames-png"), 15000, &png);
    // Then the OpenEXR job, its row found sorted up by ID.
    ASSERT_TRUE(world.click(kIdHeader.x(), kIdHeader.y()));
    QThread::msleep(1500);
    ASSERT_TRUE(world.click(kExrJob.row.x(), kExrJob.row.y()));
    Look exr;
    const qint64 exrMs =
        untilFramesEnd(world, QStringLiteral("whole-program-hostile-frames-exr"), 15000, &exr);
    world.pinger.signal(SIGINT);  // it tells what it saw so far and ends
    const PingRun run = world.finishPing(20000);
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    figure(QStringLiteral("hostile-frames png_ended_ms=%1 exr_ended_ms=%2 ping: %3")
               .arg(pngMs)
               .arg(exrMs)
               .arg(pingText(run)));
    figure(QStringLiteral("hostile-frames png %1").arg(png.text()));
    figure(QStringLiteral("hostile-frames exr %1").arg(exr.text()));
    EXPECT_GE(pngMs, 0) << "PNG job: " << png.text().toStdString();
    EXPECT_GE(exrMs, 0) << "OpenEXR job: " << exr.text().toStdString();
    expectAnswering(run, "while the thumbnails of hostile frames were read");
}

}  // namespace
