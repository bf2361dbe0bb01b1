// The frames of a job are valid files that readers get wrong: a frame with
// alpha, one with pixels that are no number or infinite, one of two colour
// channels (beside them a plain one and one of a single pixel). The user
// selects the job and shows Thumbnails, then steps through the first three
// frames in the Preview; each frame shows its colours as a compositor shows
// them, measured on the screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "TestImages.h"
#include "WholeProgramChecks.h"

namespace {

using vntest::WholeProgramWorld;

// farmsim's farm of 30 jobs (seed 1): job 1004 is complete with OpenEXR
// frames, its row the fifth once the list is sorted up by ID.
constexpr int kJob = 1004;
const QPoint kJobRow(190, 329);
const QPoint kIdHeader(161, 213);
const QPoint kThumbnailsTab(1425, 137);
const QPoint kPreviewTab(1329, 137);

QString framePath(const WholeProgramWorld& world, int frame) {
    const QDir folder(world.path(QStringLiteral("frames/%1").arg(kJob)));
    const QStringList first = folder.entryList({QStringLiteral("*.0001.exr")});
    return first.isEmpty() ? QString()
                           : folder.filePath(QString(first.first())
                                                 .replace(QStringLiteral(".0001."),
                                                          QStringLiteral(".%1.").arg(frame, 4, 10,
                                                                                     QChar('0'))));
}

constexpr int kW = 320;
constexpr int kH = 180;

bool writeFrames(const WholeProgramWorld& world) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto flat = [](std::vector<float> v) {
        return [v](int, int, int c) { return v[size_t(c)]; };
    };
    bool ok = vntest::writeOiioChannels(framePath(world, 1), kW, kH, {"R", "G", "B"},
                                        flat({0.18f, 0.18f, 0.18f}));
    ok = ok && vntest::writeOiioChannels(framePath(world, 2), kW, kH, {"R", "G", "B", "A"},
                                         flat({0.09f, 0.09f, 0.09f, 0.5f}));
    // A flat grey with a no-number pixel in a row and an infinite one.
    ok = ok && vntest::writeOiioChannels(
                   framePath(world, 3), kW, kH, {"R", "G", "B"}, [&](int x, int y, int) {
                       return y == 40 && x == 100 ? nan : y == 120 && x == 200 ? inf : 0.18f;
                   });
    ok = ok &&
         vntest::writeOiioChannels(framePath(world, 4), kW, kH, {"R", "G"}, flat({0.5f, 0.1f}));
    ok = ok && vntest::writeOiioChannels(framePath(world, 5), kW, kH, {"R", "G", "B"},
                                         flat({0.05f, 0.05f, 0.5f}));
    ok = ok && vntest::writeOiioChannels(framePath(world, 6), 1, 1, {"R", "G", "B"},
                                         flat({0.5f, 0.05f, 0.05f}));
    return ok;
}

// Where the frames show on the screen: the Thumbnails dock's cells (two a
// row, 200 x 112 each; the second row's cells cut off below 437), and the
// Preview's picture of a 320 x 180 frame.
const QRect kCell[4] = {QRect(858, 182, 200, 112), QRect(1068, 182, 200, 112),
                        QRect(858, 341, 200, 97), QRect(1068, 341, 200, 97)};
const QRect kPreviewPicture(992, 216, 349, 196);
const QPoint kNextFrame(1235, 448);

QColor centre(const QImage& screen, const QRect& rect) {
    return screen.isNull() ? QColor() : QColor(screen.pixel(rect.center()));
}

bool near(const QColor& shown, const QColor& expected, int tolerance) {
    return shown.isValid() && qAbs(shown.red() - expected.red()) <= tolerance &&
           qAbs(shown.green() - expected.green()) <= tolerance &&
           qAbs(shown.blue() - expected.blue()) <= tolerance;
}

// The pixels of `rect` not within `tolerance` of `expected`, outside the
// squares of `spared` pixels around `spots` (where the odd pixels are).
int strays(const QImage& screen, const QRect& rect, const QColor& expected,
           const QList<QPoint>& spots, int spared) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            bool spot = false;
            for (const QPoint& at : spots) {
                spot = spot || (qAbs(x - at.x()) <= spared && qAbs(y - at.y()) <= spared);
            }
            count += !spot && !near(QColor(screen.pixel(x, y)), expected, 2) ? 1 : 0;
        }
    }
    return count;
}

// The darkest and the lightest grey within `spared` pixels of `at`.
std::pair<int, int> greysAround(const QImage& screen, const QPoint& at, int spared) {
    int darkest = 255;
    int lightest = 0;
    for (int y = at.y() - spared; y <= at.y() + spared; ++y) {
        for (int x = at.x() - spared; x <= at.x() + spared; ++x) {
            const int grey = screen.valid(x, y) ? qGray(screen.pixel(x, y)) : 128;
            darkest = std::min(darkest, grey);
            lightest = std::max(lightest, grey);
        }
    }
    return {darkest, lightest};
}

QString colourText(const QColor& colour) {
    return colour.isValid() ? colour.name() : QStringLiteral("none");
}

