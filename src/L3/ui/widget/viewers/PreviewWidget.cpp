/*
 * Drives an image player from a row of controls and keeps the controls in step with it. The
 * slider, the number box, frame items and "Cache All" ask for frames through setFrame(int), which
 * hands the player an index and has frameChanged() write the result back with the controls'
 * signals blocked. setSequence() comes first: it fills the player and sequence_ in the same order,
 * so that one zero-based index serves both. The slider counts from 1, and the number box from
 * frameNumberOffset_ + 1. "Cache All" is a loop without a loop statement: each frame the player
 * reports as shown asks for the next.
 */
#include "ui/widget/viewers/PreviewWidget.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "bridge/WindowRegistry.h"
#include "config/Constants.h"
#include "exception/Assert.h"
#include "image/ColorSpaces.h"
#include "image/IconUtil.h"
#include "image/ImageManager.h"
#include "model/FrameItem.h"
#include "ui/PlainText.h"
#include "ui/ThemeManager.h"
#include "ui/widget/viewers/Previewer.h"
#include "ui_PreviewWidget.h"
#include "util/PathUtil.h"

namespace ui {
namespace widget {

namespace {

// One source shared by all preview widgets, held inside the function so that it exists from the
// first call on, whatever the order in which statics are set up.
std::function<QStringList()>& frameNamesSource() {
    static std::function<QStringList()> source;
    return source;
}

// Colour space and image cache are both kept under this category, so clearing it has to use the
// same key as setting it.
const QString previewerCategory = config::constants::imageCategoryPreviewer;

/// The widest a frame's name is shown, in pixels, however wide the pane.
constexpr int kFrameNameWidth = 1200;

}  // namespace

// Takes effect at the next setSequence(); a sequence already loaded keeps the numbering it has.
void PreviewWidget::setFrameNamesSource(std::function<QStringList()> source) {
    frameNamesSource() = std::move(source);
}

PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent), form_(new Ui_PreviewWidget) {
    form_->setupUi(this);
    form_->frameSlider->setRange(1, 1);
    form_->frameSlider->setEnabled(false);
    form_->currentFrameSpin->setMinimum(1);
    form_->currentFrameSpin->setEnabled(false);
    form_->cacheAllButton->setEnabled(false);
    // Held at its present width, so that the row does not shift when the text changes to
    // "Abort..." and back.
    form_->cacheAllButton->setFixedWidth(form_->cacheAllButton->width());
    form_->loopButton->setChecked(true);

    // Filled before connectSignalSlots(): the first item added becomes the current one, and that
    // change would otherwise run colorSpaceChanged() during construction.
    form_->colorSpaceCombo->addItem(QStringLiteral("Detect"));
    form_->colorSpaceCombo->addItems(image::util::buildColorSpaceNames());
    const int selected =
        form_->colorSpaceCombo->findText(image::ImageManager::colorSpace(previewerCategory));
    // A colour space that is not in the list gives -1, and the box stays on its first entry,
    // "Detect".
    if (selected >= 0) {
        form_->colorSpaceCombo->setCurrentIndex(selected);
    }
    setEnabled(false);
    connectSignalSlots();
    connect(ui::ThemeManager::self(), &ui::ThemeManager::themeChanged, this,
            &PreviewWidget::setThemeColors);
}

PreviewWidget::~PreviewWidget() {
    // The theme manager outlives every widget; a failed disconnect (the
    // connection gone already) is of no concern.
    disconnect(ui::ThemeManager::self(), &ui::ThemeManager::themeChanged, this,
               &PreviewWidget::setThemeColors);
    // Frees just the object holding the pointers; the controls are children of this widget and go
    // with the base class afterwards.
    delete form_;
}

Previewer* PreviewWidget::previewer() const {
    return form_->previewer;
}

// Keys go to the focused widget first, so focus is brought back here after a control is used;
// Space then reaches keyPressEvent() instead of pressing that control.
void PreviewWidget::takeFocus() {
    setFocus(Qt::OtherFocusReason);
}

void PreviewWidget::connectSignalSlots() {
    Ui_PreviewWidget* f = form_;
    Previewer* player = f->previewer;
    connect(f->frameSlider, &QSlider::valueChanged, f->frameSlider, [this](int v) {
        takeFocus();
        setFrame(v);
    });
    connect(f->currentFrameSpin, QOverload<int>::of(&QSpinBox::valueChanged), f->currentFrameSpin,
            [this](int v) {
                takeFocus();
                setFrameNumber(v);
            });
    connect(f->pausePlayButton, &QToolButton::toggled, f->pausePlayButton, [this, player](bool b) {
        takeFocus();
        player->setPlay(b);
    });
    // The player's step slots take a bool that these buttons have no use for, so each click passes
    // false.
    const auto step = [this, player](QToolButton* button, void (Previewer::*slot)(bool)) {
        connect(button, &QToolButton::clicked, button, [this, player, slot]() {
            takeFocus();
            (player->*slot)(false);
        });
    };
    step(f->nextFrameButton, &Previewer::nextFrame);
    step(f->prevFrameButton, &Previewer::prevFrame);
    step(f->jumpForwardButton, &Previewer::nextBlock);
    step(f->jumpBackwardButton, &Previewer::prevBlock);
    step(f->firstFrameButton, &Previewer::jumpToFirstFrame);
    step(f->lastFrameButton, &Previewer::jumpToLastFrame);
    // Frames the player changes by itself, as in playback, arrive here and go the same way back to
    // the controls as those set by setFrame().
    connect(player, &Previewer::frameChanged, player, [this](int i) {
        takeFocus();
        frameChanged(i);
    });
    connect(player, &Previewer::frameShown, this, [this](int i) { cacheAllFrameShown(i); });
    connect(player, &Previewer::playingChanged, player, [this](bool b) {
        takeFocus();
        playingChanged(b);
    });
    // Clicks the button rather than calling the player, so that the button's checked state and the
    // playback change together through toggled().
    connect(player, &Previewer::spacePressed, player, [f]() { f->pausePlayButton->click(); });
    connect(f->fitZoomButton, &QToolButton::released, f->fitZoomButton, [this, player]() {
        takeFocus();
        if (!player->currentPath().isNull()) {
            player->zoomFit();
        }
    });
    connect(f->oneToOneZoomButton, &QToolButton::released, f->oneToOneZoomButton, [this, player]() {
        takeFocus();
        if (!player->currentPath().isNull()) {
            player->zoomOneToOne();
        }
    });
    connect(f->proxySpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), f->proxySpin,
            [player](double d) {
                if (!player->currentPath().isNull()) {
                    player->setProxy(d);
                }
            });
    connect(f->cacheCheck, &QCheckBox::stateChanged, f->cacheCheck, [this, player, f](int s) {
        takeFocus();
        player->setCache(s != 0);
        f->cacheAllButton->setEnabled(s != 0);
    });
    connect(f->cacheAllButton, &QToolButton::clicked, f->cacheAllButton, [this]() { cacheAll(); });
    connect(f->fpsSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), f->fpsSpin,
            [player](double d) { player->setFPS(d); });
    connect(f->loopButton, &QToolButton::toggled, f->loopButton, [this, player](bool b) {
        takeFocus();
        player->setLoop(b);
    });
    connect(f->colorSpaceCombo, &QComboBox::currentTextChanged, f->colorSpaceCombo,
            [this](const QString& t) { colorSpaceChanged(t); });
}

