// The thumbnail and preview panes of the selected job are a class of their
// own (ui::panes::ImagePanes); the window makes them over its context and
// the form's widgets and forwards its own operations to them.
#include <QDockWidget>
#include <QTimer>

#include "ui/VornUIMainWindow.h"
#include "ui/panes/ImagePanes.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

void VornUIMainWindow::configureImagePanes() {
    imagePanes_ = std::make_unique<panes::ImagePanes>(
        context_, panes::ImagePanes::Widgets{ui_->thumbnailsDock, ui_->thumbnailViewer,
                                             ui_->thumbnailSizeSlider, ui_->previewDock,
                                             ui_->previewDockContents});
    // The previewer is made when its dock shows and its rows of controls
    // are wider than the other panes: the window measures its docks again
    // once it is there.
    connect(ui_->previewDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            QTimer::singleShot(0, this, [this] { holdDocks(); });
        }
    });
}

widget::PreviewWidget* VornUIMainWindow::previewWidget() const {
    return imagePanes_->previewWidget();
}

void VornUIMainWindow::thumbnailSizeChanged() {
    imagePanes_->thumbnailSizeChanged();
}

void VornUIMainWindow::updateThumbnails() {
    imagePanes_->updateThumbnails();
}

void VornUIMainWindow::updatePreview() {
    imagePanes_->updatePreview();
}

}  // namespace ui
