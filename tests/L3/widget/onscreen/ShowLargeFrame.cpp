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
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "FrameViewerChecks.h"
#include "image/ImageResources.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/Previewer.h"

namespace {

using screencheck::check;
using screencheck::near;
using screencheck::rgb;
using screencheck::spinFor;
using screencheck::spinUntil;
using screencheck::toLinear;

/// The colours of the quarters: top left, top right, bottom left, bottom
/// right, as they are to be seen (sRGB).
const QColor quarters[4] = {QColor(200, 60, 60), QColor(60, 200, 60), QColor(60, 60, 200),
                            QColor(220, 220, 80)};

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

    // A user's quick steps through frames of mixed sizes, one missing, while
    // they load: the last one asked for is shown, as it is, and says so.
    QImage small(640, 360, QImage::Format_RGB32);
    small.fill(quarters[1]);
    const QString smallPath = work + QStringLiteral("/small.0002.png");
    small.save(smallPath, "PNG");
    const QString missing = work + QStringLiteral("/gone.0003.png");
    preview->setSequence({path, smallPath, missing, first});
    longestNs = 0;
    sinceTick.start();
    beat.start(5);
    // The sequence orders by directory and file: gone, large, small, warm.
    auto* next = preview->findChild<QToolButton*>("nextFrameButton");
    auto* prev = preview->findChild<QToolButton*>("prevFrameButton");
    for (int i = 0; i < 3; ++i) {
        spinFor(30 + 40 * i);
        next->click();
    }
    const bool lastShown =
        spinUntil([&] { return player->shownFrame() == 3 && player->currentFrame() == 3; }, 60000);
    check(
        "quick_steps_end_on_the_last", lastShown,
        QStringLiteral("shown %1 asked %2").arg(player->shownFrame()).arg(player->currentFrame()));
    check("quick_steps_show_its_picture", player->textureImageSize() == QSize(4200, 1100),
          QStringLiteral("%1x%2")
              .arg(player->textureImageSize().width())
              .arg(player->textureImageSize().height()));
    check("quick_steps_say_nothing", player->statusText().isEmpty(), player->statusText());
    preview->setFrame(1);
    spinUntil([&] { return player->shownFrame() == 0; }, 30000);
    check("missing_frame_said",
          player->statusText() == QStringLiteral("Frame gone.0003.png does not exist"),
          player->statusText());
    // The colour space changed while the large frame goes up: the frame is
    // read again and shown in the new one.
    prev->click();  // nothing before the first frame
    preview->setFrame(2);
    spinUntil([&] { return player->uploading() || player->shownFrame() == 1; }, 30000);
    auto* spaces = preview->findChild<QComboBox*>("colorSpaceCombo");
    spaces->setCurrentText(QStringLiteral("sRGB"));
    spinUntil([&] { return player->shownFrame() == 1 && !player->uploading(); }, 60000);
    spinFor(200);
    {
        const QImage seen = player->grabFramebuffer();
        const QColor c = seen.pixelColor(seen.width() / 2 - seen.height() / 4, seen.height() / 4);
        check("colour_space_while_loading", c.value() + 30 < quarters[0].value(), rgb(c));
    }
    spaces->setCurrentText(QStringLiteral("Detect"));
    beat.stop();
    std::printf("FIGURE stepping_longest_gap_ms %.1f\n", longestNs / 1e6);

    // The pane closed while the large frame goes up.
    preview->setFrame(2);
    const bool rising = spinUntil([&] { return player->uploading(); }, 60000);
    check("closed_while_going_up", rising);
    std::printf("DONE failures %d\n", screencheck::failures());
    std::fflush(stdout);
    delete preview;
    return screencheck::failures() == 0 ? 0 : 1;
}
