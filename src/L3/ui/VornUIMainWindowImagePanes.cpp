// The thumbnail and preview panes of the selected job: when they are fed,
// how a newer thumbnail run replaces an older one, the thumbnail size, and
// the previewer made and destroyed with its dock.
#include <QDockWidget>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "config/Constants.h"
#include "context/FarmContext.h"
#include "image/ImageManager.h"
#include "model/DataModelManager.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/PreviewWidget.h"
#include "ui/widget/ThumbnailViewer.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

namespace {
/// Property of the thumbnail viewer: the grid is kept at its first row.
const char* const pinnedTop = "vnThumbnailsPinnedTop";
}  // namespace

void VornUIMainWindow::configureImagePanes() {
    widget::ThumbnailViewer* viewer = ui_->thumbnailViewer;
    // (The window is the scene's parent and deletes it.)
    thumbnailScene_ = new QGraphicsScene(this);
    viewer->setRenderHint(QPainter::Antialiasing);
    viewer->setDragMode(QGraphicsView::ScrollHandDrag);
    viewer->setOptimizationFlag(QGraphicsView::DontSavePainterState);
    viewer->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    viewer->setScene(thumbnailScene_);
    // A grid taller than the pane starts at its first row, and stays there
    // while a run fills it (items parked below the grid and captions taking
    // focus move the view) until the user scrolls.
    viewer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QScrollBar* bar = viewer->verticalScrollBar();
    const auto keepTop = [viewer, bar] {
        if (viewer->property(pinnedTop).toBool()) {
            bar->setValue(bar->minimum());
        }
    };
    connect(bar, &QScrollBar::rangeChanged, viewer, keepTop);
    connect(bar, &QScrollBar::actionTriggered, viewer,
            [viewer](int) { viewer->setProperty(pinnedTop, false); });
    connect(bar, &QScrollBar::sliderPressed, viewer,
            [viewer] { viewer->setProperty(pinnedTop, false); });
    viewer->setThumbnailWidth(ui_->thumbnailSizeSlider->value());

    connect(ui_->thumbnailSizeSlider, &QSlider::sliderReleased, this,
            &VornUIMainWindow::thumbnailSizeChanged);

    connect(ui_->thumbnailsDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && thumbnailsPending_) {
            updateThumbnails();
        }
    });
    connect(ui_->previewDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            if (!previewWidget_) {
                updatePreview();  // makes the previewer first
            } else if (previewPending_) {
                updatePreview();
            }
        } else {
            dropPreviewWidget();
        }
    });
    // Docked into another area the GL view is made again when next shown.
    connect(ui_->previewDock, &QDockWidget::dockLocationChanged, this,
            [this](Qt::DockWidgetArea area) {
                if (area != Qt::NoDockWidgetArea) {
                    dropPreviewWidget();
                }
            });
    // The frame selected in the frames tree shows in the previewer, when
    // there is one.
    connect(
        context_, &context::FarmContext::currentFrameChanged, this,
        [this](const model::FrameItem* frame) {
            if (previewWidget_ && frame) {
                previewWidget_->setFrame(frame);
            }
        },
        Qt::DirectConnection);
    widget::PreviewWidget::setFrameNamesSource(
        [] { return model::DataModelManager::frameModel()->frameNames(); });
}

void VornUIMainWindow::ensurePreviewWidget() {
    if (previewWidget_) {
        return;
    }
    // No events are let run here: a dock signal handled meanwhile could
    // make a second previewer.
    previewWidget_ = new widget::PreviewWidget(ui_->previewDockContents);
    previewWidget_->setObjectName(QStringLiteral("previewWidget"));
    ui_->previewDockContents->hide();
    ui_->previewDock->setWidget(previewWidget_);
}

void VornUIMainWindow::dropPreviewWidget() {
    if (!previewWidget_) {
        return;
    }
    widget::PreviewWidget* gone = previewWidget_;
    previewWidget_ = nullptr;
    gone->clear();
    ui_->previewDock->setWidget(ui_->previewDockContents);
    delete gone;
}

void VornUIMainWindow::clearPreview() {
    if (previewWidget_) {
        previewWidget_->clear();
    }
}

void VornUIMainWindow::updateThumbnails() {
    image::ImageManager::clearCache(config::constants::imageCategoryThumbnailer, false);
    // The viewer adds the frames a slice at a time from the event loop;
    // clear() drops what an older run had not added yet, so only this
    // job's images end up in the grid.
    thumbnailsPending_ = false;
    widget::ThumbnailViewer* viewer = ui_->thumbnailViewer;
    viewer->clear();
    viewer->setProperty(pinnedTop, true);
    viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->minimum());
    const QStringList paths = model::DataModelManager::frameModel()->framePaths();
    if (paths.isEmpty()) {
        viewer->layoutThumbnails(true);
        return;
    }
    viewer->addImages(paths);
}

void VornUIMainWindow::thumbnailSizeChanged() {
    // Each release is applied 100 ms later; a second release meanwhile
    // starts a run of its own, which replaces the first one's.
    QTimer::singleShot(100, this, [this] {
        ui_->thumbnailViewer->setThumbnailWidth(ui_->thumbnailSizeSlider->value());
        updateThumbnails();
    });
}

void VornUIMainWindow::updatePreview() {
    ensurePreviewWidget();
    previewWidget_->setSequence(model::DataModelManager::frameModel()->framePaths());
    previewPending_ = false;
}

bool VornUIMainWindow::thumbnailsShown() const {
    return shownOnScreen(ui_->thumbnailViewer);
}

bool VornUIMainWindow::previewShown() const {
    return previewWidget_ != nullptr && shownOnScreen(previewWidget_);
}

}  // namespace ui
