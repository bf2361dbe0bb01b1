// One very large frame in the preview widget, in a real window on the X
// server the test started, with OpenGL (Mesa's software renderer): writes a
// half-float EXR of four coloured quarters, shows it after a smaller one, and
// measures how long
// the window's 5 ms timer waits at most from the sequence's arrival until the
// frame is on the screen. Prints "CHECK <name> ok|FAIL <detail>" per check,
// "FIGURE <name> <value>" lines, saves a screenshot into the folder given and
// exits 0 when every check held.
//
// usage: L3_large_frame_onscreen <screenshot folder> <work folder> [side]

#include <OpenImageIO/imageio.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "image/ImageResources.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/Previewer.h"

namespace {

int failures = 0;

void check(const char* name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s %s\n", name, ok ? "ok" : "FAIL", qPrintable(detail));
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

template <typename Condition>
bool spinUntil(Condition condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void spinFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

/// The colours of the quarters: top left, top right, bottom left, bottom
/// right, as they are to be seen (sRGB).
const QColor quarters[4] = {QColor(200, 60, 60), QColor(60, 200, 60), QColor(60, 60, 200),
                            QColor(220, 220, 80)};

float toLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

/// A linear half-float EXR (ZIP) tagged "linear", written in strips so that
/// the writer never holds the whole picture as floats.
bool writeQuarters(const QString& path, int width, int height) {
    auto out = OIIO::ImageOutput::create(path.toStdString());
    if (!out) {
        return false;
    }
    OIIO::ImageSpec format(width, height, 3, OIIO::TypeDesc::HALF);
    format.attribute("compression", "zip");
    format.attribute("oiio:ColorSpace", "linear");
    if (!out->open(path.toStdString(), format)) {
        return false;
    }
    const int strip = 256;
    std::vector<float> pixels(size_t(width) * strip * 3);
    for (int y0 = 0; y0 < height; y0 += strip) {
        const int y1 = std::min(height, y0 + strip);
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < width; ++x) {
                const QColor& c = quarters[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
                float* p = &pixels[(size_t(y - y0) * width + x) * 3];
                p[0] = toLinear(float(c.redF()));
                p[1] = toLinear(float(c.greenF()));
                p[2] = toLinear(float(c.blueF()));
            }
        }
        if (!out->write_scanlines(y0, y1, 0, OIIO::TypeDesc::FLOAT, pixels.data())) {
            return false;
        }
    }
    return out->close();
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString rgb(const QColor& c) {
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <screenshot folder> <work folder> [side]\n", argv[0]);
        return 2;
    }
    image::initResources();
    const QString shots = QString::fromLocal8Bit(argv[1]);
    const QString work = QString::fromLocal8Bit(argv[2]);
    const int side = argc > 3 ? std::max(64, atoi(argv[3])) : 8000;
    QDir().mkpath(shots);
    const QString path = work + QStringLiteral("/large.0001.exr");
    QElapsedTimer writeClock;
    writeClock.start();
    // A smaller frame, in tiles of every shape the large one has, shown
    // first: the software renderer compiles its shaders for a texture's
    // kind at the first draw, once per run, and that is not the frame's.
    const QString first = work + QStringLiteral("/warm.0001.exr");
    if (!writeQuarters(path, side, side) || !writeQuarters(first, 4200, 1100)) {
        check("write_frame", false, path);
        return 1;
    }
    std::printf("FIGURE large_frame_written_ms %lld\n", writeClock.elapsed());

    QWidget window;
    window.setWindowTitle(QStringLiteral("A large frame"));
    auto* layout = new QVBoxLayout(&window);
    ui::widget::PreviewWidget::setFrameNamesSource([] { return QStringList{"large.0001"}; });
    auto* preview = new ui::widget::PreviewWidget(&window);
    layout->addWidget(preview);
    window.resize(1000, 800);
    window.move(0, 0);
    window.show();
    check("window_exposed", QTest::qWaitForWindowExposed(&window, 10000));
    spinFor(200);

    // The window's own beat: the longest wait between two of its ticks is
    // how long the window did not answer.
    qint64 longestNs = 0;
    QElapsedTimer sinceTick;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    ui::widget::Previewer* player = preview->previewer();
    preview->setSequence({first});
    check("first_frame_shown", spinUntil([&] { return player->shownFrame() == 0; }, 30000));
    spinFor(300);

    // The machine's own share first: the same beat over a window at rest.
    sinceTick.start();
    beat.start(5);
    spinFor(2000);
    beat.stop();
    std::printf("FIGURE idle_longest_gap_ms %.1f\n", longestNs / 1e6);
    longestNs = 0;

    QElapsedTimer shownClock;
    shownClock.start();
    sinceTick.start();
    beat.start(5);
    preview->setSequence({path});
    const bool shown = spinUntil([&] { return player->shownFrame() == 0; }, 90000);
    const qint64 shownMs = shownClock.elapsed();
    // The paints that follow the upload count too.
    spinFor(1000);
    beat.stop();
    check("frame_shown", shown, QStringLiteral("after %1 ms").arg(shownMs));
    check("texture_full_size", player->textureImageSize() == QSize(side, side),
          QStringLiteral("%1x%2")
              .arg(player->textureImageSize().width())
              .arg(player->textureImageSize().height()));
    std::printf("FIGURE large_frame_shown_ms %lld\n", shownMs);
    std::printf("FIGURE large_frame_longest_gap_ms %.1f\n", longestNs / 1e6);
    std::fflush(stdout);

    // What is on the screen: each quarter of the frame in its place.
    const QImage fb = player->grabFramebuffer();
    const QRect frame = [&] {
        // The frame fills the height of the wider view, centred across.
        const int h = fb.height();
        return QRect((fb.width() - h) / 2, 0, h, h);
    }();
    const QPoint at[4] = {frame.topLeft() + QPoint(frame.width() / 4, frame.height() / 4),
                          frame.topLeft() + QPoint(frame.width() * 3 / 4, frame.height() / 4),
                          frame.topLeft() + QPoint(frame.width() / 4, frame.height() * 3 / 4),
                          frame.topLeft() + QPoint(frame.width() * 3 / 4, frame.height() * 3 / 4)};
    const char* names[4] = {"top_left", "top_right", "bottom_left", "bottom_right"};
    for (int i = 0; i < 4; ++i) {
        const QColor seen = fb.pixelColor(at[i]);
        check(names[i], near(seen, quarters[i], 14), rgb(seen) + " want " + rgb(quarters[i]));
    }
    preview->grab().save(shots + "/previewer-large-frame.png");
    std::printf("DONE failures %d\n", failures);
    std::fflush(stdout);
    delete preview;
    return failures == 0 ? 0 : 1;
}
