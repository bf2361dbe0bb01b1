// The preview widget's controls around the player, offscreen (the player
// reads its frames; textures need the real window of the on-screen test):
// ordering, labels and numbering of a sequence, the frame controls, "Cache
// All", the colour space and the frame slider's ticks.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <memory>

#include "EventLoopHelpers.h"
#include "TempFolder.h"
#include "TestImages.h"
#include "config/Constants.h"
#include "image/FrameFile.h"
#include "image/ImageManager.h"
#include "image/ImageSize.h"
#include "model/FrameItem.h"
#include "ui/ThemeManager.h"
#include "ui/widget/viewers/AutoTickSlider.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/Previewer.h"

namespace {

using ui::widget::Previewer;
using ui::widget::PreviewWidget;

const QString previewer = config::constants::imageCategoryPreviewer;

class PreviewWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreviewWidget::setFrameNamesSource([this] { return frameNames_; });
        widget_ = std::make_unique<PreviewWidget>();
    }
    void TearDown() override {
        widget_.reset();
        PreviewWidget::setFrameNamesSource({});
        image::ImageManager::setColorSpace(previewer, QStringLiteral("Detect"));
    }
    QString frame(const QString& relative, int number = 1) {
        const QString path = QString::fromStdString(temp_.path()) + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(vntest::writeNumberedFrame(path, 320, 180, number, "PNG"));
        return path;
    }
    QStringList sequence(int n, const QString& folder = QStringLiteral("seq")) {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            paths << frame(
                QStringLiteral("%1/f.%2.png").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0')),
                i + 1);
        }
        return paths;
    }
    template <typename T>
    T* child(const char* name) const {
        T* found = widget_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString frameName() const { return child<QLabel>("frameName")->text(); }

    vntest::TempFolder temp_{"preview"};
    QStringList frameNames_;
    std::unique_ptr<PreviewWidget> widget_;
};

TEST_F(PreviewWidgetTest, StartsDisabledWithDetectAndTheConfigurationsSpaces) {
    EXPECT_FALSE(widget_->isEnabled());
    auto* combo = child<QComboBox>("colorSpaceCombo");
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Detect"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Detect"));
    EXPECT_GE(combo->findText(QStringLiteral("sRGB")), 1);
    EXPECT_GE(combo->findText(QStringLiteral("linear")), 1);
    EXPECT_TRUE(child<QToolButton>("loopButton")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("cacheCheck")->isChecked());
    EXPECT_FALSE(child<QToolButton>("cacheAllButton")->isEnabled());
    widget_->setSequence({});
    EXPECT_FALSE(widget_->isEnabled());
}

TEST_F(PreviewWidgetTest, SequencesPlayByDirectoryThenFileWithShortLabels) {
    const QString a2 = frame(QStringLiteral("a/f2.png"), 2);
    const QString b1 = frame(QStringLiteral("b/f1.png"), 3);
    const QString a1 = frame(QStringLiteral("a/f1.png"), 1);
    widget_->setSequence({a2, b1, a1});
    EXPECT_TRUE(widget_->isEnabled());
    EXPECT_EQ(widget_->sequence(), (QStringList{a1, a2, b1}));
    EXPECT_EQ(widget_->previewer()->currentFrame(), 0);
    EXPECT_EQ(frameName(), QStringLiteral("a/f1.png"));
    widget_->setFrame(3);
    EXPECT_EQ(frameName(), QStringLiteral("b/f1.png"));

    // One directory: file names only, also after several were shown.
    const QStringList one = sequence(3);
    widget_->setSequence(one);
    EXPECT_EQ(frameName(), QStringLiteral("f.0001.png"));
}

