// The item delegates of the frames and instances trees: frame thumbnails in
// the first column of the frames tree (the column is fitted again as the
// pictures arrive, at most once per burst), spaced rows in the instances tree.
#include <QElapsedTimer>
#include <QTreeView>

#include "model/FrameThumbnailDelegate.h"
#include "model/SpacedItemDelegate.h"
#include "ui/VornUIMainWindow.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

void VornUIMainWindow::configureTreeDelegates() {
    // The tree owns its delegate, so that the delegate outlives every paint
    // of the tree.
    frameThumbnailDelegate_ = new model::FrameThumbnailDelegate(ui_->framesTree);
    frameThumbnailDelegate_->setParent(ui_->framesTree);
    ui_->framesTree->setItemDelegateForColumn(0, frameThumbnailDelegate_);
    connect(frameThumbnailDelegate_, &model::FrameThumbnailDelegate::updateRequired, this,
            &VornUIMainWindow::fitThumbnailColumn);
    ui_->instancesTree->setItemDelegate(new model::SpacedItemDelegate(ui_->instancesTree));
}

model::FrameThumbnailDelegate* VornUIMainWindow::frameThumbnailDelegate() const {
    return frameThumbnailDelegate_;
}

void VornUIMainWindow::fitThumbnailColumn() {
    // One clock for the process: a burst of pictures less than 100 ms apart
    // fits the column once, at its first picture.
    static QElapsedTimer sincePrevious;
    if (!sincePrevious.isValid()) {
        sincePrevious.start();
        ui_->framesTree->resizeColumnToContents(0);
        return;
    }
    if (sincePrevious.elapsed() > 100) {
        ui_->framesTree->resizeColumnToContents(0);
    }
    sincePrevious.restart();
}

}  // namespace ui