// Replaces everything shown. The player is stopped and a "Cache All" run ended before the old
// frames go, without a rewind, which would ask for a frame of the sequence being dropped.
void PreviewWidget::setSequence(const QStringList& paths) {
    Previewer* player = form_->previewer;
    player->stop();
    endCacheAll(false);
    frameNumberOffset_ = 0;
    if (!paths.isEmpty() && frameNamesSource()) {
        const QStringList names = frameNamesSource()();
        if (!names.isEmpty()) {
            // Takes the first run of digits in the name: "shot.0101.exr" gives 101 and an offset
            // of 100, while "v2.0101.exr" gives 2 and an offset of 1. No digits, a zero or a
            // number too large for an int leave the offset at 0.
            static const QRegularExpression number(QStringLiteral("^\\D*(\\d+).*$"));
            const QRegularExpressionMatch match = number.match(names.first());
            if (match.hasMatch()) {
                bool ok = false;
                const int v = match.captured(1).toInt(&ok);
                if (ok && v > 0) {
                    frameNumberOffset_ = v - 1;
                }
            }
        }
    }
    image::ImageManager::clearCache(previewerCategory, false);
    player->clear();
    sequence_.clear();
    directoryLabels_.clear();

    // The map keeps the directories sorted, and each group is sorted as text below: b/f2, a/f10
    // and a/f9 come out as a/f10, a/f9, b/f2. Null paths are dropped, duplicates kept.
    QMap<QString, QStringList> groups;
    for (const QString& path : paths) {
        if (!path.isNull()) {
            groups[QFileInfo(path).dir().path()].append(path);
        }
    }
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        QStringList& group = it.value();
        std::sort(group.begin(), group.end());
        for (const QString& path : qAsConst(group)) {
            // Both lists must grow together: setFrame() passes the player an index that
            // frameChanged() then looks up in sequence_.
            player->addImage(path);
            sequence_.append(path);
        }
    }
    // The keys come in the map's order, so label i belongs to directory i; a label that is not
    // there becomes an empty string.
    const QStringList directories = groups.keys();
    const QStringList labels = ::util::uniqueDirectories(directories);
    for (int i = 0; i < directories.size(); ++i) {
        directoryLabels_.insert(directories[i], labels.value(i));
    }
    if (sequence_.isEmpty()) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    // A new sequence offers "Cache All" again.
    form_->cacheAllButton->setEnabled(true);
    const int p = sequence_.size();
    {
        // Changing the range can move the value, which would send setFrameNumber() a frame nobody
        // asked for. With 50 frames and an offset of 100 the box runs from 101 to 150; the sum is
        // made in 64 bits and capped, as it may pass the largest int.
        QSignalBlocker block(form_->currentFrameSpin);
        form_->currentFrameSpin->setMinimum(frameNumberOffset_ + 1);
        form_->currentFrameSpin->setMaximum(
            int(std::min<qint64>(qint64(p) + frameNumberOffset_, std::numeric_limits<int>::max())));
        form_->currentFrameSpin->setEnabled(p > 1);
        form_->currentFrameSpin->setValue(frameNumberOffset_ + 1);
    }
    {
        QSignalBlocker block(form_->frameSlider);
        form_->frameSlider->setMinimum(1);
        form_->frameSlider->setMaximum(p);
        form_->frameSlider->setEnabled(p > 1);
        form_->frameSlider->setValue(1);
    }
    // Comes after both ranges are set, since frameChanged() writes the position into the slider
    // and the box, and they would clamp it to their old limits.
    setFrame(1);
}

