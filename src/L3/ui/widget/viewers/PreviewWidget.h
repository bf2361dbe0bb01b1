#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class Ui_PreviewWidget;

namespace model {
class FrameItem;
}

namespace ui {
namespace widget {

class Previewer;

/// The content of the "Preview" dock: the image-sequence player with its
/// controls (play and pause, frame and block steps, first and last frame,
/// loop, frame rate, proxy scale, fit and pixel for pixel, frame slider and
/// frame-number box, colour space, cache switch and "Cache All").
///
/// setSequence() takes the frame paths of a job, orders them by directory
/// and file, and numbers them after the job's first frame name. The widget
/// stays disabled until it has a sequence with frames.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget* parent = nullptr);
    ~PreviewWidget() override;

    void setSequence(const QStringList& paths);
    void clear();

    /// Where the frame names of the job shown come from (the frame model
    /// of the data-model manager once it exists); the first one numbers the
    /// frames. An empty function means no names.
    static void setFrameNamesSource(std::function<QStringList()> source);

    Previewer* previewer() const;
    const QStringList& sequence() const { return sequence_; }
    int frameNumberOffset() const { return frameNumberOffset_; }
    bool cacheAllRunning() const { return !cacheAllIdle_; }

public slots:
    /// Shows the frame of a frame-list item (its first image path).
    void setFrame(const model::FrameItem* frame);
    /// Shows the frame whose image path text (comma-separated, the first
    /// path counts) is in the sequence; other texts are ignored.
    void setFrameByImagePath(const QString& imagePath);
    /// Shows frame number `frame`, 1-based, clamped to the sequence.
    void setFrame(int frame);
    void setThemeColors();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void frameChanged(int frameNumber);
    void playingChanged(bool isPlaying);
    void setFrameNumber(int frameNumber);

private:
    void connectSignalSlots();
    void cacheAll();
    /// Goes on with "Cache All" once a frame is shown.
    void cacheAllFrameShown(int idx);
    /// Ends "Cache All" (a second click, a new sequence), back on the first
    /// frame when `rewind`.
    void endCacheAll(bool rewind);
    void colorSpaceChanged(const QString& colorSpace);
    void takeFocus();

    Ui_PreviewWidget* form_;
    QMap<QString, QString> directoryLabels_;
    QStringList sequence_;
    int frameNumberOffset_ = 0;
    int shownIndex_ = 0;
    bool cacheAllIdle_ = true;
    /// The frame "Cache All" waits for.
    int cacheAllNext_ = 0;
};

}  // namespace widget
}  // namespace ui
