// The thumbnail grid and the preview widget in a real window on the X
// server the test started, with OpenGL (Mesa's software renderer): renders
// a 24-frame EXR sequence (linear, half, ZIP) and a second folder of PNGs,
// fills the grid, plays the sequence (step, loop, frame rate, proxy scale,
// colour space, "Cache All") and saves screenshots into the folder given.
// Prints "CHECK <name> ok|FAIL <detail>" per check and "FPS <rate>" lines;
// exits 0 when every check held.

#include <OpenImageIO/imageio.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstdio>
#include <vector>

#include "FrameViewerChecks.h"
#include "config/Constants.h"
#include "image/ImageManager.h"
#include "image/ImageResources.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/Previewer.h"
#include "ui/widget/viewers/ThumbnailViewer.h"

namespace {

using screencheck::check;
using screencheck::near;
using screencheck::rgb;
using screencheck::spinFor;
using screencheck::spinUntil;
using screencheck::toLinear;

QColor frameColor(int number) {
    return QColor::fromHsv((number * 15) % 360, 160, 200);
}

/// A numbered frame drawn in sRGB, written as linear half-float EXR (ZIP)
/// tagged "linear", as a renderer would write it.
bool writeExrFrame(const QString& path, int w, int h, int number) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(frameColor(number));
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(h / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    std::vector<float> pixels(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            float* p = &pixels[(size_t(y) * w + x) * 3];
            p[0] = toLinear(qRed(line[x]) / 255.0f);
            p[1] = toLinear(qGreen(line[x]) / 255.0f);
            p[2] = toLinear(qBlue(line[x]) / 255.0f);
        }
    }
    auto out = OIIO::ImageOutput::create(path.toStdString());
    if (!out) {
        return false;
    }
    OIIO::ImageSpec format(w, h, 3, OIIO::TypeDesc::HALF);
    format.attribute("compression", "zip");
    format.attribute("oiio:ColorSpace", "linear");
    if (!out->open(path.toStdString(), format)) {
        return false;
    }
    const bool ok = out->write_image(OIIO::TypeDesc::FLOAT, pixels.data());
    return out->close() && ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <screenshot folder> <work folder>\n", argv[0]);
        return 2;
    }
    image::initResources();
    const QString shots = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(shots);
    QDir().mkpath(work + "/beauty");
    QDir().mkpath(work + "/comp");

    // The sequence the renderer wrote, and a second folder of the job.
    // The sanitizers' programs run several times slower: a shorter sequence
    // goes through every step in the test's time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int frames = 10;
#else
    const int frames = 24;
