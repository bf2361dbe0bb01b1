// bench-links: vnL3
// Frames as the viewers show them, each against a baseline in the same run:
//
//  1. A 200-pixel-wide thumbnail of a 3840 x 2160 EXR (half, ZIP, linear)
//     through the image reader (Qt first, then OpenImageIO with the
//     conversion to sRGB), against OpenImageIO's own full read of the file.
//     Counter "vs_full_read" (goal <= 1.2).
//  2. A job of 1,000 frames (1920 x 1080 PNGs) into the thumbnail grid: time
//     until every thumbnail is shown, and the longest stall of the GUI
//     thread meanwhile, against the read of one thumbnail
//     ("stall_vs_one_read", goal <= 1).
//  3. Playback of a cached 1920 x 1080 sequence in the player, in a real
//     window on an X server of its own with OpenGL (Mesa's software
//     renderer): frames per second and bytes held per frame. Skipped
//     without Xvfb.
//
//   build/bench/bench_image_thumbnail
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <vector>

#include "XvfbServer.h"
#include "config/Constants.h"
#include "image/Image.h"
#include "image/ImageData.h"
#include "image/ImageManager.h"
#include "image/ImageResources.h"
#include "ui/widget/viewers/Previewer.h"
#include "ui/widget/viewers/ThumbnailViewer.h"

namespace {

bool writeExr(const QString& path, int w, int h, int seed) {
    auto out = OIIO::ImageOutput::create(path.toStdString());
    if (!out) {
        return false;
    }
    OIIO::ImageSpec format(w, h, 3, OIIO::TypeDesc::HALF);
    format.attribute("compression", "zip");
    format.attribute("oiio:ColorSpace", "linear");
    std::vector<float> pixels(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float* p = &pixels[(size_t(y) * w + x) * 3];
            // A gradient with some structure, so that ZIP has work to do.
            p[0] = float(x) / w;
            p[1] = float(y) / h;
            p[2] = float((x * 7 + y * 13 + seed) % 97) / 97.0f;
        }
    }
    if (!out->open(path.toStdString(), format)) {
        return false;
    }
    const bool ok = out->write_image(OIIO::TypeDesc::FLOAT, pixels.data());
    return out->close() && ok;
}

bool writePng(const QString& path, int w, int h, int number) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((number * 15) % 360, 160, 200));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(h / 3);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    return image.save(path, "PNG");
}

/// The application (on a private X server when one can be started, for
/// the player), a private home and the generated frames; made once.
struct World {
    QTemporaryDir home;
    std::unique_ptr<vntest::XvfbServer> server;
    std::unique_ptr<QApplication> app;
    bool onScreen = false;
    QString exr4k;
    QString gridFolder;
    QStringList grid;
    QStringList sequence;