// The run is ended first, so that no later frameShown continues it; with the sequence empty,
// setFrame() ignores requests.
void PreviewWidget::clear() {
    endCacheAll(false);
    form_->previewer->clear();
    sequence_.clear();
    shownIndex_ = 0;
}

void PreviewWidget::setFrame(int number) {
    const int n = sequence_.size();
    if (n == 0) {
        return;
    }
    // Out-of-range numbers go to the nearest end: with 5 frames, 0 gives index 0 and 9 gives index
    // 4.
    const int idx = std::clamp(number - 1, 0, n - 1);
    VN_ASSERT(idx < n,
              QStringLiteral("Frame number %1 in preview is greater than the number of frames (%2)")
                  .arg(number)
                  .arg(n));
    form_->previewer->setFrame(idx);
    // Called directly, so the controls follow even when the player does not report a change; a
    // second call with the same index writes the same values.
    frameChanged(idx);
}

// Takes a zero-based index that must lie within sequence_. With an offset of 100, index 4 puts the
// slider at 5 and the box at 105. Both are blocked while written, or their valueChanged would call
// setFrame() again.
void PreviewWidget::frameChanged(int idx) {
    const int n = sequence_.size();
    VN_ASSERT(idx >= 0, QStringLiteral("Negative frame number in preview"));
    VN_ASSERT(idx < n,
              QStringLiteral("Frame number %1 in preview is greater than the number of frames (%2)")
                  .arg(idx)
                  .arg(n));
    const QFileInfo info(sequence_[idx]);
    // The directory label is needed just when frames come from several directories, where file
    // names alone could be the same.
    const QString name = directoryLabels_.size() == 1 ? info.fileName()
                                                      : directoryLabels_.value(info.dir().path()) +
                                                            QLatin1Char('/') + info.fileName();
    // The farm names the frames, at any length: the label held the pane as
    // wide as the name, and with it its dock, squeezing the lists beside it
    // whenever a job of long frame names was shown. Cut in its middle to
    // the room there is, the frame's number at its end; whole in the tip.
    ::ui::setFittedPlainLabelText(*form_->frameName, name, kFrameNameWidth, 1);
    {
        QSignalBlocker block(form_->frameSlider);
        form_->frameSlider->setValue(idx + 1);
    }
    {
        QSignalBlocker block(form_->currentFrameSpin);
        form_->currentFrameSpin->setValue(idx + frameNumberOffset_ + 1);
    }
    shownIndex_ = idx;
}