#endif
    QStringList sequence;
    for (int i = 0; i < frames; ++i) {
        const QString path =
            QStringLiteral("%1/beauty/shot.%2.exr").arg(work).arg(101 + i, 4, 10, QLatin1Char('0'));
        if (!writeExrFrame(path, 960, 540, i + 1)) {
            check("write_frames", false, path);
            return 1;
        }
        sequence << path;
    }
    QStringList comp;
    for (int i = 0; i < 4; ++i) {
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(frameColor(30 + i));
        const QString path =
            QStringLiteral("%1/comp/comp.%2.png").arg(work).arg(101 + i, 4, 10, QLatin1Char('0'));
        picture.save(path, "PNG");
        comp << path;
    }
    const QString missing = work + QStringLiteral("/comp/comp.0105.png");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Frames of shot.####.exr"));
    auto* layout = new QHBoxLayout(&window);
    auto* splitter = new QSplitter(&window);
    layout->addWidget(splitter);
    ui::widget::PreviewWidget::setFrameNamesSource([] { return QStringList{"shot.0101"}; });
    auto* preview = new ui::widget::PreviewWidget(splitter);
    auto* viewer = new ui::widget::ThumbnailViewer(splitter);
    QGraphicsScene scene(&window);
    viewer->setScene(&scene);
    splitter->addWidget(preview);
    splitter->addWidget(viewer);
    splitter->setSizes({900, 700});
    window.resize(1600, 900);
    window.move(0, 0);
    window.show();
    check("window_exposed", QTest::qWaitForWindowExposed(&window, 10000));
    preview->setThemeColors();

    // The grid: what the main window does on every update.
    const QString thumbnailer = config::constants::imageCategoryThumbnailer;
    int arrived = 0;
    QObject::connect(image::ImageManager::me().get(), &image::ImageManager::imageLoadedInBackground,
                     &window, [&](const QString& category, const QString&) {
                         arrived += category == thumbnailer ? 1 : 0;
                     });
    QElapsedTimer gridClock;
    gridClock.start();
    image::ImageManager::clearCache(thumbnailer, false);
    viewer->clear();
    for (const QString& path : comp + QStringList{missing} + sequence) {
        viewer->addImage(path);
    }
    viewer->layoutThumbnails(true);
    const int expected = frames + comp.size();
    const bool filled = spinUntil([&] { return arrived >= expected; }, 30000);
    check("grid_filled", filled,
          QStringLiteral("%1 of %2 pictures in %3 ms")
              .arg(arrived)
              .arg(expected)
              .arg(gridClock.elapsed()));
    spinFor(200);
    const QImage beautyThumb = viewer->slotItems(work + "/beauty").value(0)
                                   ? viewer->slotItems(work + "/beauty")[0]->pixmap().toImage()
                                   : QImage();
    check(
        "grid_shows_exr",
        !beautyThumb.isNull() && near(beautyThumb.pixelColor(10, 10), frameColor(1), 12),
        beautyThumb.isNull() ? QStringLiteral("no picture") : rgb(beautyThumb.pixelColor(10, 10)));
    check("grid_headers", viewer->headerItem(work + "/beauty") &&
                              viewer->headerItem(work + "/beauty")->isVisible());
    viewer->grab().save(shots + "/thumbnail-grid.png");
    viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->maximum());
    spinFor(100);
    viewer->grab().save(shots + "/thumbnail-grid-end.png");

    // The player.
    ui::widget::Previewer* player = preview->previewer();
    preview->setSequence(sequence);
    spinFor(300);
    check("preview_enabled", preview->isEnabled());
    check("preview_numbering", preview->frameNumberOffset() == 100,
          QString::number(preview->frameNumberOffset()));
    check("texture_full_size", player->textureImageSize() == QSize(960, 540),
          QStringLiteral("%1x%2")
              .arg(player->textureImageSize().width())
              .arg(player->textureImageSize().height()));
    auto shown = [&]() {
        const QImage fb = player->grabFramebuffer();
        // A point of the frame's background, left of the number, near the
        // middle of the view where the frame always is.
        return fb.pixelColor(fb.width() / 2 - fb.width() / 4, fb.height() / 2);
    };
    // Frames are read in the background: a step is on the screen once the
    // player shows the frame it asked for.
    auto settled = [&]() {
        return spinUntil([&] { return player->shownFrame() == player->currentFrame(); }, 10000);
    };
    settled();
    QColor first = shown();
    check("gl_draws_frame_1", near(first, frameColor(1), 14),
          rgb(first) + " want " + rgb(frameColor(1)));
    preview->grab().save(shots + "/previewer-frame-1.png");

    auto* next = preview->findChild<QToolButton*>("nextFrameButton");
    auto* prev = preview->findChild<QToolButton*>("prevFrameButton");
    auto* last = preview->findChild<QToolButton*>("lastFrameButton");
    auto* play = preview->findChild<QToolButton*>("pausePlayButton");
    auto* loop = preview->findChild<QToolButton*>("loopButton");
    next->click();
    settled();
    check("step_next", player->currentFrame() == 1 && near(shown(), frameColor(2), 14),
          rgb(shown()));
    prev->click();
    settled();
    check("step_prev", player->currentFrame() == 0 && near(shown(), frameColor(1), 14),
          rgb(shown()));
    last->click();
    settled();
    check("last_frame",
          player->currentFrame() == frames - 1 && near(shown(), frameColor(frames), 14),
          rgb(shown()));

    // Cache All: every frame read ahead, at the current proxy scale.
    auto* cacheAll = preview->findChild<QToolButton*>("cacheAllButton");
    QElapsedTimer cacheClock;
    cacheClock.start();
    cacheAll->click();
    spinUntil([&] { return !preview->cacheAllRunning(); }, 30000);
    settled();
    const qint64 cachedMs = cacheClock.elapsed();
    check("cache_all",
          image::ImageManager::imageCount(config::constants::imageCategoryPreviewer) == frames &&
              player->currentFrame() == 0 && cacheAll->text() == QStringLiteral("Cache All"),
          QStringLiteral("%1 frames in %2 ms")
              .arg(image::ImageManager::imageCount(config::constants::imageCategoryPreviewer))
              .arg(cachedMs));
    // Loop on at 24 fps: every frame once per pass, wrapping to the first.
    QList<qint64> changes;
    QList<int> order;
    QElapsedTimer clock;
    QObject::connect(player, &ui::widget::Previewer::frameChanged, &window, [&](int i) {
        changes << clock.nsecsElapsed();
        order << i;
    });
    auto measure = [&](double fps, int ms) {
        preview->findChild<QDoubleSpinBox*>("fpsSpin")->setValue(fps);
        changes.clear();
        order.clear();
        clock.start();
        play->click();  // from the last frame: starts again at the first
        spinFor(ms);
        play->click();
        const double span = changes.size() > 1 ? (changes.last() - changes.first()) / 1e9 : 0;
        const double rate = span > 0 ? (changes.size() - 1) / span : 0;
        std::printf("FPS asked %.1f measured %.2f over %d frames\n", fps, rate,
                    int(changes.size()));
        return rate;
    };
    // What this machine allows (software OpenGL, shared cores): the rate
    // asked must be met up to that, and never exceeded.
    player->setFrame(frames - 1);
    const double most = measure(1000, 1500);
    std::printf("FPS cached 960x540 at most %.1f\n", most);
    player->setFrame(frames - 1);
    const double at24 = measure(24, 2500);
    check("plays_24fps", at24 > std::min(24.0, most) * 0.5 && at24 < 24 * 1.1,
          QStringLiteral("%1 (machine at most %2)").arg(at24).arg(most));
    check("loops",
          order.indexOf(frames - 1) >= 0 && order.indexOf(0, order.indexOf(frames - 1)) > 0,
          QStringLiteral("%1 steps").arg(order.size()));
    check("stopped", !player->isPlaying() && !play->isChecked());
    player->setFrame(frames - 1);
    const double at8 = measure(8, 2000);
    // Within what the machine allowed a moment ago, which swings on a
    // shared machine as it does for the 24 frames a second above.
    check("plays_8fps", at8 > std::min(8.0, most) * 0.5 && at8 < 8 * 1.1,
          QStringLiteral("%1 (machine at most %2)").arg(at8).arg(most));

    // Loop off: playback ends on the last frame.
    loop->click();
    check("loop_off", !player->loops());
    player->setFrame(frames - 6);
    preview->findChild<QDoubleSpinBox*>("fpsSpin")->setValue(48);
    play->click();
    check("ends_on_last", spinUntil([&] { return !player->isPlaying(); }, 5000) &&
                              player->currentFrame() == frames - 1 && !play->isChecked());
    loop->click();

    // Proxy scale: frames read at half width.
    preview->setFrame(5);
    preview->findChild<QDoubleSpinBox*>("proxySpin")->setValue(0.5);
    spinUntil([&] { return player->textureImageSize() == QSize(480, 270); }, 10000);
    check("proxy_half", player->textureImageSize() == QSize(480, 270),
          QStringLiteral("%1x%2")
              .arg(player->textureImageSize().width())
              .arg(player->textureImageSize().height()));
    check("proxy_frame_kept", player->currentFrame() == 4 && near(shown(), frameColor(5), 14),
          rgb(shown()));
    preview->grab().save(shots + "/previewer-proxy-half.png");

    // Colour space: read as if already sRGB, the linear values look dark.
    auto* spaces = preview->findChild<QComboBox*>("colorSpaceCombo");
    spaces->setCurrentText(QStringLiteral("sRGB"));
    spinUntil([&] { return shown().value() + 30 < frameColor(5).value(); }, 10000);
    const QColor raw = shown();
    check("colour_space_srgb_darker", raw.value() + 30 < frameColor(5).value(), rgb(raw));
    preview->grab().save(shots + "/previewer-as-srgb.png");
    spaces->setCurrentText(QStringLiteral("Detect"));
    spinUntil([&] { return near(shown(), frameColor(5), 14); }, 10000);
    check("colour_space_detect", near(shown(), frameColor(5), 14), rgb(shown()));

    preview->setFrame(frames / 2);
    spinFor(200);
    window.grab().save(shots + "/frame-viewers.png");
    QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/frame-viewers-screen.png");
    std::printf("DONE failures %d\n", screencheck::failures());
    std::fflush(stdout);
    delete preview;
    return screencheck::failures() == 0 ? 0 : 1;
}
