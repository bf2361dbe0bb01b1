// The thumbnail and preview panes of the selected job.
#include "ui/VornUIMainWindow.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

void VornUIMainWindow::ensurePreviewWidget() {}

void VornUIMainWindow::clearPreview() {}

void VornUIMainWindow::updateThumbnails() {
    thumbnailsPending_ = false;
}

void VornUIMainWindow::updatePreview() {
    previewPending_ = false;
}

bool VornUIMainWindow::thumbnailsShown() const {
    return shownOnScreen(ui_->thumbnailViewer);
}

bool VornUIMainWindow::previewShown() const {
    return shownOnScreen(ui_->previewWidget);
}

}  // namespace ui
