#include "ui/panes/ImagePanes.h"

#include <QDockWidget>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "config/Constants.h"
#include "context/FarmContext.h"
#include "exception/Assert.h"
#include "image/ImageManager.h"
#include "model/DataModelManager.h"
#include "model/FrameModel.h"
#include "ui/DockScrolling.h"
#include "ui/panes/PaneVisibility.h"
#include "ui/widget/viewers/PreviewWidget.h"
#include "ui/widget/viewers/ThumbnailViewer.h"

namespace ui {
namespace panes {

namespace {

/// Property of the thumbnail viewer: the grid is kept at its first row.
const char* const pinnedTop = "vnThumbnailsPinnedTop";

}  // namespace

ImagePanes::ImagePanes(context::FarmContext* context, const Widgets& widgets, QObject* parent)
    : QObject(parent),
      thumbnailsDock_(widgets.thumbnailsDock),
      viewer_(widgets.thumbnailViewer),
      sizeSlider_(widgets.thumbnailSizeSlider),
      previewDock_(widgets.previewDock),
      previewDockContents_(widgets.previewDockContents) {
    VN_ASSERT(context != nullptr && thumbnailsDock_ && viewer_ && sizeSlider_ && previewDock_ &&
                  previewDockContents_,
              QStringLiteral("The image panes need the farm context and every widget"));
    widget::ThumbnailViewer* viewer = viewer_;
    // The scene lives as long as the view that shows it (the grid's items
    // are the viewer's to remove).
    auto* scene = new QGraphicsScene(viewer);
    viewer->setRenderHint(QPainter::Antialiasing);
    viewer->setDragMode(QGraphicsView::ScrollHandDrag);
    viewer->setOptimizationFlag(QGraphicsView::DontSavePainterState);
    viewer->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    viewer->setScene(scene);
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
    viewer->setThumbnailWidth(sizeSlider_->value());

    connect(sizeSlider_, &QSlider::sliderReleased, this, &ImagePanes::thumbnailSizeChanged);

    connect(thumbnailsDock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && thumbnailsOutdated_) {
            updateThumbnails();
        }
    });
    connect(previewDock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            if (!previewWidget_ || previewOutdated_) {
                updatePreview();  // makes the previewer first when there is none
            }
        } else {
            dropPreviewWidget();
        }
    });
    // Docked into another area the GL view is made again when next shown.
    connect(previewDock_, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        if (area != Qt::NoDockWidgetArea) {
            dropPreviewWidget();
        }
    });
    // The frame chosen last shows in the previewer, when there is one.
    connect(
        context, &context::FarmContext::currentFrameChanged, this,
        [this](const model::FrameItem* frame) {
            if (previewWidget_ && frame) {
                previewWidget_->setFrame(frame);
            }
        },
        Qt::DirectConnection);
    widget::PreviewWidget::setFrameNamesSource(
        [] { return model::DataModelManager::frameModel()->frameNames(); });
}

ImagePanes::~ImagePanes() = default;

widget::PreviewWidget* ImagePanes::previewWidget() const {
    return previewWidget_;
}

void ImagePanes::showFrames() {
    // The previewer is made when its dock is on screen, not for each job
    // chosen: once the window holds an OpenGL widget Qt composes the whole
    // window through OpenGL at every repaint, which without a graphics
    // card (a remote desktop, a virtual display) took a third of a core
    // while a big farm moved, for a pane never opened.
    if (previewWidget_) {
        previewWidget_->clear();
    }
    if (thumbnailsShown()) {
        updateThumbnails();
    } else {
        thumbnailsOutdated_ = true;
    }
    if (previewWidget_ ? previewShown() : shownOnScreen(previewDock_)) {
        updatePreview();
    } else {
        previewOutdated_ = true;
    }
}

void ImagePanes::ensurePreviewWidget() {
    if (previewWidget_) {
        return;
    }
    // No events are let run here: a dock signal handled meanwhile could
    // make a second previewer.
    previewWidget_ = new widget::PreviewWidget(previewDockContents_);
    previewWidget_->setObjectName(QStringLiteral("previewWidget"));
    previewDockContents_->hide();
    previewDock_->setWidget(previewWidget_);
    // Its rows of controls cannot wrap: on a small screen they scroll.
    scrollDockContentsWhenSmall(previewDock_);
}

void ImagePanes::dropPreviewWidget() {
    if (!previewWidget_) {
        return;
    }
    widget::PreviewWidget* gone = previewWidget_;
    previewWidget_ = nullptr;
    gone->clear();
    // The previewer's scroll area goes with it.
    QWidget* holder = previewDock_->widget();
    previewDock_->setWidget(previewDockContents_);
    delete (holder != previewDockContents_ ? holder : gone);
}

void ImagePanes::updateThumbnails() {
    image::ImageManager::clearCache(config::constants::imageCategoryThumbnailer, false);
    // The viewer adds the frames a slice at a time from the event loop;
    // clear() drops what an older run had not added yet, so only this
    // job's images end up in the grid.
    thumbnailsOutdated_ = false;
    widget::ThumbnailViewer* viewer = viewer_;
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

void ImagePanes::thumbnailSizeChanged() {
    // Each release is applied 100 ms later; a second release meanwhile
    // starts a run of its own, which replaces the first one's.
    QTimer::singleShot(100, this, [this] {
        viewer_->setThumbnailWidth(sizeSlider_->value());
        updateThumbnails();
    });
}

void ImagePanes::updatePreview() {
    ensurePreviewWidget();
    previewWidget_->setSequence(model::DataModelManager::frameModel()->framePaths());
    previewOutdated_ = false;
}

bool ImagePanes::thumbnailsShown() const {
    return shownOnScreen(viewer_);
}

bool ImagePanes::previewShown() const {
    return shownOnScreen(previewWidget_);
}

}  // namespace panes
}  // namespace ui