TEST(WholeProgram, FramesShowTheirPixelsInThumbnailsAndPreview) {
    WholeProgramWorld world;
    WholeProgramWorld::Farm farm;
    farm.jobs = 30;
    farm.workers = 6;
    farm.rate = 0;
    farm.farmArgs << "--output-folder" << world.path("frames");
    QString why;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(vntest::waitFor([&] { return QFile::exists(framePath(world, 6)); }, 20000))
        << "farmsim wrote no frames for job " << kJob;
    ASSERT_TRUE(writeFrames(world));
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    QThread::sleep(1);
    ASSERT_TRUE(world.click(kIdHeader.x(), kIdHeader.y()));
    QThread::msleep(1500);
    ASSERT_TRUE(world.click(kJobRow.x(), kJobRow.y()));
    QThread::msleep(500);
    ASSERT_TRUE(world.click(kThumbnailsTab.x(), kThumbnailsTab.y()));
    // 0.18 is 118 in sRGB; half of 0.09 over the background (20, 20, 20)
    // in linear light 86; red 0.5 and green 0.1 are 188 and 89.
    const QColor grey(118, 118, 118);
    const QColor halfCovered(86, 86, 86);
    const QColor redGreen(188, 89, 0);
    QImage screen;
    const auto thumbnailsShow = [&] {
        screen = QImage(world.screenshot(QStringLiteral("whole-program-frame-pixels-thumbnails")));
        return near(centre(screen, kCell[0]), grey, 2) &&
               near(centre(screen, kCell[1]), halfCovered, 30) &&
               near(centre(screen, kCell[3]), redGreen, 200) &&
               centre(screen, kCell[3]) != QColor(20, 20, 20);
    };
    vntest::waitFor(thumbnailsShow, 20000);
    // The no-number pixel at (100, 40) and the infinite one at (200, 120)
    // of the 320 x 180 frame, in its 200-pixel thumbnail.
    const QRect nanCell = kCell[2];
    const QList<QPoint> thumbnailSpots = {nanCell.topLeft() + QPoint(62, 25),
                                          nanCell.topLeft() + QPoint(125, 75)};
    const int thumbnailStrays = strays(screen, nanCell, grey, thumbnailSpots, 3);
    const QColor nanShown(screen.pixel(thumbnailSpots[0]));
    vntest::figure(QStringLiteral("frame-pixels thumbnails opaque=%1 half_covered=%2 red_green=%3 "
                                  "nan=%4 strays_around_nan_and_inf=%5")
                       .arg(colourText(centre(screen, kCell[0])),
                            colourText(centre(screen, kCell[1])),
                            colourText(centre(screen, kCell[3])), colourText(nanShown))
                       .arg(thumbnailStrays));
    EXPECT_TRUE(near(centre(screen, kCell[0]), grey, 2));
    EXPECT_TRUE(near(centre(screen, kCell[1]), halfCovered, 2));
    EXPECT_TRUE(near(centre(screen, kCell[3]), redGreen, 2));
    EXPECT_EQ(thumbnailStrays, 0);

    // The Preview shows the first frame; the next-frame button steps on.
    ASSERT_TRUE(world.click(kPreviewTab.x(), kPreviewTab.y()));
    const auto previewShows = [&](const QColor& expected, int tolerance) {
        return vntest::waitFor(
            [&] {
                screen =
                    QImage(world.screenshot(QStringLiteral("whole-program-frame-pixels-preview")));
                return near(centre(screen, kPreviewPicture), expected, tolerance);
            },
            20000);
    };
    EXPECT_TRUE(previewShows(grey, 2)) << colourText(centre(screen, kPreviewPicture)).toStdString();
    ASSERT_TRUE(world.click(kNextFrame.x(), kNextFrame.y()));
    EXPECT_TRUE(previewShows(halfCovered, 2))
        << colourText(centre(screen, kPreviewPicture)).toStdString();
    ASSERT_TRUE(world.click(kNextFrame.x(), kNextFrame.y()));
    // The third frame is grey again: shown once its no-number pixel is.
    const auto toScreen = [](QPointF inFrame) {
        return kPreviewPicture.topLeft() +
               QPoint(qRound(inFrame.x() / kW * kPreviewPicture.width()),
                      qRound(inFrame.y() / kH * kPreviewPicture.height()));
    };
    const QList<QPoint> previewSpots = {toScreen({100.5, 40.5}), toScreen({200.5, 120.5})};
    const bool nanShownInPreview = vntest::waitFor(
        [&] {
            screen = QImage(world.screenshot(QStringLiteral("whole-program-frame-pixels-preview")));
            return !screen.isNull() && greysAround(screen, previewSpots[0], 2).first < 80;
        },
        20000);
    const int previewStrays = strays(screen, kPreviewPicture, grey, previewSpots, 4);
    const int nanGrey = greysAround(screen, previewSpots[0], 2).first;
    const int infGrey = greysAround(screen, previewSpots[1], 2).second;
    vntest::figure(QStringLiteral("frame-pixels preview nan_darkest=%1 inf_lightest=%2 "
                                  "strays_around_nan_and_inf=%3")
                       .arg(nanGrey)
                       .arg(infGrey)
                       .arg(previewStrays));
    EXPECT_TRUE(nanShownInPreview);
    EXPECT_GT(infGrey, 160);  // the infinite pixel is white
    EXPECT_EQ(previewStrays, 0);
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
}

}  // namespace