// Blocked because toggled() would send the player the state it has just reported.
void PreviewWidget::playingChanged(bool isPlaying) {
    QSignalBlocker block(form_->pausePlayButton);
    form_->pausePlayButton->setChecked(isPlaying);
}

// Turns the number in the box into a position: 105 with an offset of 100 is the fifth frame.
void PreviewWidget::setFrameNumber(int frameNumber) {
    setFrame(frameNumber - frameNumberOffset_);
}

void PreviewWidget::setFrame(const model::FrameItem* frame) {
    if (frame) {
        setFrameByImagePath(frame->imagePath());
    }
}

void PreviewWidget::setFrameByImagePath(const QString& imagePath) {
    // Splitting gives at least one entry even for an empty text, so first() is valid here.
    const QString first = imagePath.split(QLatin1Char(',')).first();
    // The path must be spelled exactly as it was given to setSequence(); of duplicates, the first
    // is shown.
    const int position = sequence_.indexOf(first);
    if (position < 0) {
        return;
    }
    const int number = position + 1;
    VN_ASSERT(number > 0, QStringLiteral("Negative or zero frame number in preview"));
    setFrame(number);
}

void PreviewWidget::cacheAll() {
    takeFocus();
    if (!cacheAllIdle_) {
        endCacheAll(true);
        return;
    }
    // The frames are read one after another in the background, each shown
    // as it arrives: the next is asked for once the one before is shown.
    cacheAllIdle_ = false;
    // Both fields are set before the first frame is asked for, because cacheAllFrameShown()
    // ignores frames while idle and compares them with this index.
    cacheAllNext_ = 0;
    form_->cacheAllButton->setText(tr("Abort..."));
    setFrame(1);
}