// The farm names the frames: a long name must not hold the pane, and with it
// its dock and the lists beside it, as wide as the name.
TEST_F(PreviewWidgetTest, ALongFrameNameLeavesThePaneNarrowAndShowsItsEnd) {
    const QString name = QString(230, QLatin1Char('n')) + QStringLiteral(".0001.png");
    const QString path = frame(QStringLiteral("long/") + name);
    widget_->setSequence({path});
    auto* label = child<QLabel>("frameName");
    widget_->resize(800, 400);
    widget_->show();
    ASSERT_TRUE(vntest::spinUntil([&] { return label->isVisible(); }));
    EXPECT_LT(widget_->minimumSizeHint().width(), 800);
    EXPECT_TRUE(vntest::spinUntil([&] { return label->width() < 800; }))
        << "the label is " << label->width() << " px wide";
    vntest::spinFor(20);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_TRUE(label->text().endsWith(QStringLiteral(".0001.png")))
        << frameName().toStdString() << " in " << label->width() << " px";
    EXPECT_EQ(label->toolTip(), name);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(PreviewWidgetTest, NumbersFollowTheJobsFirstFrameName) {
    struct Case {
        const char* name;
        int offset;
    };
    const Case cases[] = {
        {"shot12_v3", 11}, {"frame.0100", 99}, {"abc", 0}, {"0", 0}, {"f99999999999", 0}};
    const QStringList paths = sequence(8);
    for (const Case& c : cases) {
        frameNames_ = QStringList(QString::fromLatin1(c.name));
        widget_->setSequence(paths);
        EXPECT_EQ(widget_->frameNumberOffset(), c.offset) << c.name;
        EXPECT_EQ(child<QSpinBox>("currentFrameSpin")->value(), c.offset + 1) << c.name;
    }
    frameNames_ = QStringList(QStringLiteral("frame.0100"));
    widget_->setSequence(paths);
    child<QSpinBox>("currentFrameSpin")->setValue(105);
    EXPECT_EQ(widget_->previewer()->currentFrame(), 5);  // the sixth frame
    EXPECT_EQ(child<QSlider>("frameSlider")->value(), 6);
}

TEST_F(PreviewWidgetTest, FrameControlsClampAndFollowThePlayer) {
    const QStringList paths = sequence(25);
    widget_->setSequence(paths);
    auto* slider = child<QSlider>("frameSlider");
    EXPECT_EQ(slider->maximum(), 25);
    widget_->setFrame(0);
    EXPECT_EQ(widget_->previewer()->currentFrame(), 0);
    widget_->setFrame(400);
    EXPECT_EQ(widget_->previewer()->currentFrame(), 24);
    EXPECT_EQ(slider->value(), 25);
    slider->setValue(21);
    EXPECT_EQ(widget_->previewer()->currentFrame(), 20);
    child<QToolButton>("jumpForwardButton")->click();
    EXPECT_EQ(widget_->previewer()->currentFrame(), 24);  // min(20 + 10, 24)
    widget_->setFrame(5);
    child<QToolButton>("jumpBackwardButton")->click();
    EXPECT_EQ(widget_->previewer()->currentFrame(), 0);
    child<QToolButton>("nextFrameButton")->click();
    EXPECT_EQ(widget_->previewer()->currentFrame(), 1);
    child<QToolButton>("lastFrameButton")->click();
    EXPECT_EQ(widget_->previewer()->currentFrame(), 24);
    child<QToolButton>("firstFrameButton")->click();
    EXPECT_EQ(widget_->previewer()->currentFrame(), 0);

    // A frame item's image path text: the first of its paths counts.
    widget_->setFrameByImagePath(paths[7] + QStringLiteral(",") + paths[3]);
    EXPECT_EQ(widget_->previewer()->currentFrame(), 7);
    widget_->setFrameByImagePath(QStringLiteral("/not/in/the/sequence.exr"));
    EXPECT_EQ(widget_->previewer()->currentFrame(), 7);
    const model::FrameItem item({}, QStringLiteral("10"), paths[9] + QStringLiteral(",x.exr"), 1,
                                nullptr);
    widget_->setFrame(&item);
    EXPECT_EQ(widget_->previewer()->currentFrame(), 9);

    // One frame: slider and frame box off, the media buttons stay on.
    widget_->setSequence(sequence(1, QStringLiteral("one")));
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(child<QSpinBox>("currentFrameSpin")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("nextFrameButton")->isEnabled());
}

TEST_F(PreviewWidgetTest, SpaceTogglesPlaybackThroughThePlayButton) {
    widget_->setSequence(sequence(4));
    auto* play = child<QToolButton>("pausePlayButton");
    QTest::keyClick(widget_.get(), Qt::Key_Space);
    EXPECT_TRUE(play->isChecked());
    EXPECT_TRUE(widget_->previewer()->isPlaying());
    QTest::keyClick(widget_->previewer(), Qt::Key_Space);  // the player passes it up
    EXPECT_FALSE(play->isChecked());
    EXPECT_FALSE(widget_->previewer()->isPlaying());
}

TEST_F(PreviewWidgetTest, CacheAllVisitsEveryFrameAndASecondClickEndsIt) {
    const QStringList paths = sequence(12);
    widget_->setSequence(paths);
    auto* button = child<QToolButton>("cacheAllButton");
    EXPECT_TRUE(button->isEnabled());
    QList<int> seen;
    QObject::connect(widget_->previewer(), &Previewer::frameChanged, [&](int i) { seen << i; });
    button->click();
    // Read in the background, one frame after another.
    EXPECT_EQ(button->text(), QStringLiteral("Abort..."));
    EXPECT_TRUE(vntest::spinUntil([&] { return !widget_->cacheAllRunning(); }));
    EXPECT_EQ(button->text(), QStringLiteral("Cache All"));
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(seen.contains(i)) << i;
    }
    EXPECT_EQ(widget_->previewer()->currentFrame(), 0);
    EXPECT_EQ(image::ImageManager::imageCount(previewer), 12);

    // Aborted by a second click while it runs.
    seen.clear();
    QTimer::singleShot(0, button, [&] {
        EXPECT_EQ(button->text(), QStringLiteral("Abort..."));
        button->click();
    });
    button->click();
    EXPECT_TRUE(vntest::spinUntil([&] { return !widget_->cacheAllRunning(); }));
    EXPECT_LT(seen.size(), 12);
    EXPECT_EQ(button->text(), QStringLiteral("Cache All"));
    EXPECT_EQ(widget_->previewer()->currentFrame(), 0);

    // Another job's frames end a run under way, on their own first frame.
    button->click();
    const QStringList other = sequence(3, QStringLiteral("other"));
    widget_->setSequence(other);
    EXPECT_FALSE(widget_->cacheAllRunning());
    EXPECT_EQ(button->text(), QStringLiteral("Cache All"));
    ASSERT_TRUE(vntest::spinUntil([&] { return widget_->previewer()->shownFrame() == 0; }));
    EXPECT_EQ(widget_->previewer()->currentPath(), other.first());
    widget_->setSequence(paths);
    ASSERT_TRUE(Previewer::readPool()->waitForDone(10000));

    auto* cache = child<QCheckBox>("cacheCheck");
    cache->setChecked(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(image::ImageManager::imageCount(previewer), 0);
    // A new sequence enables "Cache All" again.
    widget_->setSequence(paths);
    EXPECT_TRUE(button->isEnabled());
    cache->setChecked(true);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(PreviewWidgetTest, ColourSpaceAndProxyRereadTheFrameShown) {
    widget_->setSequence(sequence(3));
    widget_->setFrame(2);
    // The reads asked for so far have ended: each lists its frame.
    ASSERT_TRUE(Previewer::readPool()->waitForDone(10000));
    auto* combo = child<QComboBox>("colorSpaceCombo");
    combo->setCurrentText(QStringLiteral("linear"));
    EXPECT_EQ(image::ImageManager::colorSpace(previewer), QStringLiteral("linear"));
    EXPECT_EQ(widget_->previewer()->currentFrame(), 1);
    ASSERT_TRUE(Previewer::readPool()->waitForDone(10000));
    EXPECT_EQ(image::ImageManager::imageCount(previewer), 1);  // cleared, then read again

    child<QDoubleSpinBox>("proxySpin")->setValue(0.5);
    EXPECT_DOUBLE_EQ(widget_->previewer()->proxy(), 0.5);
    EXPECT_TRUE(
        vntest::spinUntil([&] { return widget_->previewer()->textureImageSize().width() == 160; }));
    widget_->previewer()->setProxy(0.01);
    EXPECT_DOUBLE_EQ(widget_->previewer()->proxy(), 0.05);
    widget_->previewer()->setProxy(2);
    EXPECT_DOUBLE_EQ(widget_->previewer()->proxy(), 1.0);
}

TEST_F(PreviewWidgetTest, MediaButtonsFollowTheTheme) {
    auto* play = child<QToolButton>("pausePlayButton");
    const QSize size = play->size();
    emit ui::ThemeManager::self()->themeChanged();
    // Tinted in the text colour, with the button's size fixed.
    EXPECT_EQ(play->minimumSize(), size);
    EXPECT_EQ(play->maximumSize(), size);
    const QImage icon = play->icon().pixmap(QSize(64, 40)).toImage();
    const QColor text = widget_->palette().color(QPalette::Active, QPalette::WindowText);
    bool tinted = false;
    for (int x = 0; x < icon.width() && !tinted; ++x) {
        const QColor p = icon.pixelColor(x, icon.height() / 2);
        tinted = p.alpha() == 255 && p.rgb() == text.rgb();
    }
    EXPECT_TRUE(tinted);
}

// The view under the user's hands: the wheel zooms by a tenth a notch within
// its limits, dragging moves the frame with the pointer, F fits it and 1
// shows it pixel for pixel.
TEST_F(PreviewWidgetTest, WheelDragAndTheFitKeysFrameThePicture) {
    const QString path = QString::fromStdString(temp_.path()) + QStringLiteral("/square.png");
    ASSERT_TRUE(vntest::writeNumberedFrame(path, 200, 200, 1, "PNG"));
    Previewer view;
    view.resize(300, 300);
    view.show();
    view.addImage(path);
    view.setFrame(0);
    ASSERT_EQ(view.currentPath(), path);
    ASSERT_TRUE(vntest::spinUntil([&] { return view.shownFrame() == 0; }));
    auto wheel = [&view](int eighths) {
        const QPointF at(150, 150);
        QWheelEvent event(at, view.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, eighths),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    };
    auto mouse = [&view](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };

    // One notch in: a tenth larger, moved by the step; one out: back.
    wheel(120);
    EXPECT_NEAR(view.zoom(), 1.1, 1e-9);
    EXPECT_NEAR(view.panX(), -0.05, 1e-9);
    EXPECT_NEAR(view.panY(), -0.05, 1e-9);
    wheel(-120);
    EXPECT_NEAR(view.zoom(), 1.0, 1e-9);
    EXPECT_NEAR(view.panX(), 0.0, 1e-9);
    // Out as far as it goes: a notch that would go below a tenth is refused.
    for (int i = 0; i < 20; ++i) {
        wheel(-120);
    }
    EXPECT_NEAR(view.zoom(), 0.1, 1e-9);
    EXPECT_GE(view.zoom(), 0.1);
    QTest::keyClick(&view, Qt::Key_F);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.0);
    EXPECT_DOUBLE_EQ(view.panX(), 0.0);
    EXPECT_DOUBLE_EQ(view.panY(), 0.0);

    // Dragging right and down moves the frame right and down, by the share
    // of the view the pointer crossed.
    mouse(QEvent::MouseButtonPress, QPoint(100, 100));
    mouse(QEvent::MouseMove, QPoint(130, 160));
    mouse(QEvent::MouseButtonRelease, QPoint(130, 160));
    EXPECT_NEAR(view.panX(), 0.1, 1e-9);
    EXPECT_NEAR(view.panY(), -0.2, 1e-9);
    // Without a button held the pointer moves nothing.
    mouse(QEvent::MouseMove, QPoint(10, 10));
    EXPECT_NEAR(view.panX(), 0.1, 1e-9);

    // 1: the frame's own 200 pixels in a view of 300, kept centred.
    QTest::keyClick(&view, Qt::Key_1);
    EXPECT_NEAR(view.zoom(), 200.0 / 300.0, 1e-9);
    EXPECT_NEAR(view.panX(), (1 - 200.0 / 300.0) * 0.5, 1e-9);
    EXPECT_NEAR(view.panY(), (1 - 200.0 / 300.0) * 0.5, 1e-9);
    QTest::keyClick(&view, Qt::Key_F);
    EXPECT_DOUBLE_EQ(view.zoom(), 1.0);
    EXPECT_DOUBLE_EQ(view.panX(), 0.0);
}

// A frame read slowly (a large frame, a busy file server) is read off the
// GUI thread: the window keeps answering meanwhile, and a read the user
// stepped past while it waited never replaces the frame stepped to.
TEST_F(PreviewWidgetTest, SlowFramesAreReadOffTheGuiThreadAndLateOnesDropped) {
    const QString first = frame(QStringLiteral("slow/f.0001.png"), 1);
    const QString slow = frame(QStringLiteral("slow/f.0002.png"), 2);
    const QString later = QString::fromStdString(temp_.path()) + QStringLiteral("/slow/f.0003.png");
    ASSERT_TRUE(vntest::writeNumberedFrame(later, 400, 100, 3, "PNG"));
    widget_->setSequence({first, slow, later});
    Previewer* view = widget_->previewer();
    ASSERT_TRUE(vntest::spinUntil([&] { return view->shownFrame() == 0; }));

    // The slow frame's reads wait until the test lets them go (at most 3 s,
    // so that a read on the GUI thread ends the test instead of hanging it).
    std::atomic<bool> armed{true};
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    image::FrameFile::setReadHook([&](const image::FrameFile& read) {
        if (!armed || read.path() != slow) {
            return;
        }
        held = true;
        for (int i = 0; i < 600 && !release; ++i) {
            QThread::msleep(5);
        }
        held = false;
    });
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(5);

    widget_->setFrame(2);
    EXPECT_EQ(view->currentFrame(), 1);
    // The window answers while the read waits.
    EXPECT_TRUE(vntest::spinUntil([&] { return held && ticks >= 10; }));
    EXPECT_TRUE(held.load());
    EXPECT_EQ(view->shownFrame(), 0);  // the last picture stays meanwhile

    // Stepped on past the late frame: the later one is shown, and stays so
    // once the late read ends.
    widget_->setFrame(3);
    EXPECT_TRUE(vntest::spinUntil([&] { return view->shownFrame() == 2; }));
    EXPECT_EQ(view->textureImageSize(), QSize(400, 100));
    release = true;
    armed = false;
    EXPECT_TRUE(Previewer::readPool()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    image::FrameFile::setReadHook(nullptr);
    EXPECT_EQ(view->currentFrame(), 2);
    EXPECT_EQ(view->shownFrame(), 2);
    EXPECT_EQ(view->textureImageSize(), QSize(400, 100));
}

// A new sequence's frames are measured from their headers off the GUI
// thread: a header read held by a slow file server leaves the window's timer
// running while the view says what it reads, and a frame without a readable
// header, or without a file, is said in the view over the picture shown
// for a frame that cannot be read.
TEST_F(PreviewWidgetTest, HeadersAreReadOffTheGuiThreadAndTheirFailuresSaid) {
    const QString first = frame(QStringLiteral("hdr/f.0001.png"), 1);
    const QString broken = QString::fromStdString(temp_.path()) + QStringLiteral("/hdr/f.0002.png");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture in here, only words");
    }
    const QString missing =
        QString::fromStdString(temp_.path()) + QStringLiteral("/hdr/f.0003.png");
    const QString wide = QString::fromStdString(temp_.path()) + QStringLiteral("/hdr/f.0004.png");
    ASSERT_TRUE(vntest::writeNumberedFrame(wide, 400, 100, 4, "PNG"));

    // The first frame's header reads wait until the test lets them go (at
    // most 3 s each, so that a read on the GUI thread fails the test instead
    // of hanging it).
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    image::setHeaderReadHook([&](const QString& path) {
        if (path != first) {
            return;
        }
        held = true;
        for (int i = 0; i < 600 && !release; ++i) {
            QThread::msleep(5);
        }
        held = false;
    });
    struct Unhook {
        ~Unhook() { image::setHeaderReadHook(nullptr); }
    } unhook;
    int ticks = 0;
    qint64 longestGapMs = 0;
    QElapsedTimer sinceTick;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        ++ticks;
        longestGapMs = std::max(longestGapMs, sinceTick.restart());
    });
    sinceTick.start();
    beat.start(5);

    widget_->setSequence({first, broken, missing, wide});
    Previewer* view = widget_->previewer();
    EXPECT_TRUE(vntest::spinUntil([&] { return held && ticks >= 10; }));
    EXPECT_EQ(view->statusText(), QStringLiteral("Reading f.0001.png..."));
    EXPECT_EQ(view->shownFrame(), -1);
    release = true;
    ASSERT_TRUE(vntest::spinUntil([&] { return view->shownFrame() == 0; }));
    EXPECT_EQ(view->statusText(), QString());
    EXPECT_EQ(view->frameSize(0), QSizeF(320, 180));
    // Generous for a loaded machine, far below the held read's seconds.
    EXPECT_LT(longestGapMs, 1000);

    struct Case {
        int number;
        const char* status;
        QSizeF size;
    };
    const Case cases[] = {
        {2, "Cannot read the header of frame f.0002.png", QSizeF()},
        {3, "Frame f.0003.png does not exist", QSizeF()},
        {4, "", QSizeF(400, 100)},
        {2, "Cannot read the header of frame f.0002.png", QSizeF()},
    };
    for (const Case& c : cases) {
        widget_->setFrame(c.number);
        ASSERT_TRUE(vntest::spinUntil([&] { return view->shownFrame() == c.number - 1; }))
            << c.number;
        EXPECT_EQ(view->statusText(), QString::fromLatin1(c.status)) << c.number;
        EXPECT_EQ(view->frameSize(c.number - 1), c.size) << c.number;
    }
    EXPECT_TRUE(Previewer::readPool()->waitForDone(10000));
}

TEST(AutoTickSliderTest, TicksOnlyWhenThereIsRoom) {
    ui::widget::AutoTickSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(1, 100);
    slider.show();
    slider.resize(201, 20);
    EXPECT_EQ(slider.tickPosition(), QSlider::TicksBothSides);
    slider.resize(200, 20);
    EXPECT_EQ(slider.tickPosition(), QSlider::NoTicks);
    slider.setRange(1, 50);
    EXPECT_EQ(slider.tickPosition(), QSlider::TicksBothSides);
}

}  // namespace
