#pragma once
// The Thumbnails and Preview panes of the selected job over the farm
// context: the frame model's output images as a grid in the thumbnail
// viewer, and as an image sequence in the previewer, which plays the frame
// the context chose last.
//
// The panes are given the widgets the window's form made; the window tells
// them when the selected job's frame model was rebuilt:
//
//   panes_ = std::make_unique<panes::ImagePanes>(context, widgets);
//   panes_->showFrames();  // the job read again, its frame model rebuilt
//
// They follow the context's current frame, not its current job: a followed
// job's newer record is chosen again at every change of its row, and the
// pictures stay as they are for it.
//
// A pane that is not on screen is not fed: it is marked outdated and fed
// when its dock is shown. A newer thumbnail run replaces an older one (the
// viewer drops what the older run had not added, and pictures of paths no
// longer in the grid). The previewer, which draws with OpenGL, exists only
// while its dock is shown (and from a job shown meanwhile until the dock
// hides); docked into another area it is made again. GUI thread only.

#include <QObject>
#include <QPointer>

class QDockWidget;
class QSlider;
class QWidget;

namespace context {
class FarmContext;
}

namespace ui {
namespace widget {
class PreviewWidget;
class ThumbnailViewer;
}  // namespace widget

namespace panes {

class ImagePanes : public QObject {
    Q_OBJECT
public:
    /// The widgets the panes fill (the form's; they outlive the panes).
    struct Widgets {
        QDockWidget* thumbnailsDock = nullptr;
        widget::ThumbnailViewer* thumbnailViewer = nullptr;
        QSlider* thumbnailSizeSlider = nullptr;
        QDockWidget* previewDock = nullptr;
        /// The Preview dock's own contents, its widget while it has no
        /// previewer; the previewer's parent.
        QWidget* previewDockContents = nullptr;
    };

    ImagePanes(context::FarmContext* context, const Widgets& widgets, QObject* parent = nullptr);
    ~ImagePanes() override;

    /// The frame model's images into both panes: the previewer is made when
    /// missing and emptied; each pane on screen is fed now, the others are
    /// marked outdated.
    void showFrames();
    /// A thumbnail run: the grid emptied and filled with the frame model's
    /// images (added a slice at a time from the event loop).
    void updateThumbnails();
    /// The previewer (made when missing) loaded with the frame model's
    /// images as its sequence.
    void updatePreview();
    /// The slider's value becomes the thumbnail width 100 ms later, with a
    /// thumbnail run.
    void thumbnailSizeChanged();

    /// The previewer; null while the Preview dock is hidden.
    widget::PreviewWidget* previewWidget() const;
    /// Whether a pane waits to be fed when its dock is shown.
    bool thumbnailsOutdated() const { return thumbnailsOutdated_; }
    bool previewOutdated() const { return previewOutdated_; }

private:
    void ensurePreviewWidget();
    /// Clears and deletes the previewer (its dock was hidden or moved).
    void dropPreviewWidget();
    bool thumbnailsShown() const;
    bool previewShown() const;

    QPointer<QDockWidget> thumbnailsDock_;
    QPointer<widget::ThumbnailViewer> viewer_;
    QPointer<QSlider> sizeSlider_;
    QPointer<QDockWidget> previewDock_;
    QPointer<QWidget> previewDockContents_;
    QPointer<widget::PreviewWidget> previewWidget_;
    bool thumbnailsOutdated_ = false;
    bool previewOutdated_ = false;
};

}  // namespace panes
}  // namespace ui
