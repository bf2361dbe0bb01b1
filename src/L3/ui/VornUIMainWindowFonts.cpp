// The log panes' font, given by the reaction to a changed font size.
#include <QFont>

#include "ui/VornUIMainWindow.h"
#include "ui/widget/BookmarkText.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

void VornUIMainWindow::applyLogPaneFont(const QFont& fixed) {
    for (widget::BookmarkText* pane : {ui_->stdoutBookmarkText, ui_->stderrBookmarkText}) {
        pane->setFont(fixed);
        pane->setFontSize(fixed.pointSize());
    }
}

}  // namespace ui