    World() {
        const QByteArray path = home.path().toLocal8Bit();
        setenv("HOME", path.constData(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").constData(), 1);
        setenv("XDG_CACHE_HOME", (path + "/cache").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (path + "/runtime").constData(), 1);
        QDir().mkpath(home.path() + "/runtime");
        ::chmod((path + "/runtime").constData(), 0700);
        unsetenv("OCIO");
        server = std::make_unique<vntest::XvfbServer>(1920, 1200);
        if (server->ok()) {
            setenv("DISPLAY", server->display().toLocal8Bit().constData(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            onScreen = true;
        } else {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        static int argc = 1;
        static char name[] = "bench_image_thumbnail";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        image::initResources();

        exr4k = home.filePath("uhd.exr");
        writeExr(exr4k, 3840, 2160, 1);

        gridFolder = home.filePath("grid");
        QDir().mkpath(gridFolder);
        const QString first = gridFolder + "/f.0001.png";
        writePng(first, 1920, 1080, 1);
        for (int i = 1; i <= 1000; ++i) {
            const QString frame =
                gridFolder + QStringLiteral("/f.%1.png").arg(i, 4, 10, QLatin1Char('0'));
            if (i > 1) {
                // Links of one file: the page cache holds it, so the figure
                // is the decoding and the grid, not the disk.
                ::link(QFile::encodeName(first).constData(), QFile::encodeName(frame).constData());
            }
            grid << frame;
        }

        const QString seq = home.filePath("seq");
        QDir().mkpath(seq);
        for (int i = 1; i <= 24; ++i) {
            const QString frame =
                seq + QStringLiteral("/play.%1.png").arg(i, 4, 10, QLatin1Char('0'));
            writePng(frame, 1920, 1080, i);
            sequence << frame;
        }
    }
};

World& world() {
    static World w;
    return w;
}

void waitExposed(QWidget& widget) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 &&
           !(widget.windowHandle() && widget.windowHandle()->isExposed())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void spinFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// 1. Thumbnail of a 4K EXR against OpenImageIO's full read.

double fullReadSeconds(const std::string& file) {
    QElapsedTimer clock;
    clock.start();
    OIIO::ImageBuf buffer(file);
    buffer.read(0, 0, true, OIIO::TypeDesc::UNKNOWN);
    benchmark::DoNotOptimize(buffer.localpixels());
    return clock.nsecsElapsed() / 1e9;
}

double thumbnailSeconds(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    image::ImageData data(path, 200, config::constants::imageCategoryDefault);
    benchmark::DoNotOptimize(data.image()->constBits());
    return clock.nsecsElapsed() / 1e9;
}

void BM_OiioFullRead4kExr(benchmark::State& state) {
    const std::string file = world().exr4k.toStdString();
    for (auto _ : state) {
        state.SetIterationTime(fullReadSeconds(file));
    }
}
BENCHMARK(BM_OiioFullRead4kExr)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_Thumbnail200Of4kExr(benchmark::State& state) {
    const QString path = world().exr4k;
    const std::string file = path.toStdString();
    double thumb = 0;
    double full = 0;
    for (auto _ : state) {
        // The baseline in the same iteration, so that both see the same
        // machine load.
        full += fullReadSeconds(file);
        const double t = thumbnailSeconds(path);
        thumb += t;
        state.SetIterationTime(t);
    }
    state.counters["vs_full_read"] = thumb / full;
}
BENCHMARK(BM_Thumbnail200Of4kExr)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// 2. A job of 1,000 frames into the thumbnail grid.

void BM_ThousandFrameGrid(benchmark::State& state) {
    World& w = world();
    const QString category = config::constants::imageCategoryThumbnailer;
    QGraphicsScene scene;
    ui::widget::ThumbnailViewer viewer;
    viewer.setScene(&scene);
    viewer.resize(1200, 900);
    if (w.onScreen) {
        viewer.show();
        waitExposed(viewer);
    }
    // One thumbnail read, the unit of the stall goal.
    double oneRead = 0;
    for (int i = 0; i < 5; ++i) {
        image::Image picture(w.grid.first());
        QElapsedTimer clock;
        clock.start();
        picture.imageData(200, config::constants::imageCategoryDefault);
        oneRead += clock.nsecsElapsed() / 1e9 / 5;
    }
    double worstStall = 0;
    double total = 0;
    for (auto _ : state) {
        int arrived = 0;
        QMetaObject::Connection counting = QObject::connect(
            image::ImageManager::me().get(), &image::ImageManager::imageLoadedInBackground, &viewer,
            [&](const QString& c, const QString&) { arrived += c == category ? 1 : 0; });
        // A 1 ms ticker on the GUI thread: the longest gap between two of
        // its ticks is the longest the GUI thread was not answering.
        QElapsedTimer sinceTick;
        double stall = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.nsecsElapsed() / 1e9);
            sinceTick.restart();
        });
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        ticker.start();
        // What the main window does on every update, with the frames added
        // a slice at a time from the event loop.
        image::ImageManager::clearCache(category, false);
        viewer.clear();
        viewer.addImages(w.grid);
        // The event loop waits between events as the program's does (a
        // loop that polls keeps the GUI thread busy and lets the scheduler
        // hold it back behind the decoders); a 5 ms check ends it.
        QElapsedTimer deadline;
        deadline.start();
        QEventLoop loop;
        QTimer check;
        check.setInterval(5);
        QObject::connect(&check, &QTimer::timeout, [&] {
            if ((arrived >= w.grid.size() && viewer.pendingAdds() == 0) ||
                deadline.elapsed() >= 120000) {
                loop.quit();
            }
        });
        check.start();
        loop.exec();
        check.stop();
        QCoreApplication::processEvents();  // the last arrivals into the grid
        const double seconds = clock.nsecsElapsed() / 1e9;
        ticker.stop();
        QObject::disconnect(counting);
        if (arrived < w.grid.size()) {
            state.SkipWithError("not every thumbnail arrived");
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        worstStall = std::max(worstStall, stall);
    }
    state.counters["one_read_ms"] = oneRead * 1000;
    state.counters["longest_stall_ms"] = worstStall * 1000;
    state.counters["stall_vs_one_read"] = worstStall / oneRead;
    state.counters["layouts"] = viewer.layoutCount();
    viewer.clear();
    image::ImageManager::clearCache(category, true);
}
BENCHMARK(BM_ThousandFrameGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// 3. Playback of a cached 1080p sequence.

void BM_CachedPlayback1080p(benchmark::State& state) {
    World& w = world();
    if (!w.onScreen) {
        state.SkipWithError("needs Xvfb for OpenGL");
        return;
    }
    ui::widget::Previewer player;
    player.resize(1280, 720);
    player.show();
    waitExposed(player);
    spinFor(100);
    player.clear();
    for (const QString& frame : w.sequence) {
        player.addImage(frame);
    }
    // Read every frame once (what "Cache All" does).
    for (int i = 0; i < w.sequence.size(); ++i) {
        player.setFrame(i);
        QCoreApplication::processEvents();
    }
    qint64 bytes = 0;
    for (const QString& frame : w.sequence) {
        const auto image = image::ImageManager::imagePointer(
            config::constants::imageCategoryPreviewer, frame, false, true);
        bytes += image->imageData(1920, config::constants::imageCategoryPreviewer)
                     ->image()
                     ->sizeInBytes();
    }
    player.setFPS(1000);  // as fast as it goes
    player.setLoop(true);
    int shown = 0;
    QObject::connect(&player, &ui::widget::Previewer::frameChanged, [&](int) { ++shown; });
    double fps = 0;
    for (auto _ : state) {
        shown = 0;
        QElapsedTimer clock;
        clock.start();
        player.setFrame(int(w.sequence.size()) - 1);
        player.setPlay(true);
        while (clock.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        player.stop();
        const double seconds = clock.nsecsElapsed() / 1e9;
        fps = shown / seconds;
        state.SetIterationTime(seconds / std::max(1, shown));
    }
    state.counters["fps"] = fps;
    state.counters["MB_per_frame"] = double(bytes) / w.sequence.size() / (1024.0 * 1024.0);
    player.clear();
}
BENCHMARK(BM_CachedPlayback1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