// With 3 frames, index 0 shown asks for 1, 1 asks for 2, and 2 raises the counter to 3, which ends
// the run. If index 7 is shown while 3 is awaited, the counter stays and 3 is asked for again.
void PreviewWidget::cacheAllFrameShown(int idx) {
    if (cacheAllIdle_) {
        return;
    }
    // A frame the user stepped to meanwhile is shown, and the run goes on
    // with the frame it was waiting for.
    if (idx == cacheAllNext_) {
        ++cacheAllNext_;
    }
    if (cacheAllNext_ >= sequence_.size()) {
        endCacheAll(true);
        return;
    }
    setFrame(cacheAllNext_ + 1);
}

// Does nothing when no run is under way, so setSequence() and clear() can call it unconditionally.
void PreviewWidget::endCacheAll(bool rewind) {
    if (cacheAllIdle_) {
        return;
    }
    // Set before the rewind, so that the first frame being shown again is not taken as part of the
    // run.
    cacheAllIdle_ = true;
    form_->cacheAllButton->setText(tr("Cache All"));
    if (rewind && !sequence_.isEmpty()) {
        setFrame(1);
    }
}

// The new space is set and the cached images dropped before the current frame is asked for again,
// so that it is not served from images cached under the old one. Without a sequence, setFrame()
// returns at once.
void PreviewWidget::colorSpaceChanged(const QString& colorSpace) {
    image::ImageManager::setColorSpace(previewerCategory, colorSpace);
    image::ImageManager::clearCache(previewerCategory, false);
    setFrame(shownIndex_ + 1);
}

void PreviewWidget::setThemeColors() {
    QWidget* window = bridge::mainWindow();
    // Without a main window (a preview on its own) the widget's own palette
    // counts, in its active group: the widget may still be disabled.
    const QColor color = window ? window->palette().color(QPalette::WindowText)
                                : palette().color(QPalette::Active, QPalette::WindowText);
    const std::pair<const char*, QToolButton*> buttons[] = {
        {"media_jumpBackBlock.png", form_->jumpBackwardButton},
        {"media_jumpBackFrame.png", form_->prevFrameButton},
        {"media_jumpForwardBlock.png", form_->jumpForwardButton},
        {"media_jumpForwardFrame.png", form_->nextFrameButton},
        {"media_jumpToEnd.png", form_->lastFrameButton},
        {"media_jumpToStart.png", form_->firstFrameButton},
        {"media_loop.png", form_->loopButton},
        {"media_play.png", form_->pausePlayButton},
    };
    // Each icon is built for its button's present size, so a button resized later keeps the old
    // one until this runs again.
    for (const auto& [file, button] : buttons) {
        image::buildButtonIcon(button, QString::fromLatin1(file), button->size(),
                               button->iconSize(), color, color);
    }
}

void PreviewWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        form_->pausePlayButton->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
    // Passes every key but Space on to the parent widget, so that shortcuts handled there still
    // work.
    event->ignore();
}

void PreviewWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Square zoom buttons of one size, but never narrower than their texts;
    // the rate box as wide as its widest value with its unit.
    QToolButton* one = form_->oneToOneZoomButton;
    QToolButton* fit = form_->fitZoomButton;
    // With a height of 24 and text widths of 18 and 22 the side is 24; a text 31 wide makes both
    // buttons 31 by 24.
    const int side = std::max({one->height(), one->sizeHint().width(), fit->sizeHint().width()});
    one->setFixedWidth(side);
    // Follows the line above it, as fixing the width resizes the first button at once and its size
    // is copied here.
    fit->setFixedSize(one->size());
    QDoubleSpinBox* fps = form_->fpsSpin;
    fps->setMaximumWidth(QWIDGETSIZE_MAX);
    // After the first showing the minimum is the width fixed then, so later showings can widen the
    // box but not narrow it.
    fps->setFixedWidth(std::max(fps->minimumWidth(), fps->sizeHint().width()));
    form_->previewer->setUpdate(true);
}

// The counterpart of showEvent(): the player's updating is switched off for as long as the widget
// is hidden.
void PreviewWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    form_->previewer->setUpdate(false);
}

}  // namespace widget
}  // namespace ui
